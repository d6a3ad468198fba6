// The dialog components' contracts: when a password prompt opens and what it accepts, the self-closing
// message, the wait window's stop flag, the date, time and folder dialogs handing back what was chosen.

#include "controls/DialogRules.h"
#include "controls/ui/MessageWindow.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TSelDir.h"
#include "controls/ui/TTermMsg.h"
#include "controls/ui/TWait.h"
#include "controls/ui/VisualControls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs act on the modal window as soon as find() returns it (the caller's Execute blocks meanwhile).
template <typename W> void whenOpen(std::function<W*()> find, std::function<void(W&)> act)
{
    // The timer has no parent and frees itself after acting. Because whenOpen returns before the
    // first tick, the connected lambda copies find and act instead of referring to these
    // parameters. The test locals those functions capture by reference stay alive because the
    // blocking Execute call runs in the same test body.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, find, act] {
        if (W* w = find()) {
            // Stopping comes before act so that a tick arriving while act processes events cannot
            // run it twice. deleteLater is used because the timer is still emitting its own signal
            // here, and deleting it directly would destroy the sender in mid-call.
            timer->stop();
            timer->deleteLater();
            act(*w);
        }
    });
    timer->start();
}

} // namespace

TEST(PasswordRules, ExactMatchOnlyAndEmptyNeverAsks)
{
    struct Case {
        const char* expected;
        const char* typed;
        bool accepted;
    };
    // Besides letter case, the rows pin down that a trailing space counts as a difference and that
    // Cyrillic text is compared case by case too. The literals are UTF-8, hence fromUtf8 on both
    // sides.
    const Case cases[] = {
        {"Secret", "Secret", true},   {"Secret", "secret", false}, {"Secret", "SECRET", false}, {"Secret", "", false},
        {"Secret", "Secret ", false}, {"пароль", "пароль", true},  {"пароль", "Пароль", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogRules::PasswordAccepted(QString::fromUtf8(c.expected), QString::fromUtf8(c.typed)), c.accepted)
            << c.expected << " / " << c.typed;
    EXPECT_FALSE(DialogRules::PasswordNeeded(QString()));
    // A single space is a real password: only the empty string lets the caller through without a
    // prompt, so nothing may be trimmed before this check.
    EXPECT_TRUE(DialogRules::PasswordNeeded(QStringLiteral(" ")));
}

TEST(PasswordPrompt, EmptyExpectedPasswordOpensNothing)
{
    TPassWrd pw;
    bool opened = false;
    QTimer probe;
    // The probe ticks only while events are processed, so it would see a modal window from inside
    // Execute's own loop. The "opened ||" part latches the result, so a later tick with no window
    // cannot clear an earlier sighting.
    QObject::connect(&probe, &QTimer::timeout, [&] { opened = opened || QApplication::activeModalWidget(); });
    probe.start(1);
    EXPECT_TRUE(pw.Execute(QStringLiteral("Sorvane-VX"), QStringLiteral("Exit"), QString()));
    // Gives the event loop time to run the probe, so that a window shown late, after Execute has
    // already returned true, is caught as well.
    QTest::qWait(20);
    EXPECT_FALSE(opened);
}

// Each case is what the person does in turn: type a text and press Return (OK) or Escape (Cancel). A wrong
// password leaves the window up for another try, saying so; the third wrong one ends it.
TEST(PasswordPrompt, AWrongPasswordGetsAnotherTryAndCancelEndsIt)
{
    struct Step {
        const char* typed;
        Qt::Key key;
    };
    struct Case {
        const char* what;
        bool isStatic;
        std::vector<Step> steps;
        bool accepted;
    };
    const Case cases[] = {
        {"right at once", true, {{"Secret", Qt::Key_Return}}, true},
        {"right at once, made per prompt", false, {{"Secret", Qt::Key_Return}}, true},
        {"letter case counts, then right", true, {{"secret", Qt::Key_Return}, {"Secret", Qt::Key_Return}}, true},
        {"two wrong, then right",
         false,
         {{"a", Qt::Key_Return}, {"", Qt::Key_Return}, {"Secret", Qt::Key_Return}},
         true},
        {"three wrong: refused",
         true,
         {{"a", Qt::Key_Return}, {"b", Qt::Key_Return}, {"SECRET", Qt::Key_Return}},
         false},
        {"Escape cancels, even with the right text typed", true, {{"Secret", Qt::Key_Escape}}, false},
        {"wrong, then Escape", false, {{"x", Qt::Key_Return}, {"", Qt::Key_Escape}}, false},
    };
    for (const Case& c : cases) {
        TPassWrd pw(nullptr, c.isStatic);
        QString caption;
        QStringList wrongLines; // the line under the edit after each step that left the window up
        size_t step = 0;
        // Unlike whenOpen, this timer keeps ticking, because one Execute call may need several
        // steps. Each tick plays one step; ticks before the dialog is visible or after the last
        // step do nothing.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [&] {
            TPasswordDialog* d = pw.OpenDialog();
            if (!d || !d->isVisible() || step >= c.steps.size())
                return;
            caption = d->windowTitle();
            QTest::keyClicks(d->Edit(), QString::fromUtf8(c.steps[step].typed));
            QTest::keyClick(d->Edit(), c.steps[step].key);
            ++step;
            // The key click is delivered synchronously, so the dialog has already judged the text
            // by now. Execute cannot return while this callback is on its stack, which is why d
            // can still be asked after a key that closed it.
            if (d->isVisible()) {
                wrongLines << d->lbl_Wrong->text();
                EXPECT_TRUE(d->Typed().isEmpty()) << c.what << ": a wrong password stays in the edit";
            }
        });
        timer->start();
        EXPECT_EQ(pw.Execute(QStringLiteral("Sorvane-VX"), QStringLiteral("Exit"), QStringLiteral("Secret")),
                  c.accepted)
            << c.what;
        // The lambda refers to pw, caption, wrongLines and step of this iteration, so the timer
        // must be gone before they leave scope.
        delete timer;
        // Catches a prompt that ends too early: if the second wrong text already closed it, step
        // would stop at 2 of 3 although Execute's refusal might look right.
        EXPECT_EQ(step, c.steps.size()) << c.what;
        EXPECT_EQ(caption, QStringLiteral("Sorvane-VX - Password")) << c.what;
        // The first wrong text (i = 0) must say 2 tries left and the second (i = 1) must say 1.
        // The third closes the window, so no line with 0 is ever collected.
        for (int i = 0; i < wrongLines.size(); ++i)
            EXPECT_EQ(wrongLines[i], QStringLiteral("Wrong password. Tries left: %1").arg(2 - i)) << c.what;
    }
}

