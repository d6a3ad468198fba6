// The maintenance windows' cores: their alarms, their workers and the run a killed process left unfinished.

#include "MaintFixture.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"
#include "kernel/TTM.h"
#include "search/CallSources.h"

#include <mutex>

namespace {

using WindowCores = MaintClockTest;

// Runs the backup, revision and statistics objects without a window, on a clock that the tests set
// by hand. Apart from the client mode test, each one puts a ring and day tables on disk, gives the
// object its Rings callback and starts the work through an alarm check, the end of loading or
// Restart(). The work goes on in a worker, so files, journal and results are examined only after a
// wait for its end.
TEST_F(WindowCores, TheNightlyBackupRunsForYesterdayOnlyWhenSwitchedOn)
{
    const QDate today(2026, 12, 15);
    makeRing(1, 100, 50);
    writeTable(dbDir, tableOf(today.addDays(-1)), {{.channel = 1, .startPos = 10, .lenPos = 5}});
    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.Settings.BkUpDir = root + QStringLiteral("BkUp/");
    backup.Settings.tm_AutoBkUp = QTime(0, 10, 0);
    // The alarm time is set before this call. AutoBkUp_On changes later without a second call, so
    // the switch has to be read when the alarm goes off.
    backup.ApplySettings();
    backup.Rings = [this] { return rings; };
    const QString folder = RecordSchema::BackupDayFolder(backup.Settings.BkUpDir, today.addDays(-1));

    setNow(today, QTime(0, 10, 0, 300));
    // Check() answers whether the time has come, even with the switch off. Only the missing folder
    // proves that no backup ran.
    EXPECT_TRUE(backup.Alarm().Check());
    backup.WaitForEnd();
    EXPECT_FALSE(QFileInfo::exists(folder)); // AutoBkUp_On is off

    backup.Settings.AutoBkUp_On = true;
    // 100 ms before the set time is still too early. The clock has been put back here, so that
    // 0:10 can be reached a second time on the same day.
    setNow(today, QTime(0, 9, 59, 900));
    EXPECT_FALSE(backup.Alarm().Check());
    setNow(today, QTime(0, 10, 0, 100));
    EXPECT_TRUE(backup.Alarm().Check());
    EXPECT_TRUE(backup.Alarm().Check()); // a second tick in the same second starts nothing more
    backup.WaitForEnd();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("1.pkc")));
    const QString journal = journalText();
    EXPECT_TRUE(journal.contains(QStringLiteral(" - Start")));
    EXPECT_TRUE(journal.contains(QStringLiteral(" - Stop")));
    // The count covers the whole test: neither the switched-off alarm nor the repeated check may
    // add a start.
    EXPECT_EQ(journal.count(QStringLiteral(" - Start")), 1);
}

TEST_F(WindowCores, ABackupCutByAKillIsRunAgainAtTheNextStart)
{
    const QDate day(2026, 12, 14);
    makeRing(2, 100, 50);
    writeTable(dbDir, tableOf(day), {{.channel = 2, .startPos = 20, .lenPos = 7}});
    const QString bkRoot = root + QStringLiteral("BkUp/");
    // What a killed run leaves behind: the staging folder with a part of the table.
    ASSERT_TRUE(QDir().mkpath(BackupStagingFolder(bkRoot, day)));
    QFile part(BackupStagingFolder(bkRoot, day) + tableOf(day));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("cut");
    part.close();

    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.Settings.BkUpDir = bkRoot;
    backup.Rings = [this] { return rings; };
    // No alarm and no StartBackup() here: the end of loading alone must find the staging folder
    // and run its day, 14 December. Rings therefore has to be set before.
    static_cast<TCfgHandlers&>(backup).CompleteLoad(); // the end of the start-up
    backup.WaitForEnd();
    const QString folder = RecordSchema::BackupDayFolder(bkRoot, day);
    EXPECT_EQ(rowsOf(folder, tableOf(day)).size(), 1u);
    // The row's 7 records of 1024 bytes make 7168 bytes.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("2.pkc")).size(), 7 * 1024);
    EXPECT_TRUE(InterruptedBackups(bkRoot).isEmpty());
}

TEST_F(WindowCores, ClientModeRunsNoBackupAndNoRevision)
{
    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.ClientMode = [] { return true; };
    // The refusal is the return value itself, so there is no worker to wait for.
    EXPECT_FALSE(backup.StartBackup(QStringLiteral("Manual BackUp"), QDate(2026, 12, 14)));
    Tfrm_SvDBRev revision(nullptr, &clock);
    revision.ClientMode = [] { return true; };
    EXPECT_FALSE(revision.StartRevision());
}

