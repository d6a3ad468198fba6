// The main bar over the real core objects: panels in layout order, the level bar and the no-activity red as the
// core decides them, channel buttons that go through the recording-control password, and the exit password
// guarding the window's close.

#include "app/TRecorderCore.h"
#include "TestPrompt.h"
#include "capture/TChannelEditor.h"
#include "capture/Tfrm_SvVX.h"
#include "capture/ui/TNoiseTestWindow.h"
#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "config/TRegMaster.h"
#include "controls/ui/VisualControls.h"
#include "health/Tfrm_SvHealth.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/Journal.h"
#include "shell/ChannelDisplay.h"
#include "shell/ui/TMainBar.h"
#include "shell/ui/TSysJrnWindow.h"
#include "shell/ui/TTrayIcon.h"
#include "shell/Tfrm_SysJrn.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MainBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Cfg = TCfg();
        SetRunFolders({});
        EditRunFolders([&](TRunFolders& f) { f.channels = 3; });
        core_ = std::make_unique<TRecorderCore>();
        bar_ = new TMainBar(*core_);
        core_->AdoptView(bar_);
        core_->Main->Settings.lvlKind = 0;
    }
    void TearDown() override
    {
        core_.reset();
        Cfg = TCfg();
        SetRunFolders({});
    }
    static QString journalText()
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<TRecorderCore> core_;
    TMainBar* bar_ = nullptr;
};

} // namespace

TEST_F(MainBarTest, HorizontalLayoutWithAHiddenChannelClosesUp)
{
    core_->Main->Settings.formKind = 0;
    core_->Main->Settings.chnl_On[2] = false;
    bar_->Relayout();
    bar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar_));
    EXPECT_TRUE(bar_->Panel(1)->isVisible());
    EXPECT_FALSE(bar_->Panel(2)->isVisible());
    EXPECT_TRUE(bar_->Panel(3)->isVisible());
    // Channel 4 is beyond nChnl = 3: its panel object exists but stays hidden.
    EXPECT_FALSE(bar_->Panel(4)->isVisible());
    EXPECT_LT(bar_->Panel(1)->x(), bar_->Panel(3)->x());
    EXPECT_EQ(bar_->Panel(1)->y(), bar_->Panel(3)->y());
    // QRect::right() is x + width - 1, so panels that touch pass: one at x = 0 with width 100 has
    // right() = 99, and its neighbour may start at 100.
    EXPECT_LE(bar_->Panel(1)->geometry().right(), bar_->Panel(3)->x());

    // The other layout stacks the panels: equal x and growing y, with channel 2 back between its
    // neighbours.
    core_->Main->Settings.formKind = 1;
    core_->Main->Settings.chnl_On[2] = true;
    bar_->Relayout();
    EXPECT_TRUE(bar_->Panel(2)->isVisible());
    EXPECT_EQ(bar_->Panel(1)->x(), bar_->Panel(2)->x());
    EXPECT_LT(bar_->Panel(1)->y(), bar_->Panel(2)->y());
    EXPECT_LT(bar_->Panel(2)->y(), bar_->Panel(3)->y());
}

TEST_F(MainBarTest, LevelBarAndNoActivityRedFollowTheCore)
{
    bar_->Relayout();
    core_->Main->Settings.lvlKind = 0;
    // The expected position is dB + 40, held at 0 from below: -20 gives 20, 0 gives 40, and -60
    // would give -20 but stays at 0.
    const struct {
        int dB;
        int position;
    } cases[] = {{-40, 0}, {-20, 20}, {0, 40}, {-60, 0}};
    for (const auto& c : cases) {
        core_->Main->DataIn(1, c.dB, 2000);
        EXPECT_EQ(bar_->Panel(1)->Bar()->Position(), c.position) << c.dB;
    }
    // The text keeps the true level where the position is cut off at 0. It relies on -60 being the
    // last case of the table.
    EXPECT_EQ(bar_->Panel(1)->Bar()->Text(), QStringLiteral("-60 dB"));

    // With every channel reported as watched, the elapsed event can be raised by hand instead of
    // waiting for real silence.
    core_->Main->WatchesActivity = [](int) { return true; };
    core_->Main->NoActivityElapsed(1);
    EXPECT_EQ(bar_->Panel(1)->Bar()->Background(), QColor(255, 0, 0));
    // The change of state has to take the red away again, not just paint over other colours later.
    core_->Main->ChangeState(1, true);
    EXPECT_EQ(bar_->Panel(1)->Bar()->Background(), QColor(64, 0, 64));
    core_->Main->ChangeState(1, false);
}