// The window is read again after Execute has returned, so this relies on a default-made TPassWrd
// keeping its dialog. whenOpen acts once, so the single accept() has to end the prompt.
TEST(PasswordPrompt, TypedTextDoesNotStayInTheWindow)
{
    TPassWrd pw;
    TPasswordDialog* seen = nullptr;
    whenOpen<TPasswordDialog>(
        [&] { return pw.OpenDialog() && pw.OpenDialog()->isVisible() ? pw.OpenDialog() : nullptr; },
        [&](TPasswordDialog& d) {
            seen = &d;
            QTest::keyClicks(d.Edit(), QStringLiteral("wrong"));
            d.accept();
        });
    EXPECT_FALSE(pw.Execute(QStringLiteral("T"), QStringLiteral("Exit"), QStringLiteral("Secret")));
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->Typed().isEmpty());
}

TEST(SelfClosingMessage, ClosesByItselfWhileTheProgramGoesOn)
{
    TTermMsg msg;
    // The delay sits between the two waits below: the message must still be there after 100 ms and
    // gone within a further 2000 ms, which leaves room for a slow machine.
    msg.Delay = 300;
    msg.Show(QStringLiteral("Sorvane-VX"), QStringLiteral("line one"), QStringLiteral("line two"));
    ASSERT_NE(msg.Window(), nullptr); // shown without waiting
    EXPECT_EQ(msg.Window()->Line1(), QStringLiteral("line one"));
    EXPECT_EQ(msg.Window()->Line2(), QStringLiteral("line two"));
    QTest::qWait(100);
    EXPECT_NE(msg.Window(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return msg.Window() == nullptr; }, 2000));
}