TEST_F(WindowCores, TheNightlyRevisionDeletesAtItsTime)
{
    const QDate today(2026, 12, 15);
    makeRing(1, 100, 500);
    writeTable(dbDir, tableOf(today.addDays(-1)), {{.channel = 1, .startPos = 10, .lenPos = 5}});
    writeTable(dbDir, tableOf(today), {{.channel = 1, .startPos = 20, .lenPos = 5}});
    Tfrm_SvDBRev revision(nullptr, &clock);
    revision.Rings = [this] { return rings; };
    QStringList waitTexts;
    QObject::connect(
        &revision, &Tfrm_SvDBRev::WaitText, &revision, [&waitTexts](const QString& t) { waitTexts << t; },
        Qt::DirectConnection);
    setNow(today, QTime(2, 59, 59, 500));
    EXPECT_FALSE(revision.Alarm().Check());
    setNow(today, QTime(3, 0, 0, 200));
    EXPECT_TRUE(revision.Alarm().Check());
    revision.WaitForEnd();
    EXPECT_FALSE(QFileInfo::exists(dbDir + tableOf(today.addDays(-1))));
    EXPECT_TRUE(QFileInfo::exists(dbDir + tableOf(today))); // today's table is never examined
    EXPECT_EQ(revision.LastOutcome().deleted, QStringList{tableOf(today.addDays(-1))});
    EXPECT_TRUE(journalText().contains(QStringLiteral("DB revision - Stop")));
}

// The status line after a revision or a backup says when it ended and what it did.
TEST_F(WindowCores, TheEndOfARevisionOrABackupSaysWhenAndWhatItDid)
{
    const QTime at(3, 0, 5);
    TRevisionOutcome rev;
    EXPECT_EQ(Tfrm_SvDBRev::DoneText(rev, at),
              QStringLiteral("DB revision finished at 03:00:05: 0 day table(s) deleted"));
    rev.deleted = {QStringLiteral("a"), QStringLiteral("b")};
    rev.unreadable = {QStringLiteral("c: damaged")};
    rev.stopped = true;
    EXPECT_EQ(Tfrm_SvDBRev::DoneText(rev, at),
              QStringLiteral("DB revision finished at 03:00:05: 2 day table(s) deleted, 1 kept unreadable, stopped "
                             "before the end"));

    TBackupOutcome done;
    done.status = TBackupOutcome::Status::Done;
    done.rowsKept = 12;
    done.channels = 3;
    done.folder = QStringLiteral("/mnt/bk/2026.12.14/");
    EXPECT_EQ(Tfrm_SvBkUp::DoneText(QStringLiteral("Manual BackUp of 14.12.2026"), done, at),
              QStringLiteral("Manual BackUp of 14.12.2026 - finished at 03:00:05: 12 call(s), 3 sound file(s) in "
                             "/mnt/bk/2026.12.14/"));
    TBackupOutcome none;
    none.status = TBackupOutcome::Status::NoTable;
    EXPECT_EQ(Tfrm_SvBkUp::DoneText(QStringLiteral("B"), none, at),
              QStringLiteral("B - finished at 03:00:05: no table of the day"));
    TBackupOutcome failed;
    failed.message = QStringLiteral("Drive \"/mnt/\" is not ready!");
    EXPECT_EQ(Tfrm_SvBkUp::DoneText(QStringLiteral("B"), failed, at),
              QStringLiteral("B - failed at 03:00:05: Drive \"/mnt/\" is not ready!"));

    // A run tells its end to the status line once, with the same text.
    const QDate today(2026, 12, 15);
    makeRing(1, 100, 500);
    writeTable(dbDir, tableOf(today.addDays(-1)), {{.channel = 1, .startPos = 10, .lenPos = 5}});
    Tfrm_SvDBRev revision(nullptr, &clock);
    revision.Rings = [this] { return rings; };
    QStringList ended;
    QObject::connect(
        &revision, &Tfrm_SvDBRev::RunEnded, &revision, [&ended](const QString& t) { ended << t; },
        Qt::DirectConnection);
    setNow(today, QTime(3, 0, 0, 200));
    EXPECT_TRUE(revision.Alarm().Check());
    revision.WaitForEnd();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0], QStringLiteral("DB revision finished at 03:00:00: 1 day table(s) deleted"));
}

