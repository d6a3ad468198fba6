// The database window's core without its widget: the hooks other windows fill (disabled with a reason until
// then), the passwords and refusals in front of them, the time-of-day filter, the modes and Find date.

#include "GridTestSupport.h"
#include "DbGrDialogsStub.h"
#include "browser/Tfrm_SvDbGr.h"
#include "config/Cfg.h"
#include "kernel/Journal.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>

class DbGrCoreTest : public GridTest {
protected:
    Tfrm_SvDbGr core;
    TDbGrDialogsStub dialogs{core};

    void SetUp() override
    {
        GridTest::SetUp();
        Cfg.Passwords = TPassBlock();
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; }); // the channels of the fixture's calls
        core.ClientMode = false;
        core.DbMode = TDbMode::Main;
        core.Grid.SetColumns(windowColumns());
        core.Grid.SetTable(&list);
    }
    void TearDown() override
    {
        core.Grid.SetTable(nullptr);
        Cfg.Passwords = TPassBlock();
        EditRunFolders([&](TRunFolders& f) { f.channels = 0; });
        GridTest::TearDown();
    }
};

TEST_F(DbGrCoreTest, HooksCarryTheMarkedRecordsAfterThePassword)
{
    EXPECT_FALSE(core.Unavailable(TDbGrAction::Play).isEmpty());
    EXPECT_FALSE(core.PlaySelected()); // no hook: nothing happens, and the window shows why
    std::vector<uint32_t> played;
    int kindSeen = -1;
    const TDbGrWorkFn playWork(core, TDbGrWork::Play, [&](const TDbGrRequest& r) { played = r.recNos; });
    const TDbGrWorkFn exportWork(core, TDbGrWork::Export, [&](const TDbGrRequest& r) { kindSeen = r.kind; });
    EXPECT_TRUE(core.Unavailable(TDbGrAction::Play).isEmpty());

    // None marked beyond the current row: the current row's record.
    core.Grid.SetCurrentRow(3);
    core.Grid.MarkCurrentOnly();
    ASSERT_TRUE(core.PlaySelected());
    EXPECT_EQ(played, std::vector<uint32_t>{core.Grid.RecNoOfRow(3)});
    core.Grid.ClickRow(5, Qt::ShiftModifier);
    ASSERT_TRUE(core.PlaySelected());
    EXPECT_EQ(played.size(), 3u);

    // A password on the play slot: asked with the action's label, a wrong one changes nothing.
    Cfg.Passwords.SetSlot(pwPlay, QStringLiteral("secret"));
    QString label;
    dialogs.OnPassword = [&](const QString& l, const QString& expected) {
        label = l;
        return expected == QStringLiteral("wrong");
    };
    played.clear();
    EXPECT_FALSE(core.PlaySelected());
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(label, QStringLiteral("Playing"));
    dialogs.OnPassword = [](const QString&, const QString& expected) { return expected == QStringLiteral("secret"); };
    EXPECT_TRUE(core.PlaySelected());
    EXPECT_TRUE(core.ExportSelected(1));
    EXPECT_EQ(kindSeen, 1);
}

// A work provided by a part that goes away (a view closed) takes its action with it: nothing is left to call,
// the action says again what brings it, and the window hears of both changes.
TEST_F(DbGrCoreTest, AWorkGoesWithThePartThatProvidedIt)
{
    int changes = 0;
    QObject::connect(&core, &Tfrm_SvDbGr::ActionsChanged, [&] { ++changes; });
    int played = 0;
    int beforeEnd = 0;
    {
        const TDbGrWorkFn playWork(core, TDbGrWork::Play, [&](const TDbGrRequest&) { ++played; });
        EXPECT_EQ(changes, 1);
        core.Grid.SetCurrentRow(0);
        core.Grid.MarkCurrentOnly();
        EXPECT_TRUE(core.PlaySelected());
        beforeEnd = changes;
    }
    EXPECT_EQ(changes, beforeEnd + 1);
    EXPECT_FALSE(core.Unavailable(TDbGrAction::Play).isEmpty());
    EXPECT_FALSE(core.PlaySelected());
    EXPECT_EQ(played, 1);
}

