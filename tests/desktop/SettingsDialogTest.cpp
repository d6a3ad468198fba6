// The settings dialog over the real core objects: the channel count trims and relayouts, a refused value keeps
// the setting, the administrator gate, client mode, password boxes that show a password only while focused, the
// close sequence; and the language: a switch re-captions every open window at once, and every text a window
// shows in Russian comes from the language file.

#include "ClientModeDialogsStub.h"
#include "SettingsTargetsStub.h"
#include "TestPrompt.h"
#include "app/TRecorderCore.h"
#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TDbGrWindow.h"
#include "browser/ui/TFindCommentWindow.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/ui/TStatWindow.h"
#include "pack/Tfrm_SvTune.h"
#include "pack/ui/TTuneDialog.h"
#include "player/ui/TPlrWindow.h"
#include "maint/Tfrm_SvDBRev.h"
#include "capture/Tfrm_SvVX.h"
#include "capture/ui/TNoiseTestWindow.h"
#include "capture/ui/TParamPanel.h"
#include "config/Cfg.h"
#include "config/ConfigStore.h"
#include "config/ui/TSettingsDialog.h"
#include "controls/ui/TCheckedBox.h"
#include "health/Tfrm_SvHealth.h"
#include "health/ui/THealthPage.h"
#include "controls/ui/TCheckedBox.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TSelDir.h"
#include "controls/ui/TWait.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/Journal.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/TMainBar.h"
#include "shell/ui/TShortcutWindow.h"
#include "shell/ui/TSysJrnWindow.h"
#include "shell/ui/TTrayIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Drives a settings dialog, built on a freshly made recorder core, through its own controls and
// then checks what reached the global configuration, the core's objects and the main bar. Each
// test calls Open() once, which first puts a layout stub in place and then builds the dialog, so
// that layout requests are counted and passed on to the bar. Refused values do not stop a test:
// their messages are collected in a list that the tests count and search. Since the configuration,
// run folders and language are process-wide, SetUp and TearDown put them back around each test.
// Two free functions near the language test walk the visible widgets and pick out the texts left
// in Latin letters.
class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration and run folders are globals that outlive a fixture, so both are
        // emptied before the defaults are filled in; a value changed by an earlier test cannot
        // leak into this one.
        Cfg = TCfg();
        SetRunFolders({});
        CfgDefaults();
        // Four channels are set before the core and the bar are built. The channel count test
        // needs panels 3 and 4, and the tuning and health tests work on channel 3.
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
        core_ = std::make_unique<TRecorderCore>();
        core_->Main->CfgDefaults();
        // The fixture keeps a plain pointer to the bar and has no delete for it: the bar is handed
        // to the core with AdoptView. Use it only while core_ lives.
        bar_ = new TMainBar(*core_);
        core_->AdoptView(bar_);
    }
    void TearDown() override
    {
        // The order matters. The dialog was built on the core's VX object and goes first, then the
        // layout stub whose callback uses bar_, and the core last.
        dialog_.reset();
        layout_.reset();
        core_.reset();
        // The language test can leave through a failed ASSERT while Russian is active. TearDown
        // still runs then, so both the dictionary and the current language go back to 0 here.
        Dict().SetLanguage(0);
        SetCurrentLanguage(0);
        Cfg = TCfg();
        SetRunFolders({});
    }
    // Builds the dialog without showing it; tests that need focus, keys or visible texts call
    // show() themselves. Settings the dialog should find when it is made have to be in place
    // before this call. A second call in one test would build the new dialog while the old one
    // still exists.
    TSettingsDialog& Open()
    {
        layout_ = std::make_unique<TMainWindowLayoutStub>([this] {
            ++relayouts_;
            bar_->Relayout();
        });
        dialog_ = std::make_unique<TSettingsDialog>(*core_->VX);
        // Both hooks are replaced before a test changes a value: storage warnings are dropped, and
        // refusals are kept in order, so that refusals_.size() tells how many values were turned
        // down so far.
        dialog_->OnStorageWarning = [](const QString&) {};
        dialog_->OnRefused = [this](const QString& problem) { refusals_ << problem; };
        return *dialog_;
    }
    // Reads the journal file of the current day. A file that cannot be opened gives an empty
    // string, in which a search finds nothing.
    static QString journalText()
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<TRecorderCore> core_;
    TMainBar* bar_ = nullptr;
    std::unique_ptr<TMainWindowLayoutStub> layout_;
    std::unique_ptr<TSettingsDialog> dialog_;
    QStringList refusals_;
    // Goes up by one for each layout request. Tests compare it with an earlier reading when the
    // exact number matters.
    int relayouts_ = 0;
};

