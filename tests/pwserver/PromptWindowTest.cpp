// The prompt window on its own.

#include "pwserver/Tfrm_zn_o.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a real prompt window with simulated keys and clicks and records what it answers. A test
// opens it with Ask, types into the edit and closes it; OK, Return, the close button and Escape
// each send the typed text once, while Cancel sends nothing. Both ways leave the edit empty, so
// the same window can be asked again.
class PromptWindowTest : public ::testing::Test {
protected:
    Tfrm_zn_o prompt;
    // Declared after the prompt, because members are built in this order and the spy needs a
    // finished window to connect to.
    QSignalSpy answers{&prompt, &Tfrm_zn_o::Answered};
};

TEST_F(PromptWindowTest, LooksAsDescribed)
{
    EXPECT_EQ(prompt.size(), QSize(235, 111));
    EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize()) << "the border is fixed";
    EXPECT_EQ(prompt.palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(prompt.lbl_Act->text(), QStringLiteral("Action"));
    EXPECT_EQ(prompt.lbl_Act->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(prompt.lbl_Act->font().bold());
    EXPECT_EQ(prompt.BtB_Close->text(), QStringLiteral("OK"));
    EXPECT_TRUE(prompt.BtB_Close->isDefault());
    EXPECT_TRUE(prompt.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(prompt.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(prompt.windowModality(), Qt::ApplicationModal);
}

TEST_F(PromptWindowTest, ShowsAStarForEveryTypedCharacter)
{
    prompt.Ask(QStringLiteral("Sorvane-VX - Password"), QStringLiteral("Exit"));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Sorvane-VX - Password"));
    EXPECT_EQ(prompt.lbl_Act->text(), QStringLiteral("Exit"));
    EXPECT_EQ(prompt.focusWidget(), prompt.ed_Psw);
    // Five characters, the space included, must give five stars.
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("Ab c9"));
    EXPECT_EQ(prompt.ed_Psw->displayText(), QStringLiteral("*****"));
    prompt.Cancel();
}

TEST_F(PromptWindowTest, EveryWayOfClosingAnswersOnceAndClears)
{
    const struct {
        const char* how;
        std::function<void(Tfrm_zn_o&)> close;
    } ways[] = {
        {"OK button", [](Tfrm_zn_o& p) { QTest::mouseClick(p.BtB_Close, Qt::LeftButton); }},
        {"Return key", [](Tfrm_zn_o& p) { QTest::keyClick(p.ed_Psw, Qt::Key_Return); }},
        {"close button", [](Tfrm_zn_o& p) { p.close(); }},
        {"Escape key", [](Tfrm_zn_o& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // One window serves all four rounds, so the count restarts at 0 and a leftover answer
        // cannot pass for this round's.
        answers.clear();
        prompt.Ask(QStringLiteral("c"), QStringLiteral("a"));
        QTest::keyClicks(prompt.ed_Psw, QStringLiteral("Typed"));
        way.close(prompt);
        EXPECT_FALSE(prompt.isVisible());
        ASSERT_EQ(answers.size(), 1);
        // The text has to reach the signal before the edit is cleared; the last check of the round
        // sees it already gone.
        EXPECT_EQ(answers.first().first().toString(), QStringLiteral("Typed"));
        EXPECT_TRUE(prompt.ed_Psw->text().isEmpty()) << "the edit keeps the typed text";
    }
}

TEST_F(PromptWindowTest, CancelClosesWithoutAnAnswer)
{
    prompt.Ask(QStringLiteral("c"), QStringLiteral("a"));
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("half"));
    prompt.Cancel();
    EXPECT_FALSE(prompt.isVisible());
    // Unlike the closing ways above, a cancelled prompt drops the half-typed text without telling
    // anyone.
    EXPECT_EQ(answers.size(), 0);
    EXPECT_TRUE(prompt.ed_Psw->text().isEmpty());
    prompt.Cancel(); // nothing to close: no effect
    EXPECT_EQ(answers.size(), 0);
}

} // namespace