TEST_F(MainBarTest, RefusedRecordingPasswordKeepsTheModeAndTheButtonsInStep)
{
    Cfg.Passwords.SetSlot(pwStartStop, QStringLiteral("Rec"));
    bar_->Relayout();
    bar_->show();
    const TRecMode before = core_->VX->Mode(2);
    auto* timer = new QTimer(bar_);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        if (TPasswordDialog* d = bar_->PassWrd().OpenDialog(); d && d->isVisible()) {
            timer->stop();
            QTest::keyClicks(d->Edit(), QStringLiteral("rec"));
            QTest::keyClick(d->Edit(), Qt::Key_Return);
            if (d->isVisible()) // a wrong password gets another try: given up
                QTest::keyClick(d, Qt::Key_Escape);
        }
    });
    timer->start();
    TTwoStateButton* manual = bar_->Panel(2)->ManualButton();
    QTest::mouseClick(manual, Qt::LeftButton);
    EXPECT_EQ(core_->VX->Mode(2), before);
    EXPECT_EQ(manual->isChecked(), before == TRecMode::Manual);
}

// A channel driven by a joystick has no usable automatic button; switching the joystick off in the settings gives
// it back at once.
TEST_F(MainBarTest, AJoystickDrivenChannelHasNoActiveAutomaticButton)
{
    bar_->Relayout();
    TChannelEditor editor(*core_->VX);
    editor.SetChannel(1);
    editor.SetJoystickOn(true);
    EXPECT_FALSE(bar_->Panel(1)->AutoButton()->isEnabled());
    EXPECT_TRUE(bar_->Panel(2)->AutoButton()->isEnabled());
    EXPECT_TRUE(bar_->Panel(1)->ManualButton()->isEnabled());
    editor.SetJoystickOn(false);
    EXPECT_TRUE(bar_->Panel(1)->AutoButton()->isEnabled());
}

TEST_F(MainBarTest, WrongExitPasswordKeepsTheProgramRunningARightOneClosesInOrder)
{
    // The password gate asks the server only for a slot with a password.
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("Exit!"));
    bar_->Relayout();
    bar_->show();
    int asked = 0;
    bool answer = false;
    const TTestPrompt server(
        [&](const QString& action, const QString&) {
            ++asked;
            EXPECT_EQ(action, QStringLiteral("Exit"));
            return answer;
        },
        TPromptWay::Server);
    int finished = 0;
    QObject::connect(core_.get(), &TRecorderCore::Finished, [&] { ++finished; });

    bar_->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_FALSE(core_->Main->Closing());
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(journalText().contains(QStringLiteral("VAS.Stop")));

    answer = true;
    bar_->close();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(core_->Main->Closing());
    EXPECT_FALSE(bar_->isVisible());
    const QString journal = journalText();
    const qsizetype stop = journal.indexOf(QStringLiteral("VAS.Stop"));
    const qsizetype exit = journal.indexOf(Tfrm_SvMain::ExitLine(QStringLiteral("Exit")));
    EXPECT_GE(stop, 0);
    EXPECT_GT(exit, stop);
}