TEST_F(SettingsDialog, ChannelCountLoweredTrimsChannelsAndRelayouts)
{
    // All four channels start as Automatic, so that a channel switched off by the trimming can be
    // told from one that was off before.
    for (int ch = 1; ch <= 4; ++ch)
        core_->VX->Settings.RecState[size_t(ch)] = TRecMode::Automatic;
    bar_->Relayout();
    // The bar is not shown in this test, so isVisible() would be false for every panel. isHidden()
    // tells whether the panel itself was hidden, which is what the layout decides.
    ASSERT_FALSE(bar_->Panel(4)->isHidden());
    TSettingsDialog& d = Open();

    // Lowering the count from 4 to 2 has to do three things at once: store the new count, set
    // channels 3 and 4 to Off, and hide their panels. Channels 1 and 2 are left as they were.
    d.ChannelCountBox()->setValue(2);
    EXPECT_EQ(RunFolders()->channels, 2);
    EXPECT_EQ(core_->VX->Mode(3), TRecMode::Off);
    EXPECT_EQ(core_->VX->Mode(4), TRecMode::Off);
    EXPECT_EQ(core_->VX->Mode(2), TRecMode::Automatic) << "channels within the count keep their mode";
    EXPECT_GE(relayouts_, 1);
    EXPECT_TRUE(bar_->Panel(3)->isHidden());
    EXPECT_FALSE(bar_->Panel(2)->isHidden());

    // A value that cannot be used is refused, named with its range, and the count stays.
    d.ChannelCountBox()->setValue(17);
    // Exactly one refusal also proves that the change to 2 above was accepted without a message.
    // After the refused 17 the box itself must show 2 again, not just the stored count.
    ASSERT_EQ(refusals_.size(), 1);
    EXPECT_TRUE(refusals_[0].contains(QLatin1String("Channels"))) << refusals_[0].toStdString();
    EXPECT_TRUE(refusals_[0].contains(QLatin1String("1 .. 16"))) << refusals_[0].toStdString();
    EXPECT_EQ(RunFolders()->channels, 2);
    EXPECT_EQ(d.ChannelCountBox()->value(), 2);

    // The parameter panel refuses the same way.
    d.Panel()->LevelBox()->setValue(12);
    ASSERT_EQ(refusals_.size(), 2);
    EXPECT_TRUE(refusals_[1].contains(QLatin1String("-100 .. 0"))) << refusals_[1].toStdString();
    // 12 lies above the upper limit of 0, so channel 1, the one the panel is working on, keeps its
    // level of -36.
    EXPECT_EQ(core_->VX->Settings.Sencitivity[1], -36);
}

TEST_F(SettingsDialog, AdministratorGateRefusesAWrongPasswordAndLeavesThePage)
{
    Cfg.Passwords.SetSlot(pwAdministrator, QStringLiteral("Secret"));
    TSettingsDialog& d = Open();
    bool answer = false;
    int asked = 0;
    // Stands in for the password prompt while it lives. It also compares the expected password it
    // is handed, so the last step passes only if the dialog asked for the administrator's password
    // and not for that of another slot.
    const TTestPrompt admin([&](const QString&, const QString& expected) {
        ++asked;
        return answer && expected == QLatin1String("Secret");
    });
    d.Pages()->setCurrentIndex(int(TOptPage::Passwords));
    // A refused prompt puts the tabs back on the Common page instead of leaving the guarded page
    // in view.
    EXPECT_EQ(d.Pages()->currentIndex(), int(TOptPage::Common));
    d.Pages()->setCurrentIndex(int(TOptPage::Advanced));
    EXPECT_EQ(d.Pages()->currentIndex(), int(TOptPage::Common));
    // Two refused attempts make exactly two prompts: a refusal is not remembered for the next
    // page, and the return to Common asks nothing.
    EXPECT_EQ(asked, 2);
    answer = true;
    d.Pages()->setCurrentIndex(int(TOptPage::Passwords));
    EXPECT_EQ(d.Pages()->currentIndex(), int(TOptPage::Passwords));
}