TEST_F(DbGrCoreTest, DeleteAsksThenChecksSlot12AndIsRefusedInClientMode)
{
    core.Grid.SetCurrentRow(0);
    core.Grid.MarkCurrentOnly();
    int asked = 0;
    dialogs.OnConfirm = [&](const QString&) {
        ++asked;
        return true;
    };
    Cfg.Passwords.SetSlot(pwDeleteRecords, QStringLiteral("del"));
    QString label;
    dialogs.OnPassword = [&](const QString& l, const QString&) {
        label = l;
        return false;
    };
    EXPECT_FALSE(core.DeleteSelected());
    EXPECT_EQ(label, QStringLiteral("Delete record(s)"));
    EXPECT_EQ(core.Grid.RowCount(), 6);

    core.ClientMode = true;
    asked = 0;
    EXPECT_FALSE(core.Unavailable(TDbGrAction::Delete).isEmpty());
    EXPECT_FALSE(core.DeleteSelected());
    EXPECT_EQ(asked, 0); // refused before any question
    core.ClientMode = false;

    dialogs.OnPassword = [](const QString&, const QString& expected) { return expected == QStringLiteral("del"); };
    EXPECT_TRUE(core.DeleteSelected());
    EXPECT_EQ(core.Grid.RowCount(), 5);
}

TEST_F(DbGrCoreTest, TheJournalSaysWhichRecordsWereDeletedAndByWhom)
{
    // Rows 0 and 4 in record order: channel 3 at 06:00 and channel 4 at 02:24 on 1 January 2004.
    core.Grid.SetCurrentRow(0);
    core.Grid.MarkCurrentOnly();
    core.Grid.ClickRow(4, Qt::ControlModifier);
    ASSERT_EQ(core.Grid.MarkCount(), 2);
    dialogs.OnConfirm = [](const QString&) { return true; };
    // Only what this deletion writes (other tests of the run write to the same day's journal).
    QFile f(DayJournalFileName(QDate::currentDate()));
    const qint64 before = f.exists() ? f.size() : 0;
    ASSERT_TRUE(core.DeleteSelected());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(before));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]"))))
        if (line.contains(QStringLiteral("Record deleted: ")))
            lines << line.trimmed();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    const struct {
        const char* channel;
        const char* time;
    } expected[] = {{"channel 3, ", "06:00:00"}, {"channel 4, ", "02:24:00"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(lines[i].contains(QLatin1String(expected[i].channel))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QLatin1String(expected[i].time))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(", by ") + JournalUser())) << lines[i].toStdString();
    }
}

TEST_F(DbGrCoreTest, ArchiveAndStatisticsAreRefusedWhereTheyMeanNothing)
{
    const TDbGrWorkFn archiveWork(core, TDbGrWork::ToArchive, [](const TDbGrRequest&) {});
    int statistics = 0;
    const TDbGrWorkFn statisticsWork(core, TDbGrWork::Statistics, [&](const TDbGrRequest&) { ++statistics; });
    const TDbGrWorkFn backupWork(core, TDbGrWork::Backup, [](const TDbGrRequest&) {});
    EXPECT_TRUE(core.Unavailable(TDbGrAction::ToArchive).isEmpty());
    EXPECT_TRUE(core.ShowStatistics());
    EXPECT_EQ(statistics, 1);
    core.DbMode = TDbMode::Archive;
    EXPECT_EQ(core.Unavailable(TDbGrAction::ToArchive), QStringLiteral("Not in archive mode"));
    EXPECT_EQ(core.Unavailable(TDbGrAction::Statistics), QStringLiteral("Not in archive mode"));
    EXPECT_FALSE(core.ShowStatistics());
    core.DbMode = TDbMode::Main;
    core.ClientMode = true;
    EXPECT_EQ(core.Unavailable(TDbGrAction::ToArchive), QStringLiteral("Not in client mode"));
    EXPECT_EQ(core.Unavailable(TDbGrAction::DoBackup), QStringLiteral("Not in client mode"));
    EXPECT_FALSE(core.DoBackup());
}