TEST_F(MainBarTest, HiddenWithTheInvisibleFlagComesBackOnARestoreRequestAfterThePassword)
{
    core_->Main->Settings.TrayOn = true;
    core_->Main->Settings.InVisOn = true;
    Cfg.Passwords.SetSlot(pwRestore, QStringLiteral("Back"));
    bool allow = false;
    QString askedAction;
    const TTestPrompt server(
        [&](const QString& action, const QString&) {
            askedAction = action;
            return allow;
        },
        TPromptWay::Server);
    bar_->Relayout();
    bar_->HideAway();
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_TRUE(core_->Main->RestorePolling());

    Tfrm_SvMain::WriteRestoreRequest(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !askedAction.isEmpty(); }, 2000));
    EXPECT_EQ(askedAction, QStringLiteral("Restore from tray"));
    EXPECT_FALSE(bar_->isVisible()); // refused: stays hidden and keeps waiting
    EXPECT_TRUE(core_->Main->RestorePolling());

    allow = true;
    Tfrm_SvMain::WriteRestoreRequest(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar_->isVisible(); }, 2000));
    EXPECT_FALSE(core_->Main->RestorePolling());
    EXPECT_FALSE(Tfrm_SvMain::ReadRestoreRequest());
}

TEST_F(MainBarTest, WithoutATrayTheBarStaysReachableAndSaysSoOnce)
{
    // The case exists only on a display without a tray, so elsewhere the test is skipped rather
    // than failed.
    if (TTrayIcon::Available())
        GTEST_SKIP() << "this display has a system tray";
    core_->Main->Settings.TrayOn = true;
    bar_->Relayout();
    bar_->show();
    bar_->HideAway();
    // Polling belongs to a bar that is really hidden; without a tray it must not begin, even with
    // TrayOn set.
    EXPECT_FALSE(core_->Main->RestorePolling());
    EXPECT_TRUE(journalText().contains(QStringLiteral("no system tray")));
    bar_->HideAway();
    EXPECT_EQ(journalText().count(QStringLiteral("no system tray")), 1);
}

TEST_F(MainBarTest, JournalWindowShowsTodayAndOnlyFilesOfTheJournalFolder)
{
    WriteLine(QStringLiteral("first line"));
    WriteLine(QStringLiteral("second line"));
    TSysJrnWindow w(*core_->SysJrn, nullptr);
    w.ShowToday();
    const QString text = w.View()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("first line\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("View system journal")));
    EXPECT_EQ(w.NameEdit()->text(), QFileInfo(DayJournalFileName(QDate::currentDate())).fileName());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sorvane-VX - System journal"));

    // A name with a folder is cut to the file name: nothing outside the journal folder is read.
    w.LoadName(QStringLiteral("../../etc/passwd"));
    EXPECT_EQ(core_->SysJrn->ShownName, QStringLiteral("passwd"));
    EXPECT_TRUE(w.View()->toPlainText().isEmpty());
    // A missing file empties the view instead of leaving the previous text, yet the name asked for
    // still goes into the print title.
    w.LoadName(QStringLiteral("no-such-day.jrn"));
    EXPECT_TRUE(w.View()->toPlainText().isEmpty());
    EXPECT_EQ(core_->SysJrn->PrintTitle(), QStringLiteral("Sorvane-VX - System journal : no-such-day.jrn"));
}

// The journal window opens at its newest line, follows lines written while it is open, keeps still once the
// user scrolls up, comes back out of its minimised state when asked for again, and filters by text and level.
TEST_F(MainBarTest, JournalWindowFollowsNewLinesAndFilters)
{
    for (int i = 0; i < 200; ++i)
        WriteLine(QStringLiteral("line %1").arg(i));
    TSysJrnWindow w(*core_->SysJrn, nullptr);
    w.resize(500, 300);
    w.ShowToday();
    QScrollBar* bar = w.View()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()); // at the newest line
    EXPECT_TRUE(w.FollowBox()->isChecked());

    WriteLine(QStringLiteral("a new line"));
    w.Reload();
    EXPECT_TRUE(w.View()->toPlainText().endsWith(QStringLiteral("a new line")));
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(0); // the user scrolls up: the view stays there
    EXPECT_FALSE(w.FollowBox()->isChecked());
    WriteLine(QStringLiteral("another line"));
    w.Reload();
    EXPECT_EQ(bar->value(), 0);
    w.FollowBox()->setChecked(true); // following again: the newest line
    EXPECT_TRUE(w.View()->toPlainText().endsWith(QStringLiteral("another line")));
    EXPECT_EQ(bar->value(), bar->maximum());

    w.showMinimized();
    w.ShowToday();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());

    w.FilterEdit()->setText(QStringLiteral("LINE 19"));
    EXPECT_EQ(w.View()->toPlainText().split('\n').size(), 11); // 19 and 190..199
    w.FilterEdit()->clear();
    WriteLine(QStringLiteral("Error in \"Test\": the disk is full"));
    w.Reload();
    w.LevelBox()->setCurrentIndex(1);
    EXPECT_EQ(w.View()->toPlainText(), w.Lines().Shown().join('\n'));
    EXPECT_TRUE(w.View()->toPlainText().endsWith(QStringLiteral("the disk is full")));
    EXPECT_FALSE(w.View()->toPlainText().contains(QStringLiteral("line 5")));
    // The file chooser's filter in the language of the program, never a fixed Russian text.
    EXPECT_EQ(TSysJrnWindow::FileFilter(), QStringLiteral("System journal (*.JRN *.jrn)"));
}