TEST_F(SettingsDialog, ClientModeHidesTheRecordingAndDatabasePages)
{
    TSettingsDialog& d = Open();
    EXPECT_TRUE(d.Pages()->isTabVisible(int(TOptPage::Recording)));
    EXPECT_TRUE(d.Pages()->isTabVisible(int(TOptPage::Database)));
    // The flag is set directly on the core, past the dialog, so FillControls() is called to make
    // the dialog read it again and choose its tabs.
    core_->DbGr->ClientMode = true;
    d.FillControls();
    EXPECT_FALSE(d.Pages()->isTabVisible(int(TOptPage::Recording)));
    EXPECT_FALSE(d.Pages()->isTabVisible(int(TOptPage::Database)));
    EXPECT_TRUE(d.Pages()->isTabVisible(int(TOptPage::Storage)));
    EXPECT_TRUE(d.Pages()->isTabVisible(int(TOptPage::Archive)));
}

TEST_F(SettingsDialog, TheClientModeSwitchAsksFirst)
{
    TSettingsDialog& d = Open();
    d.show();
    auto* client = d.findChild<QCheckBox*>(QStringLiteral("znB_Client"));
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->isEnabled());
    EXPECT_FALSE(client->toolTip().startsWith(QStringLiteral("Not available yet")));
    QStringList asked;
    TClientModeDialogsStub dialogs(*core_->Client);
    // Answers "no" and notes the question. Comparing the whole list below checks both the wording
    // and that it was asked once.
    dialogs.OnConfirm = [&](const QString& question) {
        asked << question;
        return false;
    };
    // click() toggles the box before the answer is known. The unchecked state found afterwards
    // therefore means the dialog took the tick back when the question was declined.
    client->click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Recording and packing will be stoped. Continue?")});
    EXPECT_FALSE(core_->DbGr->ClientMode);
    EXPECT_FALSE(client->isChecked());
    EXPECT_TRUE(d.Pages()->isTabVisible(int(TOptPage::Recording)));
}

TEST_F(SettingsDialog, APasswordIsShownOnlyWhileItsBoxHasTheFocus)
{
    Cfg.Passwords.SetSlot(pwStartStop, QStringLiteral("rec"));
    TSettingsDialog& d = Open();
    d.show();
    d.activateWindow();
    // Qt gives a widget the keyboard focus only in the active window, so without this wait the
    // focus checks below could run too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.ShowPage(TOptPage::Passwords);
    QLineEdit* first = d.PasswordBox(0); // tab 0: slot 11
    QLineEdit* second = d.PasswordBox(1); // tab 1: slot 1
    EXPECT_TRUE(first->text().isEmpty());

    // Focus changes reach the box as events, so they are processed before the text is read. The
    // stored "rec" appears on entering the box.
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
    EXPECT_EQ(first->text(), QStringLiteral("rec"));
    first->setText(QStringLiteral("rec2"));
    second->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(first->text().isEmpty()) << "hidden again when the focus leaves";
    // Moving to the second box is what completes the edit: by then the first box is blank again
    // and the new password is in its slot.
    EXPECT_EQ(Cfg.Passwords.Slot(pwStartStop), QStringLiteral("rec2"));
    QTest::keyClicks(second, QStringLiteral("db"));
    d.accept(); // the box with the focus keeps what was typed
    EXPECT_EQ(Cfg.Passwords.Slot(pwDatabase), QStringLiteral("db"));
    // Searched after accept(), so whatever the dialog wrote to the journal while closing is
    // covered as well.
    EXPECT_FALSE(journalText().contains(QLatin1String("rec2"))) << "no password is logged";
}