TEST_F(WindowCores, StatisticsInTheBackgroundAndStopOnClose)
{
    const QDate today(2026, 12, 15);
    setNow(today, QTime(12, 0));
    makeRing(3, 1000, 100);
    writeTable(dbDir, tableOf(today),
               {{.channel = 3, .startTime = at(today, 9, 0), .lenTime = minutes(10), .lenPos = 10},
                {.channel = 3, .startTime = at(today, 10, 0), .lenTime = minutes(20), .startPos = 10, .lenPos = 20}});
    Tfrm_SvStat stat(nullptr, &clock);
    EXPECT_EQ(stat.StartDate, today.addDays(-7));
    EXPECT_EQ(stat.StopDate, today);
    stat.Rings = [this] { return rings; };
    bool ready = false;
    QObject::connect(&stat, &Tfrm_SvStat::Ready, &stat, [&ready] { ready = true; });
    stat.Restart();
    while (stat.Computing())
        TM().WaitFor(TWorkerKind::Statistics, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ready);
    EXPECT_EQ(stat.StateText(), QStringLiteral("Statistics is ready"));
    EXPECT_EQ(stat.Result().channels[3].count, 2);
    EXPECT_EQ(stat.Channels(), 4);
    stat.Stop();
}

// A call index that keeps the tables it was told of.
class TToldIndex final : public ICallIndex {
public:
    void Add(const TCallTable&, const TCallRow&) override {}
    void Update(const TCallTable&, const TCallRow&) override {}
    void Remove(const TCallTable&, uint32_t) override {}
    void TableChanged(const TCallTable& table) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        told_.push_back(table);
    }
    TCallResult Query(const TCallQuery&) override { return {}; }
    std::vector<TCallTable> Told()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(told_, {});
    }

private:
    std::mutex mutex_;
    std::vector<TCallTable> told_;
};

// Backup, archive and revision tell the run's call index of each table they changed, by the path the index
// itself lists the table under (so the change is read at once, not at its next look at the stamps); a run that
// changed nothing tells nothing.
TEST_F(WindowCores, BackupArchiveAndRevisionTellTheCallIndexOfTheTablesTheyChanged)
{
    const QDate today(2026, 12, 15), yesterday = today.addDays(-1);
    makeRing(1, 100, 500);
    writeTable(dbDir, tableOf(yesterday), {{.channel = 1, .startPos = 10, .lenPos = 5}});
    writeTable(dbDir, tableOf(today), {{.channel = 1, .startPos = 450, .lenPos = 5}});
    const TCallFolders folders{dbDir, root + QStringLiteral("BkUp/"), root + QStringLiteral("Arc/")};
    TToldIndex index;
    const auto listed = [&folders](TCallSourceKind kind) {
        std::vector<TCallTable> out;
        for (const TCallTable& t : CallSources::List(folders))
            if (t.kind == kind)
                out.push_back(t);
        return out;
    };

    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.Settings.BkUpDir = folders.backup;
    backup.Rings = [this] { return rings; };
    backup.CallIndex.Set(&index);
    ASSERT_TRUE(backup.StartBackup(QStringLiteral("Manual BackUp"), today));
    backup.WaitForEnd();
    ASSERT_EQ(listed(TCallSourceKind::Backup).size(), 1u);
    EXPECT_EQ(index.Told(), listed(TCallSourceKind::Backup));
    ASSERT_TRUE(backup.StartBackup(QStringLiteral("Manual BackUp"), today.addDays(-5)));
    backup.WaitForEnd();
    EXPECT_TRUE(index.Told().empty()) << "a day without a table";

    Tfrm_SvArc archive(nullptr, &clock);
    archive.Settings.ArcDir = folders.archive;
    archive.Rings = [this] { return rings; };
    archive.CallIndex.Set(&index);
    ASSERT_TRUE(archive.OpenArchive());
    ASSERT_TRUE(archive.SendToArchive({{.channel = 1,
                                        .startTime = 46000.5,
                                        .lenTime = 0.001,
                                        .comment = QStringLiteral("kept"),
                                        .startPos = 450,
                                        .lenPos = 5}},
                                      rings));
    archive.WaitForEnd();
    ASSERT_EQ(listed(TCallSourceKind::Archive).size(), 1u);
    EXPECT_EQ(index.Told(), listed(TCallSourceKind::Archive));

    Tfrm_SvDBRev revision(nullptr, &clock);
    revision.Rings = [this] { return rings; };
    revision.CallIndex.Set(&index);
    setNow(today, QTime(12, 0));
    ASSERT_TRUE(revision.StartRevision(true));
    revision.WaitForEnd();
    EXPECT_TRUE(index.Told().empty()) << "a dry run deletes nothing";
    const std::vector<TCallTable> before = listed(TCallSourceKind::Main);
    ASSERT_TRUE(revision.StartRevision());
    revision.WaitForEnd();
    ASSERT_EQ(revision.LastOutcome().deleted, QStringList{tableOf(yesterday)});
    const std::vector<TCallTable> told = index.Told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], before[0]) << "the deleted day, by the path it was listed under";
}

} // namespace