// A first start (no stored bounds) leaves the journal window closed, and nothing journals its opening.
TEST_F(MainBarTest, TheJournalWindowStaysClosedUntilAskedFor)
{
    const qsizetype before = journalText().count(QStringLiteral("View system journal"));
    TSysJrnWindow w(*core_->SysJrn, core_->SysJrn->RegDisp());
    core_->SysJrn->RegDisp()->DoCfgDflt(&RegMaster());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(journalText().count(QStringLiteral("View system journal")), before);
}

TEST_F(MainBarTest, NoiseTestWindowCancelledGivesTheChannelBack)
{
    core_->VX->Settings.RecState[3] = TRecMode::Off;
    TNoiseTestWindow w(*core_->VX, 3);
    QTimer::singleShot(300, &w, [&] {
        EXPECT_EQ(core_->VX->NoiseTestChannel(), 3);
        EXPECT_GT(w.Bar()->value(), 0); // the bar moves with the time
        w.reject();
    });
    EXPECT_FALSE(w.Run());
    EXPECT_EQ(core_->VX->NoiseTestChannel(), 0);
    EXPECT_EQ(core_->VX->Mode(3), TRecMode::Off);
}

// The question that stands in for the bar's box: counts and answers.
struct TTestExitQuestion final : IExitQuestion {
    bool ConfirmExit(const QString& question) override
    {
        ++asked;
        EXPECT_EQ(question, TRecorderCore::ExitQuestionText());
        return answer;
    }
    int asked = 0;
    bool answer = false;
};

TEST(ExitQuestion, AnExitOutsideTheBarAsksFirstAndANoKeepsEveryChannel)
{
    const struct {
        const char* name;
        TExitFrom from;
        bool answer;
        int asked;
        bool ends;
    } cases[] = {
        {"the bar's own exit ends without a question", TExitFrom::Bar, false, 0, true},
        {"another window, answered no", TExitFrom::OtherWindow, false, 1, false},
        {"another window, answered yes", TExitFrom::OtherWindow, true, 1, true},
    };
    for (const auto& c : cases) {
        Cfg = TCfg();
        SetRunFolders({});
        EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
        TRecorderCore core;
        auto* bar = new TMainBar(core);
        core.AdoptView(bar);
        bar->Relayout();
        bar->show();
        TTestExitQuestion question;
        question.answer = c.answer;
        const TRegistration over = core.RegisterExitQuestion(question);
        int finished = 0;
        QObject::connect(&core, &TRecorderCore::Finished, [&] { ++finished; });
        EXPECT_EQ(bar->RequestClose(c.from), c.ends) << c.name;
        EXPECT_EQ(question.asked, c.asked) << c.name;
        EXPECT_EQ(finished, c.ends ? 1 : 0) << c.name;
        EXPECT_EQ(core.Main->Closing(), c.ends) << c.name;
        EXPECT_EQ(bar->isVisible(), !c.ends) << c.name;
    }
    Cfg = TCfg();
    SetRunFolders({});
}