// A job on the rows (an export, the unpacking for the external player, a caller-ID lookup) dispatches events while it
// runs: meanwhile the row actions are refused and shown disabled, and they come back however the job ends.
// While an archive run works "Send to archive" is disabled with the reason, and a request made all the same (a
// shortcut) is answered with it instead of being dropped unseen.
TEST_F(DbGrCoreTest, SendToArchiveWaitsForTheRunningArchiveAndSaysSo)
{
    int sent = 0;
    const TDbGrWorkFn archiveWork(core, TDbGrWork::ToArchive, [&](const TDbGrRequest&) { ++sent; });
    bool busy = true;
    core.ArchiveBusy = [&] { return busy; };
    QStringList alerts;
    dialogs.OnAlert = [&](const QString& text) { alerts << text; };
    core.Grid.SetCurrentRow(0);
    core.Grid.MarkCurrentOnly();
    const QString busyText = QStringLiteral("The archive is still busy with the records sent before.");
    EXPECT_EQ(core.Unavailable(TDbGrAction::ToArchive), busyText);
    EXPECT_FALSE(core.SendToArchive());
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(alerts, QStringList{busyText});
    busy = false;
    EXPECT_TRUE(core.Unavailable(TDbGrAction::ToArchive).isEmpty());
    EXPECT_TRUE(core.SendToArchive());
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(DbGrCoreTest, RowActionsWaitWhileAJobRunsAndComeBackWhenItEnds)
{
    const TDbGrAction rowActions[] = {TDbGrAction::Play,       TDbGrAction::ExportWav,  TDbGrAction::ExportMp3,
                                      TDbGrAction::ToArchive,  TDbGrAction::Delete,     TDbGrAction::CallerId,
                                      TDbGrAction::ViewBackup, TDbGrAction::ViewArchive};
    const TDbGrWorkFn playWork(core, TDbGrWork::Play, [](const TDbGrRequest&) {});
    const TDbGrWorkFn archiveWork(core, TDbGrWork::ToArchive, [](const TDbGrRequest&) {});
    const TDbGrWorkFn callerIdWork(core, TDbGrWork::CallerId, [](const TDbGrRequest&) {});
    const TDbGrWorkFn statisticsWork(core, TDbGrWork::Statistics, [](const TDbGrRequest&) {});
    core.SetModeSource(TDbMode::Backup, {[] { return QStringLiteral("/"); }, [](const QDate&) { return nullptr; }});
    core.SetModeSource(TDbMode::Archive, {[] { return QStringLiteral("/"); }, [](const QDate&) { return nullptr; }});
    int actionsChanged = 0;
    QObject::connect(&core, &Tfrm_SvDbGr::ActionsChanged, [&] { ++actionsChanged; });
    std::vector<bool> busySeen;
    QObject::connect(&core.Jobs, &TDbJobState::BusyChanged, [&](bool busy) { busySeen.push_back(busy); });

    // What the actions say from inside the export's work, and whether a second export or a play could start there.
    std::map<TDbGrAction, QString> during;
    bool secondExport = true, play = true;
    int exports = 0;
    bool failExport = false;
    const TDbGrWorkFn exportWork(core, TDbGrWork::Export, [&](const TDbGrRequest&) {
        ++exports;
        for (TDbGrAction a : rowActions)
            during[a] = core.Unavailable(a);
        secondExport = core.ExportSelected(0);
        play = core.PlaySelected();
        if (failExport)
            throw std::runtime_error("disk full");
    });
    core.Grid.SetCurrentRow(0);
    core.Grid.MarkCurrentOnly();
    actionsChanged = 0;
    ASSERT_TRUE(core.ExportSelected(0));
    EXPECT_EQ(exports, 1);
    EXPECT_FALSE(secondExport);
    EXPECT_FALSE(play);
    for (TDbGrAction a : rowActions)
        EXPECT_EQ(during[a], TDbJobState::BusyText()) << int(a);
    EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
    EXPECT_EQ(actionsChanged, 2); // the window disables and enables again
    EXPECT_FALSE(core.Jobs.Busy());
    for (TDbGrAction a : rowActions)
        EXPECT_TRUE(core.Unavailable(a).isEmpty()) << int(a);
    EXPECT_TRUE(core.Unavailable(TDbGrAction::Statistics).isEmpty()); // not a job on the rows

    // A job that fails gives the actions back too.
    failExport = true;
    EXPECT_THROW(core.ExportSelected(1), std::runtime_error);
    EXPECT_FALSE(core.Jobs.Busy());
    EXPECT_TRUE(core.Unavailable(TDbGrAction::CallerId).isEmpty());

    // Jobs that overlap (the lookup's own hold and the export it may start) keep the state busy until the last ends.
    busySeen.clear();
    {
        TDbJob outer(core.Jobs);
        {
            TDbJob inner(core.Jobs);
        }
        EXPECT_TRUE(core.Jobs.Busy());
        EXPECT_FALSE(core.SetDbMode(TDbMode::Backup)); // the rows stay where the job works on them
        EXPECT_EQ(core.DbMode, TDbMode::Main);
    }
    EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
}

// The time filter is a time-of-day check on "StartTime", its bounds included to the second.
TEST(DbGrTimeFilter, TimeOfDayBoundsIncludedAndOverMidnight)
{
    Tfrm_SvDbGr core;
    const double day = 37987.0;
    auto at = [day](int h, int m, int s, int ms = 0) {
        return day + (((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0;
    };
    struct Case {
        QTime from, to;
        double start;
        bool passes;
    } const cases[] = {
        {QTime(22, 0, 0), QTime(23, 59, 59), at(22, 0, 0), true},
        {QTime(22, 0, 0), QTime(23, 59, 59), at(21, 59, 59), false},
        {QTime(22, 0, 0), QTime(23, 59, 59), at(23, 59, 59, 400), true}, // the last second is included
        {QTime(0, 0, 0), QTime(0, 0, 0), at(0, 0, 0), true}, // midnight alone
        {QTime(0, 0, 0), QTime(0, 0, 0), at(0, 0, 1), false},
        {QTime(9, 0, 0), QTime(12, 30, 0), day + 3 + 10.0 / 24, true}, // any day: only the time counts
        {QTime(22, 0, 0), QTime(6, 0, 0), at(23, 0, 0), true}, // over midnight
        {QTime(22, 0, 0), QTime(6, 0, 0), at(5, 0, 0), true},
        {QTime(22, 0, 0), QTime(6, 0, 0), at(12, 0, 0), false},
    };
    for (const Case& c : cases) {
        core.TimeOn = true;
        core.TimeFrom = c.from;
        core.TimeTo = c.to;
        EXPECT_EQ(core.TimeOfDayPasses(c.start), c.passes)
            << qPrintable(c.from.toString()) << "-" << qPrintable(c.to.toString()) << " at " << c.start;
    }
    core.TimeOn = false;
    EXPECT_TRUE(core.TimeOfDayPasses(day + 0.5));
}

// The core's own list on the test's day: sort then filter, filter then sort, marks through both.
TEST_F(DbGrCoreTest, TimeFilterWithSortBothWaysKeepsTheMarks)
{
    core.tbl_Gr.SetDataSource(ds.get());
    core.tbl_Gr.SetActive(true);
    core.Grid.SetTable(&core.tbl_Gr);
    core.tbl_Gr.SetIndexName(QStringLiteral("StartTime"));
    EXPECT_EQ(comments(core.Grid),
              (QStringList{"no answer", "Callback tomorrow", "", "order 17", "Callback at 5", "Call"}));
    core.Grid.ClickRow(3, Qt::NoModifier); // "order 17"
    const uint32_t marked = core.Grid.RecNoOfRow(3);

    // 06:00 and 14:24 are calls of their own: both bounds included.
    core.SetTimeFilter(true, QTime(6, 0), QTime(14, 24));
    EXPECT_EQ(comments(core.Grid), (QStringList{"Callback tomorrow", "", "order 17", "Callback at 5"}));
    EXPECT_EQ(core.Grid.MarkedRecNos(), std::vector<uint32_t>{marked});
    core.tbl_Gr.SetIndexName(QStringLiteral("Comment"));
    EXPECT_EQ(comments(core.Grid), (QStringList{"", "Callback at 5", "Callback tomorrow", "order 17"}));
    EXPECT_EQ(core.Grid.MarkedRecNos(), std::vector<uint32_t>{marked});

    // Over midnight, with the channel filter beside it.
    core.SetTimeFilter(true, QTime(14, 0), QTime(6, 0));
    EXPECT_EQ(comments(core.Grid), (QStringList{"Call", "Callback at 5", "Callback tomorrow", "no answer"}));
    core.SetChannelFilter(2);
    EXPECT_EQ(comments(core.Grid), (QStringList{"Callback at 5"}));
    core.SetChannelFilter(0);
    core.SetTimeFilter(false, QTime(), QTime());
    EXPECT_EQ(core.Grid.RowCount(), 6);
    core.Grid.SetTable(nullptr);
    core.tbl_Gr.SetDataSource(nullptr);
}

// Main mode lists and counts only records of channels in use whose sound the packed ring still holds; backups
// keep every record.
TEST_F(DbGrCoreTest, RecordsWhoseSoundTheRingOverwroteAreNeitherShownNorCounted)
{
    const auto savedRings = RunFolders()->ringRecords;
    EditRunFolders([&](TRunFolders& f) { f.ringRecords.fill(1000); });
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = 100; });
    qint64 channel1Pos = 100; // the fixture's calls start at 0: channel 1's two are exactly one ring behind
    core.RingWritePos = [&](int ch) { return ch == 1 ? channel1Pos : 0; };
    auto appendAt = [&](int channel, int startPos, const char* comment) {
        writer.Append();
        writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(channel));
        writer.SetFieldValue(QStringLiteral("StartPos"), int32_t(startPos));
        writer.SetFieldValue(QStringLiteral("Comment"), QString::fromUtf8(comment));
        writer.Post();
    };
    appendAt(1, 1, "one record short of a ring");
    appendAt(5, 0, "channel not in use");
    core.tbl_Gr.SetDataSource(ds.get());
    core.tbl_Gr.SetActive(true);
    core.Grid.SetTable(&core.tbl_Gr);
    core.RefreshView(false);
    EXPECT_EQ(comments(core.Grid),
              (QStringList{"Callback tomorrow", "", "no answer", "Callback at 5", "one record short of a ring"}));
    EXPECT_EQ(core.AllCount(), 5);

    // The channel filter narrows the list, not the "All:" count.
    core.SetChannelFilter(1);
    EXPECT_EQ(comments(core.Grid), (QStringList{"one record short of a ring"}));
    EXPECT_EQ(core.AllCount(), 5);

    // One more record packed: it drops out at the next refresh; a record packed after the refresh (its start
    // beyond the position read then) is shown as it arrives.
    channel1Pos = 101;
    core.RefreshView(false);
    EXPECT_EQ(core.Grid.RowCount(), 0);
    EXPECT_EQ(core.AllCount(), 4);
    appendAt(1, 101, "packed since");
    EXPECT_EQ(comments(core.Grid), (QStringList{"packed since"}));
    EXPECT_EQ(core.AllCount(), 5);

    // A write position not known keeps every record of the channel.
    core.RingWritePos = [](int) { return qint64(-1); };
    core.RefreshView(false);
    EXPECT_EQ(core.Grid.RowCount(), 4);

    // A backup shows and counts everything.
    core.RingWritePos = [&](int ch) { return ch == 1 ? channel1Pos : 0; };
    core.DbMode = TDbMode::Backup;
    core.SetChannelFilter(0);
    EXPECT_EQ(core.Grid.RowCount(), 9);
    EXPECT_EQ(core.AllCount(), 9);
    EXPECT_TRUE(core.SoundAvailable(core.tbl_Gr, 1));
    core.DbMode = TDbMode::Main;

    core.Grid.SetTable(nullptr);
    core.tbl_Gr.SetDataSource(nullptr);
    EditRunFolders([&](TRunFolders& f) { f.ringRecords = savedRings; });
}

// "View BackUp" (Ctrl+2) and "View Archive" (Ctrl+3) ask the Archive/BackUp password before anything else: a
// wrong or cancelled one neither checks the drive nor changes the mode.
TEST_F(DbGrCoreTest, BackupAndArchiveModesAskTheArchiveBackUpPassword)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/");
    core.SetModeSource(TDbMode::Backup, {[folder] { return folder; }, [](const QDate&) { return nullptr; }});
    core.SetModeSource(TDbMode::Archive, {[folder] { return folder; }, [](const QDate&) { return nullptr; }});
    int checks = 0;
    core.CheckDrive = [&](const QString&, bool, QString*) { return ++checks, true; };
    Cfg.Passwords.SetSlot(pwArchiveBackUp, QStringLiteral("arc"));
    struct Case {
        TDbMode mode;
        const char* label;
    } const cases[] = {{TDbMode::Backup, "BackUp"}, {TDbMode::Archive, "Archive"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString label;
        for (const char* typed : {"", "wrong"}) {
            dialogs.OnPassword = [&](const QString& l, const QString& expected) {
                label = l;
                return expected == QLatin1String(typed);
            };
            checks = 0;
            EXPECT_FALSE(core.ChooseMode(c.mode)) << typed;
            EXPECT_EQ(core.DbMode, TDbMode::Main);
            EXPECT_EQ(checks, 0);
            EXPECT_EQ(label, QLatin1String(c.label));
        }
        dialogs.OnPassword = [](const QString&, const QString& expected) { return expected == QStringLiteral("arc"); };
        EXPECT_TRUE(core.ChooseMode(c.mode));
        EXPECT_EQ(core.DbMode, c.mode);
        EXPECT_EQ(checks, 1);
        label.clear();
        dialogs.OnPassword = [&](const QString& l, const QString&) { return label = l, false; };
        EXPECT_TRUE(core.ChooseMode(TDbMode::Main)); // the main database asks nothing
        EXPECT_TRUE(label.isEmpty());
        EXPECT_EQ(core.DbMode, TDbMode::Main);
    }
}

// A backup drive that is missing: the drive check's message shows in a box, and the mode and the status line stay.
TEST_F(DbGrCoreTest, AMissingBackupDriveIsShownAndChangesNothing)
{
    const QString root = QStringLiteral("/sorva-no-such-drive-%1/").arg(QCoreApplication::applicationPid());
    ASSERT_FALSE(QDir(root).exists());
    core.SetModeSource(TDbMode::Backup,
                       {[root] { return root + QStringLiteral("backup/"); }, [](const QDate&) { return nullptr; }});
    QStringList alerts;
    dialogs.OnAlert = [&](const QString& text) { alerts << text; };
    const QString status = core.StatusText();
    EXPECT_FALSE(core.ChooseMode(TDbMode::Backup));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Drive \"%1\" is not ready!").arg(root)});
    EXPECT_EQ(core.DbMode, TDbMode::Main);
    EXPECT_EQ(core.StatusText(), status);
}