TEST_F(SettingsDialog, CloseAppliesRelayoutsAndClearsTheOpenFlag)
{
    TSettingsDialog& d = Open();
    // The dialog has not been shown at this point, so the open flag and the journal entry both
    // come from constructing it.
    EXPECT_TRUE(Tfrm_SvOpt::SettingsOpen());
    EXPECT_TRUE(journalText().contains(QLatin1String("Entering to settings")));
    const int before = relayouts_;
    d.accept();
    EXPECT_FALSE(Tfrm_SvOpt::SettingsOpen());
    // Accepting asks for exactly one new layout. The count is compared with the reading taken
    // before, since opening the dialog may already have caused some.
    EXPECT_EQ(relayouts_, before + 1);
    d.close();
    EXPECT_EQ(relayouts_, before + 1) << "the close sequence runs once";
}

TEST_F(SettingsDialog, StoragePageShowsTheEstimateAndGreysCodecsThatCannotConvert)
{
    // Set before the dialog is built, so that the estimate checked below is made for a known ring
    // length on channel 1.
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = 102400; });
    TSettingsDialog& d = Open();
    // Wraps the real recorder's settings and turns down a single codec code. It is put in place
    // before the Storage page is shown, so the menu is greyed by its answers and not by the codecs
    // installed on the machine.
    TRecorderSettingsStub codecs(SettingsTargets().Recorder());
    codecs.ConvertsCode = [](int code) { return code != 8501; };
    d.ShowPage(TOptPage::Storage);
    QAction* adpcm = nullptr;
    QAction* mp3High = nullptr;
    // The entries are found by object name because their captions change with the language.
    for (QAction* a : d.PackMethodMenuWidget()->actions()) {
        if (a->objectName() == QLatin1String("mi_MicrosoftADPCM"))
            adpcm = a;
        if (a->objectName() == QLatin1String("mi_MPEGLayer32KBs"))
            mp3High = a;
    }
    ASSERT_TRUE(adpcm && mp3High);
    EXPECT_FALSE(mp3High->isEnabled());
    // Triggering a disabled action does nothing in Qt, so the stored method 2 also proves that
    // this entry stayed enabled while the other was greyed.
    adpcm->trigger();
    EXPECT_EQ(Cfg.Pack_Meth[1], 2);
    EXPECT_EQ(d.EstimateLabel()->text(), QStringLiteral("7.28"));
    EXPECT_EQ(d.PackMethodButton()->text(), QStringLiteral("Microsoft ADPCM 4KB/s"));
}

TEST_F(SettingsDialog, MaintenanceValuesAreEditedInTheWindowsThatKeepThem)
{
    TSettingsDialog& d = Open();
    // AskTime and AskFolder take the place of the pickers: they write the choice through the
    // reference and return true for "accepted". The folder lambda refers to the local string,
    // which has to live as long as the dialog may call it.
    d.AskTime = [](const QString&, QTime& t) {
        t = QTime(4, 30);
        return true;
    };
    const QString folder = QDir::tempPath() + QStringLiteral("/backups/");
    d.AskFolder = [&folder](const QString&, QString& f) {
        f = folder;
        return true;
    };
    d.ShowPage(TOptPage::Database);
    auto* revTime = d.findChild<QPushButton*>(QStringLiteral("ed_tm_RevDB"));
    ASSERT_TRUE(revTime && revTime->isEnabled());
    revTime->click();
    EXPECT_EQ(core_->DBRev->Settings.tm_revDB, QTime(4, 30));
    EXPECT_EQ(revTime->text(), QStringLiteral("04:30"));
    auto* revDeep = d.findChild<TCheckedBox*>(QStringLiteral("InV_RevDeep"));
    ASSERT_TRUE(revDeep);
    // The current depth is read instead of written as a number, so the test does not depend on the
    // default. 0 is below the lower limit of 1 and must leave it alone; 14 is within the range and
    // is stored.
    const int deep = core_->DBRev->Settings.RevDeep;
    revDeep->setValue(0);
    EXPECT_EQ(core_->DBRev->Settings.RevDeep, deep);
    ASSERT_EQ(refusals_.size(), 1);
    EXPECT_TRUE(refusals_[0].contains(QLatin1String("1 .. 3650"))) << refusals_[0].toStdString();
    revDeep->setValue(14);
    EXPECT_EQ(core_->DBRev->Settings.RevDeep, 14);

    d.ShowPage(TOptPage::Archive);
    d.findChild<QPushButton*>(QStringLiteral("znB_BkUpDir"))->click();
    EXPECT_EQ(core_->BkUp->Settings.BkUpDir, folder);
    // The same AskTime hook answers here, so 04:30 is expected again, this time in the backup's
    // settings and not the revision's.
    d.findChild<QPushButton*>(QStringLiteral("Ed_tm_AutoBkUp"))->click();
    EXPECT_EQ(core_->BkUp->Settings.tm_AutoBkUp, QTime(4, 30));
    d.findChild<QCheckBox*>(QStringLiteral("znB_AutoBkUp_On"))->setChecked(true);
    EXPECT_TRUE(core_->BkUp->Settings.AutoBkUp_On);
}