TEST(ExitQuestion, WithoutAQuestionAnExitOutsideTheBarIsRefused)
{
    // The core alone (no bar registered its box): nothing can confirm, so nothing stops.
    Cfg = TCfg();
    SetRunFolders({});
    TRecorderCore core;
    EXPECT_FALSE(core.ExitAllowed(TExitFrom::OtherWindow));
    EXPECT_FALSE(core.Main->Closing());
    EXPECT_TRUE(core.ExitAllowed(TExitFrom::Bar));
    Cfg = TCfg();
    SetRunFolders({});
}

TEST_F(MainBarTest, TheBarsBoxAsksWithNoAsTheDefault)
{
    bar_->Relayout();
    bar_->show();
    QTimer::singleShot(0, bar_, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("msg_ConfirmExit"));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->defaultButton()->click();
    });
    EXPECT_FALSE(bar_->RequestClose(TExitFrom::OtherWindow));
    EXPECT_FALSE(core_->Main->Closing());
}

TEST_F(MainBarTest, AChannelThatDidNotStartShowsFailedWithTheReason)
{
    // Channel 1's card is a WAV file that is not there: switched on, it does not start, and says so.
    const QString missing =
        QDir::temp().filePath(QStringLiteral("sorva-no-such-line-%1.wav")).arg(QCoreApplication::applicationPid());
    core_->VX->Settings.DevFile[0].file = missing;
    bar_->Relayout();
    bar_->show();
    core_->VX->SetMode(1, TRecMode::Automatic);
    const TChannelView& v = core_->Main->Channels[1];
    EXPECT_TRUE(v.On);
    EXPECT_FALSE(v.StartProblem.isEmpty());
    EXPECT_EQ(ChannelDisplay::StateOf(v), ChannelDisplay::TChannelState::Failed);
    QLabel* mark = bar_->Panel(1)->StateMark();
    EXPECT_EQ(mark->text(), QStringLiteral("FAILED"));
    EXPECT_TRUE(mark->toolTip().contains(v.StartProblem)) << mark->toolTip().toStdString();
    EXPECT_EQ(bar_->Panel(1)->AutoButton()->toolTip(), mark->toolTip());

    core_->VX->SetMode(1, TRecMode::Off);
    EXPECT_EQ(mark->text(), QStringLiteral("off"));
}

TEST_F(MainBarTest, AChannelSwitchedOnOrOffAtTheDeskIsJournalled)
{
    bar_->Relayout();
    bar_->show();
    core_->VX->SetMode(2, TRecMode::Off);
    // The button switches it on; switching off goes the same way (the button itself shows a channel without a
    // card as off, so the test asks the core directly the second time).
    QTest::mouseClick(bar_->Panel(2)->AutoButton(), Qt::LeftButton);
    ASSERT_EQ(core_->VX->Mode(2), TRecMode::Automatic);
    core_->VX->SetModeGuarded(2, false, false);
    ASSERT_EQ(core_->VX->Mode(2), TRecMode::Off);
    const QString journal = journalText();
    const QString by = QStringLiteral(", by ") + JournalUser();
    const qsizetype on = journal.indexOf(QStringLiteral("Channel 2: automatic recording switched on") + by);
    const qsizetype off = journal.indexOf(QStringLiteral("Channel 2: recording switched off") + by);
    EXPECT_GE(on, 0) << journal.toStdString();
    EXPECT_GT(off, on) << journal.toStdString();
}