// A hidden window does not filter its day again; shown again, it does at once. The ring positions are read all
// the same, for the other parts that ask whether a record's sound still exists.
TEST_F(DbGrCoreTest, HiddenWindowFiltersAgainOnlyWhenShown)
{
    const auto savedRings = RunFolders()->ringRecords;
    EditRunFolders([&](TRunFolders& f) { f.ringRecords.fill(1000); });
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = 100; });
    qint64 channel1Pos = 100;
    core.RingWritePos = [&](int ch) { return ch == 1 ? channel1Pos : 0; };
    writer.Append();
    writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(1));
    writer.SetFieldValue(QStringLiteral("StartPos"), int32_t(1));
    writer.SetFieldValue(QStringLiteral("Comment"), QStringLiteral("one record short of a ring"));
    writer.Post();
    core.tbl_Gr.SetDataSource(ds.get());
    core.tbl_Gr.SetActive(true);
    core.Grid.SetTable(&core.tbl_Gr);
    core.SetChannelFilter(1);
    EXPECT_EQ(comments(core.Grid), (QStringList{"one record short of a ring"}));
    EXPECT_EQ(core.AllCount(), 5);

    core.SetViewShown(false);
    channel1Pos = 101; // its sound is overwritten now
    core.RefreshView(false);
    core.SetChannelFilter(2);
    EXPECT_EQ(comments(core.Grid), (QStringList{"one record short of a ring"})); // the list as it was
    EXPECT_EQ(core.AllCount(), 5);
    core.tbl_Gr.MoveTo(0);
    EXPECT_FALSE(core.SoundAvailable(core.tbl_Gr, 1)); // answered from the positions of now

    core.SetViewShown(true);
    EXPECT_EQ(core.ViewFilterText(), QStringLiteral("Chanel=2;"));
    EXPECT_EQ(comments(core.Grid), (QStringList{"", "Callback at 5"}));
    EXPECT_EQ(core.AllCount(), 4);
    core.SetViewShown(true); // nothing waits: nothing happens
    EXPECT_EQ(core.AllCount(), 4);

    core.SetChannelFilter(0);
    core.Grid.SetTable(nullptr);
    core.tbl_Gr.SetDataSource(nullptr);
    EditRunFolders([&](TRunFolders& f) { f.ringRecords = savedRings; });
}