TEST_F(SettingsDialog, F1OpensTheHelpTopicOfTheCurrentPage)
{
    TSettingsDialog& d = Open();
    d.show();
    for (int p = 0; p < OptPageCount; ++p) {
        const QString topic = TSettingsDialog::HelpTopic(TOptPage(p));
        // Topics are numbered from one while pages count from zero: page 0 has "7_1.htm", and the
        // Storage page opened below has "7_3.htm", so its index is 2.
        EXPECT_EQ(topic, QStringLiteral("7_%1.htm").arg(p + 1));
        // Each topic must exist as a file in both languages, 0 for English and 1 for Russian,
        // since the file is looked up by the current language.
        for (int lang : {0, 1}) {
            LangState::SetCurrentLanguage(lang);
            EXPECT_TRUE(QFile::exists(THelpWindow::TopicFile(topic))) << THelpWindow::TopicFile(topic).toStdString();
        }
        // Back to English before the key is pressed, because the address checked below ends in the
        // "en" folder.
        LangState::SetCurrentLanguage(0);
    }
    d.ShowPage(TOptPage::Storage);
    QTest::keyClick(&d, Qt::Key_F1);
    EXPECT_TRUE(HelpWindow().Browser()->source().toString().endsWith(QLatin1String("en/7_3.htm")))
        << HelpWindow().Browser()->source().toString().toStdString();
    // The help window is shared and outlives the dialog. Left open, its widgets would be among
    // those shownTexts() collects in a later test.
    FreeHelpWindow();
}

// ----- language ------------------------------------------------------------------------------------------------

// Words a Russian window may show in Latin letters: names of the product, of codecs and formats, keys, and the
// program's own command line.
const std::set<QString> LatinAllowed = {
    QStringLiteral("Sorvane"),     QStringLiteral("VX"),        QStringLiteral("PCM"),     QStringLiteral("Pavex"),
    QStringLiteral("SMP"),         QStringLiteral("Microsoft"), QStringLiteral("ADPCM"),   QStringLiteral("GSM"),
    QStringLiteral("MPEG"),        QStringLiteral("Layer"),     QStringLiteral("KB"),      QStringLiteral("WAV"),
    QStringLiteral("MP3"),         QStringLiteral("Sorva_VX"),  QStringLiteral("RESTORE"), QStringLiteral("F1"),
    QStringLiteral("ver"),         QStringLiteral("English"),   QStringLiteral("Russian"), QStringLiteral("wav"),
    QStringLiteral("pavucontrol"), QStringLiteral("alsamixer"), QStringLiteral("VAS"),     QStringLiteral("s"),
    QStringLiteral("Ctrl"),        QStringLiteral("Alt"),       QStringLiteral("Shift"),   QStringLiteral("Esc"),
    QStringLiteral("Enter"),       QStringLiteral("Space"),     QStringLiteral("Home"),    QStringLiteral("Page"),
    QStringLiteral("Up"),          QStringLiteral("Down"),      QStringLiteral("Left"),    QStringLiteral("Right"),
    QStringLiteral("PgUp"),        QStringLiteral("PgDown")};

