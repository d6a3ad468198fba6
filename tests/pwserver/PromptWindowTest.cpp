// The prompt window on its own: the program's one password window, asked without blocking.

#include "pwserver/Tfrm_zn_o.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives one Tfrm_zn_o directly, with key and mouse events from QTest, and records each Finished
// signal in a spy. The spy's constructor takes the prompt's address, so prompt has to be declared
// before answers.
class PromptWindowTest : public ::testing::Test {
protected:
    Tfrm_zn_o prompt;
    QSignalSpy answers{&prompt, &Tfrm_zn_o::Finished};
};

TEST_F(PromptWindowTest, LooksAsDescribed)
{
    prompt.Ask(QStringLiteral("c"), QStringLiteral("Action"), QStringLiteral("p"));
    EXPECT_GE(prompt.width(), 235);
    EXPECT_GE(prompt.height(), 111);
    // Equal minimum and maximum sizes leave nothing to resize, which is how the fixed border shows
    // here.
    EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize()) << "the border is fixed";
    EXPECT_EQ(prompt.palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(prompt.lbl_Act->text(), QStringLiteral("Action"));
    EXPECT_EQ(prompt.lbl_Act->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(prompt.lbl_Act->font().bold());
    EXPECT_EQ(prompt.BtB_Close->text(), QStringLiteral("OK"));
    EXPECT_TRUE(prompt.BtB_Close->isDefault());
    EXPECT_TRUE(prompt.windowFlags() & Qt::WindowCloseButtonHint);
    // The two hints are masked together, so either one being set fails the check.
    EXPECT_FALSE(prompt.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(prompt.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(prompt.BtB_Cancel->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(prompt.BtB_Cancel->isDefault());
    prompt.Cancel();
}

TEST_F(PromptWindowTest, ShowsAStarForEveryTypedCharacter)
{
    prompt.Ask(QStringLiteral("Sorvane-VX - Password"), QStringLiteral("Exit"), QStringLiteral("p"));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Sorvane-VX - Password"));
    EXPECT_EQ(prompt.lbl_Act->text(), QStringLiteral("Exit"));
    // QWidget::focusWidget() names the child that holds the focus within this window, so the check
    // does not need the window to be the active one on the desktop.
    EXPECT_EQ(prompt.focusWidget(), prompt.ed_Psw);
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("Ab c9"));
    // The space counts too: "Ab c9" is five characters and gives five stars. displayText() is what
    // the edit shows, while text() would return the typed characters.
    EXPECT_EQ(prompt.ed_Psw->displayText(), QStringLiteral("*****"));
    prompt.Cancel();
}

// OK and Return judge what was typed; Cancel, Escape and the close button give up without judging it.
TEST_F(PromptWindowTest, EveryWayOfClosingAnswersOnceAndClears)
{
    // The right password is typed in each row, so a false in passed comes from the way of closing
    // alone and not from the text.
    const struct {
        const char* how;
        const char* typed;
        std::function<void(Tfrm_zn_o&)> close;
        bool passed;
    } ways[] = {
        {"OK button", "Typed", [](Tfrm_zn_o& p) { QTest::mouseClick(p.BtB_Close, Qt::LeftButton); }, true},
        {"Return key", "Typed", [](Tfrm_zn_o& p) { QTest::keyClick(p.ed_Psw, Qt::Key_Return); }, true},
        {"Cancel button", "Typed", [](Tfrm_zn_o& p) { QTest::mouseClick(p.BtB_Cancel, Qt::LeftButton); }, false},
        {"close button", "Typed", [](Tfrm_zn_o& p) { p.close(); }, false},
        {"Escape key", "Typed", [](Tfrm_zn_o& p) { QTest::keyClick(&p, Qt::Key_Escape); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The same prompt is asked again for each way. Emptying the spy makes the count of one
        // below belong to this way only, and a second Finished for one closing would make it two.
        answers.clear();
        prompt.Ask(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("Typed"));
        QTest::keyClicks(prompt.ed_Psw, QString::fromLatin1(way.typed));
        way.close(prompt);
        EXPECT_FALSE(prompt.isVisible());
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().first().toBool(), way.passed);
        EXPECT_TRUE(prompt.ed_Psw->text().isEmpty()) << "the edit keeps the typed text";
    }
}

TEST_F(PromptWindowTest, AWrongPasswordLeavesThePromptUpForTheNextTry)
{
    // The last argument replaces the OK text, the Cancel text and the message for a wrong try,
    // where %1 takes the number of tries left.
    prompt.Ask(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("Right"), {"ОК", "Отмена", "Неверно: %1"});
    EXPECT_EQ(prompt.BtB_Close->text(), QStringLiteral("ОК")) << "the asker's texts";
    // The comparison is exact: "right" differs from the password by case only, "Right " by a
    // trailing space only.
    for (const char* wrong : {"right", "Right "}) {
        QTest::keyClicks(prompt.ed_Psw, QString::fromLatin1(wrong));
        QTest::keyClick(prompt.ed_Psw, Qt::Key_Return);
        EXPECT_TRUE(prompt.isVisible()) << wrong;
        EXPECT_TRUE(prompt.ed_Psw->text().isEmpty()) << wrong;
        EXPECT_EQ(answers.size(), 0) << wrong;
    }
    // Three tries less the two wrong ones above leave 1.
    EXPECT_EQ(prompt.lbl_Wrong->text(), QStringLiteral("Неверно: 1"));
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("Right"));
    QTest::keyClick(prompt.ed_Psw, Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers.first().first().toBool());

    // The third wrong try ends the prompt with a refusal.
    answers.clear();
    prompt.Ask(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("Right"));
    for (int i = 0; i < 3; ++i) {
        // The edit is emptied after each wrong try, so "no" is typed afresh each time and is never
        // appended to the last one.
        QTest::keyClicks(prompt.ed_Psw, QStringLiteral("no"));
        QTest::keyClick(prompt.ed_Psw, Qt::Key_Return);
    }
    EXPECT_FALSE(prompt.isVisible());
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.first().first().toBool());
    EXPECT_TRUE(prompt.lbl_Wrong->text().isEmpty()) << "the next prompt starts clean";
}

TEST_F(PromptWindowTest, CancelClosesWithoutAnAnswer)
{
    prompt.Ask(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("p"));
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("half"));
    prompt.Cancel();
    EXPECT_FALSE(prompt.isVisible());
    // Cancel() called from code sends no Finished at all, unlike the Cancel button, which answers
    // false. A caller that withdraws a prompt this way must not wait for an answer.
    EXPECT_EQ(answers.size(), 0);
    EXPECT_TRUE(prompt.ed_Psw->text().isEmpty());
    prompt.Cancel(); // nothing to close: no effect
    EXPECT_EQ(answers.size(), 0);
}

} // namespace