TEST(SelfClosingMessage, OkClosesAtOnceAndANewMessageReusesTheWindow)
{
    for (bool isStatic : {true, false}) {
        TTermMsg msg(nullptr, isStatic);
        // The delay is far longer than the test runs, so the window can only have gone because of
        // accept(). Window() must be null straight after it, with no event loop turn in between.
        msg.Delay = 60000;
        msg.Show(QStringLiteral("T"), QStringLiteral("a"), QString());
        ASSERT_NE(msg.Window(), nullptr);
        msg.Window()->accept();
        EXPECT_EQ(msg.Window(), nullptr);
        msg.Show(QStringLiteral("T"), QStringLiteral("b"), QString());
        ASSERT_NE(msg.Window(), nullptr);
        EXPECT_EQ(msg.Window()->Line1(), QStringLiteral("b"));
    }
}

TEST(WaitWindow, StopOnlySetsTheCallersFlag)
{
    TWait wait;
    // Starts out true so that the clearing done by Start can be seen.
    TStopFlag stop{true};
    wait.Start(QStringLiteral("Sorvane-VX"), &stop);
    EXPECT_FALSE(stop.load()); // Start clears the flag
    ASSERT_TRUE(wait.Window()->isVisible());
    EXPECT_TRUE(wait.Window()->StatusPanel()->text().isEmpty());
    wait.Status(QStringLiteral("Copying"));
    EXPECT_EQ(wait.Window()->StatusPanel()->text(), QStringLiteral("Copying"));
    QTest::mouseClick(wait.Window()->StopButton(), Qt::LeftButton);
    EXPECT_TRUE(stop.load());
    EXPECT_TRUE(wait.Window()->isVisible()); // the work decides when it is done
    wait.Close();
    EXPECT_FALSE(wait.Window()->isVisible());
}

TEST(WaitWindow, EscapeAsksToStopTooAndTheBarMovesAtMostOncePerCheckT)
{
    TWait wait;
    // With an interval this long the second Progress call surely falls inside it. The first call
    // is shown at once (25 of 100 gives 25), the second leaves the bar at 25, and Finish sets 100
    // without waiting for the interval.
    wait.CheckT = 100000;
    TStopFlag stop{false};
    wait.Start(QStringLiteral("T"), &stop);
    QTest::keyClick(wait.Window(), Qt::Key_Escape);
    EXPECT_TRUE(stop.load());
    EXPECT_TRUE(wait.Window()->isVisible());
    wait.Progress(25, 100);
    EXPECT_EQ(wait.Window()->Bar()->value(), 25);
    wait.Progress(75, 100); // within CheckT: not shown yet
    EXPECT_EQ(wait.Window()->Bar()->value(), 25);
    wait.Finish();
    EXPECT_EQ(wait.Window()->Bar()->value(), 100);
    wait.Close();
}

TEST(DateTimeDialogs, OkWritesTheValueBackAnythingElseKeepsIt)
{
    // The same flag picks the kind of component and the way the window is closed. The time dialog
    // gets the opposite kind, so over both passes each kind is seen accepting once and rejecting
    // once.
    for (bool ok : {true, false}) {
        TDateDlg dd(nullptr, ok); // both kinds of component: kept window and one per call
        QDate date(2024, 2, 29);
        whenOpen<TDateWindow>(
            [&] { return dd.OpenWindow() && dd.OpenWindow()->isVisible() ? dd.OpenWindow() : nullptr; },
            [&](TDateWindow& w) {
                EXPECT_EQ(w.Date(), QDate(2024, 2, 29));
                // Focus is demanded only if the window is active, since the platform may not
                // activate a test window.
                EXPECT_TRUE(w.OkButton()->hasFocus() || !w.isActiveWindow());
                // The choice is changed before a reject as well; otherwise an unchanged date
                // afterwards would prove nothing.
                w.Calendar()->setSelectedDate(QDate(2025, 3, 1));
                ok ? w.accept() : w.reject();
            });
        EXPECT_EQ(dd.Execute(QStringLiteral("Sorvane-VX"), date), ok);
        EXPECT_EQ(date, ok ? QDate(2025, 3, 1) : QDate(2024, 2, 29));

        TTimeDlg td(nullptr, !ok);
        QTime time(7, 5);
        whenOpen<TTimeWindow>(
            [&] { return td.OpenWindow() && td.OpenWindow()->isVisible() ? td.OpenWindow() : nullptr; },
            [&](TTimeWindow& w) {
                EXPECT_EQ(w.Time(), QTime(7, 5));
                w.SetTime(QTime(23, 59));
                ok ? w.accept() : w.reject();
            });
        EXPECT_EQ(td.Execute(QStringLiteral("Sorvane-VX"), time), ok);
        EXPECT_EQ(time, ok ? QTime(23, 59) : QTime(7, 5));
    }
}