// Controls that show data (file names, device names, language names), not texts of the program; and the
// database window's status line, which keeps the last message in the language it was made in (the messages
// themselves are checked through the dictionary's misses).
bool showsData(const QWidget* w)
{
    // Matched by object name, so renaming one of these controls means changing the list too;
    // otherwise its data would be reported as untranslated text.
    static const QStringList names = {QStringLiteral("InV_Lang"), QStringLiteral("CmBx_Dev"),
                                      QStringLiteral("pnl_Inf")};
    return qobject_cast<const QLineEdit*>(w) || names.contains(w->objectName());
}

// Every text the widgets of the open windows show: captions, titles, hints, menu entries, tab and list texts.
// Each text is followed by where it is shown ("text\tQPushButton znB_Close in frm_SvOpt").
QStringList shownTexts()
{
    QStringList texts;
    QWidget* w = nullptr;
    // Holds w by reference, so the place added to a text is that of the widget being visited when
    // it is called. The loop must set w before the first call; blank texts are skipped.
    const auto add = [&texts, &w](const QString& t) {
        if (!t.trimmed().isEmpty())
            texts << t + QLatin1Char('\t') + QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
                    + w->objectName() + QStringLiteral(" in ") + w->window()->objectName() + QLatin1Char(' ')
                    + QString::fromLatin1(w->window()->metaObject()->className());
    };
    for (QWidget* widget : QApplication::allWidgets()) {
        w = widget;
        // What a window shows: open windows and the menus they pop up.
        if (!w->window()->isVisible() && !qobject_cast<QMenu*>(w->window()))
            continue;
        // Only a top-level widget shows a title, so a child's window title is not collected.
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w); l && !showsData(l))
            add(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(g->title());
        if (auto* m = qobject_cast<QMenu*>(w))
            add(m->title());
        if (auto* t = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        }
        if (auto* c = qobject_cast<QComboBox*>(w); c && !showsData(c)) {
            for (int i = 0; i < c->count(); ++i)
                add(c->itemText(i));
        }
        // Covers menu entries as well as actions attached to other widgets. An action without a
        // hint of its own returns its text as the hint, so the same text often comes twice.
        for (QAction* a : w->actions()) {
            add(a->text());
            add(a->toolTip());
        }
    }
    // The place is part of each entry, so this removes repeats from the same spot but keeps one
    // text shown in two different windows.
    texts.removeDuplicates();
    return texts;
}

// Returns the entries, place included, that hold a Latin word outside LatinAllowed. "Sorvane-VX -
// Настройки" gives the words "Sorvane" and "VX", both allowed, and passes; a leftover "Close" is
// not in the set and is reported.
QStringList untranslated(const QStringList& texts)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QStringList found;
    for (const QString& shown : texts) {
        // The part after the tab has to go first: it holds class and object names in Latin
        // letters, which would make every entry look untranslated.
        const QString t = shown.section(QLatin1Char('\t'), 0, 0);
        if (t.contains(QLatin1Char('/')) || t.startsWith(QLatin1String("Channel-")))
            continue; // a path, or a channel's title (data)
        for (auto it = word.globalMatch(t); it.hasNext();) {
            const QString w = it.next().captured();
            if (w.size() > 1 && !LatinAllowed.count(w)) { // a single letter is a key ("L", "F")
                // The whole entry is kept so that the failure message says where the text is, and
                // the break reports a text once however many such words it has.
                found << shown;
                break;
            }
        }
    }
    return found;
}

