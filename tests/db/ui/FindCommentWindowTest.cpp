// The find comment's dialog: it shows the text entered last, "OK" hands the typed text back, "Cancel" nothing.

#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TFindCommentWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Acts on the dialog once it is open.
template <typename F> void whenShown(TFindCommentWindow& w, F f)
{
    QTimer::singleShot(0, &w, [&w, f] {
        if (!QTest::qWaitForWindowExposed(&w))
            ADD_FAILURE() << "the dialog did not show";
        f();
    });
}

} // namespace

TEST(FindCommentWindow, OkHandsTheTextBackAndShowsItAgainNextTime)
{
    Tfrm_SvFndCom core;
    TFindCommentWindow window(core);
    Tfrm_SvFndCom::SetSearchText(QString());
    whenShown(window, [&] {
        EXPECT_TRUE(window.TextBox()->hasFocus());
        QTest::keyClicks(window.TextBox(), QStringLiteral("Callback"));
        QTest::keyClick(window.TextBox(), Qt::Key_Return);
    });
    QString text;
    ASSERT_TRUE(core.AskSearchText(text));
    EXPECT_EQ(text, QStringLiteral("Callback"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvane-VX - Find comment"));

    QString shown;
    whenShown(window, [&] {
        shown = window.TextBox()->text();
        window.CancelButton()->click();
    });
    QString again = Tfrm_SvFndCom::SearchText();
    EXPECT_FALSE(core.AskSearchText(again));
    EXPECT_EQ(shown, QStringLiteral("Callback"));
    EXPECT_EQ(again, QStringLiteral("Callback"));
}