TEST(FolderDialog, CreatesTheFolderAskedForAndHandsBackTheChoice)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Neither level exists yet, so the dialog has to create a and b both. The path comes back with
    // a slash appended.
    const QString asked = tmp.path() + QStringLiteral("/a/b");
    TSelDir sel;
    QString folder = asked;
    whenOpen<TSelDirWindow>(
        [&] { return sel.OpenWindow() && sel.OpenWindow()->isVisible() ? sel.OpenWindow() : nullptr; },
        [&](TSelDirWindow& w) {
            EXPECT_EQ(w.Folder(), asked);
            w.accept();
        });
    ASSERT_TRUE(sel.Execute(QStringLiteral("Select Directory"), folder, 255));
    EXPECT_TRUE(QFileInfo(asked).isDir());
    EXPECT_EQ(folder, asked + QStringLiteral("/"));

    // A typed folder that does not exist: refused without consent, created with it; the result is cut.
    const QString typed = tmp.path() + QStringLiteral("/typed");
    folder = tmp.path();
    int asks = 0;
    whenOpen<TSelDirWindow>(
        [&] { return sel.OpenWindow() && sel.OpenWindow()->isVisible() ? sel.OpenWindow() : nullptr; },
        [&](TSelDirWindow& w) {
            w.PathEdit()->setText(typed);
            w.AskCreate = [&](const QString& q) {
                EXPECT_TRUE(q.contains(typed));
                // The first question is answered no, the second yes. The first accept() must
                // therefore leave the window up and the disk untouched, and the second creates the
                // folder and closes.
                return ++asks == 2;
            };
            w.accept();
            EXPECT_TRUE(w.isVisible());
            EXPECT_FALSE(QFileInfo::exists(typed));
            w.accept();
        });
    ASSERT_TRUE(sel.Execute(QStringLiteral("T"), folder, 10));
    EXPECT_TRUE(QFileInfo(typed).isDir());
    // The limit of 10 cuts only the text handed back, slash included: "/tmp/abcdef/typed/" would
    // return as "/tmp/abcde". The folder itself is created under its full name, as the line above
    // checks.
    EXPECT_EQ(folder, (typed + QStringLiteral("/")).left(10));

    folder = QStringLiteral("/");
    whenOpen<TSelDirWindow>(
        [&] { return sel.OpenWindow() && sel.OpenWindow()->isVisible() ? sel.OpenWindow() : nullptr; },
        [&](TSelDirWindow& w) { w.reject(); });
    EXPECT_FALSE(sel.Execute(QStringLiteral("T"), folder, 255));
    EXPECT_EQ(folder, QStringLiteral("/"));
}

TEST(MessageWindow, OneAtATimeAndItsButtonRunsTheHandler)
{
    int clicks = 0;
    ShowMessageWindow(QStringLiteral("T"), QStringLiteral("first"), mbNone, nullptr, false);
    QDialog* first = MessageWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->findChild<QPushButton*>(), nullptr);
    // Shown while the first message is still open. From here on the window is fetched through
    // MessageWindow() again, as the old pointer may no longer be valid.
    ShowMessageWindow(
        QStringLiteral("T"), QStringLiteral("second"), mbCancel, [&] { ++clicks; }, false);
    ASSERT_NE(MessageWindow(), nullptr);
    auto* b = MessageWindow()->findChild<QPushButton*>(QStringLiteral("btn_Message"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    CloseMessageWindow();
    EXPECT_EQ(MessageWindow(), nullptr);
    CloseMessageWindow(); // none open: nothing happens
}