TEST_F(SettingsDialog, ALanguageSwitchRecaptionsEveryOpenWindowAndEveryTextIsInTheFile)
{
    ASSERT_TRUE(Dict().UseDictionary(QLatin1String(kLanguageFileName)));
    // Cleared after loading, so the misses checked at the end come from this test alone.
    Dict().ClearMisses();
    // The windows that stay open, in English.
    bar_->Relayout();
    // The windows are really shown because shownTexts() passes over hidden ones.
    bar_->show();
    TDbGrWindow database(core_->DbGr, *core_->FndCom);
    database.show();
    TSysJrnWindow journal(*core_->SysJrn, nullptr);
    journal.show();
    TFindCommentWindow find(*core_->FndCom);
    TPlrWindow player(*core_->Plr);
    player.show();
    TStatWindow statistics(*core_->Stat);
    statistics.show();
    TSettingsDialog& d = Open();
    d.show();
    // Every page is visited in English first, so the switch has to re-caption pages that were
    // already shown and not just the current one.
    for (int p = 0; p < OptPageCount; ++p)
        d.ShowPage(TOptPage(p));
    ASSERT_EQ(d.findChild<QAbstractButton*>(QStringLiteral("znB_Close"))->text(), QStringLiteral("Close"));
    const QString databaseEnglish = database.windowTitle();

    // Russian, chosen in the dialog: every open window follows at once.
    d.LanguageList()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself to act as one.
    Q_EMIT d.LanguageList()->activated(1);
    ASSERT_EQ(LangState::CurrentLanguage(), 1);
    EXPECT_EQ(d.findChild<QAbstractButton*>(QStringLiteral("znB_Close"))->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(d.Pages()->tabText(0), QStringLiteral("Общие"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sorvane-VX - Настройки"));
    EXPECT_EQ(d.Panel()->SourceButton()->text(), QStringLiteral("Источник"));
    EXPECT_NE(database.windowTitle(), databaseEnglish);

    // The dialogs made for each use, made now; then every text shown must come from the language file.
    TPasswordDialog password;
    // The expected password is "x", so the "y" typed below is a wrong try.
    TPasswordTries tries(QStringLiteral("x"));
    password.Open(Tfrm_SvMain::AppTitle(), Dict().Translate(QStringLiteral("Exit")), tries, PasswordTextsNow());
    password.ed_Psw->setText(QStringLiteral("y"));
    password.BtB_Close->click(); // the wrong-password line is shown too
    TDateWindow date;
    TTimeWindow time;
    TSelDirWindow folder;
    TNoiseTestWindow noise(*core_->VX, 1);
    TTuneDialog tune(*core_->Tune);
    TShortcutWindow keys; // the keys of every window open now, in Russian
    for (QWidget* w : std::initializer_list<QWidget*>{&password, &date, &time, &folder, &noise, &find, &tune, &keys})
        w->show();
    TWait wait;
    TStopFlag stop{false};
    wait.Start(Tfrm_SvMain::AppTitle(), &stop);
    wait.Status(Dict().Translate(QStringLiteral("Exiting. Wait, please.")));
    // This window was made in English and was still hidden when the language changed, so it is
    // re-captioned here before the texts are collected.
    find.Retranslate();

    // The two checks complete each other: this one sees English left in visible widgets, even if
    // it never went through the dictionary, and the next one reports lookups without a
    // translation, even if the text is not on a widget that was searched.
    const QStringList bad = untranslated(shownTexts());
    EXPECT_TRUE(bad.isEmpty()) << "shown in English:\n  " << bad.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(Dict().Misses().isEmpty())
        << "missing from the language file:\n  " << Dict().Misses().join(QStringLiteral("\n  ")).toStdString();
    wait.Close();

    // And back: English again everywhere.
    d.LanguageList()->setCurrentIndex(0);
    Q_EMIT d.LanguageList()->activated(0);
    EXPECT_EQ(d.findChild<QAbstractButton*>(QStringLiteral("znB_Close"))->text(), QStringLiteral("Close"));
    EXPECT_EQ(d.Pages()->tabText(0), QStringLiteral("Config"));
    // The title must equal the one saved before the switch, so the way back restores it in full.
    EXPECT_EQ(database.windowTitle(), databaseEnglish);
}

TEST_F(SettingsDialog, TuneButtonTunesTheAdjustedChannel)
{
    // Channel 3 uses method 1 with quality 90, channel 2 uses method 0. That gives one channel
    // where tuning applies and one where it does not.
    Cfg.Pack_Meth[3] = 1;
    Cfg.Pack_QF[3] = 90;
    Cfg.Pack_Meth[2] = 0;
    const qint32 otherQuality = Cfg.Pack_QF[2];
    int shown = 0;
    // Takes the place of the modal window. It finds the channel's 90 already loaded, chooses 35
    // and returns true for "accepted".
    core_->Tune->ShowModal = [&] {
        ++shown;
        EXPECT_EQ(core_->Tune->Quality, 90);
        core_->Tune->SetQuality(35);
        return true;
    };
    TSettingsDialog& d = Open();
    d.ShowPage(TOptPage::Storage);
    auto* tune = d.findChild<QPushButton*>(QStringLiteral("znB_Tune"));
    ASSERT_NE(tune, nullptr);
    // Only the picture method has a quality to tune.
    d.Core().SetTuneChannel(2);
    EXPECT_FALSE(tune->isEnabled());
    d.Core().SetTuneChannel(3);
    ASSERT_TRUE(tune->isEnabled());
    EXPECT_FALSE(tune->toolTip().contains(QLatin1String("Not available")));
    tune->click();
    // Without this count the check inside the ShowModal replacement could go unnoticed if the
    // button never called it.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Cfg.Pack_QF[3], 35);
    // The tuned value goes to the chosen channel; channel 2 keeps what it had before the dialog
    // was opened.
    EXPECT_EQ(Cfg.Pack_QF[2], otherQuality);
}

} // namespace

TEST_F(SettingsDialog, HealthPageSetsTheChosenChannelsThresholdsAndTheRoutes)
{
    TSettingsDialog& d = Open();
    auto* page = qobject_cast<THealthPage*>(d.Page(TOptPage::Health));
    ASSERT_NE(page, nullptr);
    // A reference to the core's own settings, so each check below reads the value as it stands
    // after the latest edit.
    THealthSettings& s = core_->Health->Settings;
    auto* dead = page->findChild<TCheckedBox*>(QStringLiteral("InV_HlDeadMin"));
    auto* clip = page->findChild<TCheckedBox*>(QStringLiteral("InV_HlClipPct"));
    ASSERT_TRUE(dead && clip);

    // The channel is chosen first because the threshold boxes write to whichever channel is
    // selected at that moment.
    page->ChannelBox()->setValue(3);
    dead->setValue(30);
    clip->setValue(2.5);
    EXPECT_EQ(s.Channel[3].DeadMin, 30);
    EXPECT_DOUBLE_EQ(s.Channel[3].ClipPct, 2.5);
    EXPECT_EQ(s.Channel[1].DeadMin, 0) << "only the chosen channel";
    // Back on channel 1 the boxes show channel 1's values.
    page->ChannelBox()->setValue(1);
    // 0 is channel 1's stored value. A box still showing 30 would mean it was not filled again
    // after the change of channel.
    EXPECT_EQ(dead->value(), 0);

    dead->setValue(5000);
    ASSERT_EQ(refusals_.size(), 1);
    EXPECT_TRUE(refusals_[0].contains(QLatin1String("-1 .. 1440"))) << refusals_[0].toStdString();
    // 5000 is above the limit of 1440, so channel 1 keeps its 0.
    EXPECT_EQ(s.Channel[1].DeadMin, 0);

    // Only an http(s) address is a webhook.
    for (const auto& [typed, stored] :
         {std::pair{"ftp://example.org/x", ""},
          std::pair{"https://hooks.example.org/sorva", "https://hooks.example.org/sorva"}}) {
        // setText() does not emit editingFinished(), so the signal is sent by hand as if the user
        // had left the box. The refused address comes first, while the setting is still empty, and
        // must leave it empty.
        page->WebhookEdit()->setText(QLatin1String(typed));
        Q_EMIT page->WebhookEdit()->editingFinished();
        EXPECT_EQ(s.WebhookUrl, QLatin1String(stored)) << typed;
    }
    // One refusal for the 5000 above and one for the ftp address; the https address adds none.
    EXPECT_EQ(refusals_.size(), 2);
    // The monitor works with what was typed at once.
    EXPECT_EQ(core_->Health->Monitor().Settings().Channel[3].DeadMin, 30);
}