TEST_F(MainBarTest, ExitPasswordWithoutItsServerIsRefusedAndSaysWhy)
{
    // No password server on this bus (or no bus at all): the exit is refused, the channels go on, and the
    // journal and a box that does not wait say what is missing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorva-test-bus");
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("Exit!"));
    bar_->Relayout();
    bar_->show();
    bar_->close();
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_FALSE(core_->Main->Closing());
    EXPECT_TRUE(journalText().contains(QStringLiteral("Exit refused: the password server zn_o.Main cannot be reached")))
        << journalText().toStdString();
    // ... and how to mend it.
    EXPECT_TRUE(journalText().contains(QStringLiteral("Register it once with \"Sorva_VX -INST\"")))
        << journalText().toStdString();
    auto* box = bar_->findChild<QMessageBox*>(QStringLiteral("box_Error"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(MainBarTest, PositionGoesToTheConfigurationAndComesBackOnScreen)
{
    bar_->Relayout();
    bar_->show();
    bar_->move(40, 30);
    const TWindowGeometry g = core_->Main->RegDisp()->Geometry();
    EXPECT_EQ(g.Left, 40);
    EXPECT_EQ(g.Top, 30);
    core_->Main->RegDisp()->SetGeometry({.Left = 120, .Top = 90, .Width = 10, .Height = 10, .Visible = false});
    EXPECT_EQ(bar_->pos(), QPoint(120, 90));
    EXPECT_TRUE(bar_->isVisible()); // the configuration keeps the position only
    // A position on a screen that is gone comes back to the primary one.
    core_->Main->RegDisp()->SetGeometry({.Left = 100000, .Top = 100000});
    EXPECT_NE(QGuiApplication::screenAt(bar_->pos() + QPoint(8, 8)), nullptr);
}

TEST_F(MainBarTest, SettingsOpenOnlyAfterTheSettingsPassword)
{
    int opened = 0;
    EXPECT_FALSE(bar_->OpenSettings()); // no settings dialog attached yet
    bar_->ShowSettings = [&] { ++opened; };
    EXPECT_TRUE(bar_->OpenSettings()); // no password set: opens unasked
    EXPECT_EQ(opened, 1);

    Cfg.Passwords.SetSlot(pwSettings, QStringLiteral("Set"));
    for (const char* typed : {"set", "Set"}) {
        auto* timer = new QTimer(bar_);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer, typed] {
            if (TPasswordDialog* d = bar_->PassWrd().OpenDialog(); d && d->isVisible()) {
                timer->stop();
                QTest::keyClicks(d->Edit(), QString::fromLatin1(typed));
                QTest::keyClick(d->Edit(), Qt::Key_Return);
                if (d->isVisible()) // a wrong password gets another try: given up
                    QTest::keyClick(d, Qt::Key_Escape);
            }
        });
        timer->start();
        bar_->OpenSettings();
    }
    EXPECT_EQ(opened, 2); // the wrong letter case was refused
}

TEST_F(MainBarTest, ALinesAlertMarksItsPanelUntilItClears)
{
    bar_->Relayout();
    bar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar_));
    TAlertBook& book = core_->Health->Monitor().Book();
    const QColor normal(64, 0, 64), amber(230, 150, 0);
    book.Raise(TAlertKind::DeadLine, 2, TSeverity::Warning, QStringLiteral("Channel 2: no sound for 20 min"));
    EXPECT_EQ(bar_->Panel(1)->Bar()->Background(), normal);
    EXPECT_EQ(bar_->Panel(2)->Bar()->Background(), amber);
    EXPECT_TRUE(bar_->Panel(2)->Bar()->toolTip().endsWith(QStringLiteral("\nChannel 2: no sound for 20 min")))
        << bar_->Panel(2)->Bar()->toolTip().toStdString();
    // A lost card marks both of its channels.
    book.Raise(TAlertKind::CaptureLost, 2, TSeverity::Critical, QStringLiteral("Card 2: capture lost (gone)"));
    EXPECT_EQ(bar_->Panel(3)->Bar()->Background(), amber);
    book.Clear(TAlertKind::DeadLine, 2, QStringLiteral("Channel 2: sound is back"));
    book.Clear(TAlertKind::CaptureLost, 2, QStringLiteral("Card 2: capture is back after 3 s"));
    EXPECT_EQ(bar_->Panel(2)->Bar()->Background(), normal);
    EXPECT_EQ(bar_->Panel(3)->Bar()->Background(), normal);
    EXPECT_FALSE(bar_->Panel(2)->Bar()->toolTip().contains(QStringLiteral("no sound")));
}
