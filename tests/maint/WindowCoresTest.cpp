// The maintenance windows' cores: their alarms, their workers and the run a killed process left unfinished.

#include "MaintFixture.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"
#include "kernel/TTM.h"

namespace {

using WindowCores = MaintClockTest;

TEST_F(WindowCores, TheNightlyBackupRunsForYesterdayOnlyWhenSwitchedOn)
{
    const QDate today(2026, 12, 15);
    makeRing(1, 100, 50);
    writeTable(dbDir, tableOf(today.addDays(-1)), {{.channel = 1, .startPos = 10, .lenPos = 5}});
    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.Settings.BkUpDir = root + QStringLiteral("BkUp/");
    backup.Settings.tm_AutoBkUp = QTime(0, 10, 0);
    backup.ApplySettings();
    backup.Rings = [this] { return rings; };
    const QString folder = RecordSchema::BackupDayFolder(backup.Settings.BkUpDir, today.addDays(-1));

    setNow(today, QTime(0, 10, 0, 300));
    EXPECT_TRUE(backup.Alarm().Check());
    backup.WaitForEnd();
    EXPECT_FALSE(QFileInfo::exists(folder)); // AutoBkUp_On is off

    backup.Settings.AutoBkUp_On = true;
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
    static_cast<TCfgHandlers&>(backup).CompleteLoad(); // the end of the start-up
    backup.WaitForEnd();
    const QString folder = RecordSchema::BackupDayFolder(bkRoot, day);
    EXPECT_EQ(rowsOf(folder, tableOf(day)).size(), 1u);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("2.pkc")).size(), 7 * 1024);
    EXPECT_TRUE(InterruptedBackups(bkRoot).isEmpty());
}

TEST_F(WindowCores, ClientModeRunsNoBackupAndNoRevision)
{
    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.ClientMode = [] { return true; };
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
    QObject::connect(&revision, &Tfrm_SvDBRev::WaitText, &revision,
                     [&waitTexts](const QString& t) { waitTexts << t; }, Qt::DirectConnection);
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

TEST_F(WindowCores, StatisticsInTheBackgroundAndStopOnClose)
{
    const QDate today(2026, 12, 15);
    setNow(today, QTime(12, 0));
    makeRing(3, 1000, 100);
    writeTable(dbDir, tableOf(today), {{.channel = 3, .startTime = at(today, 9, 0), .lenTime = minutes(10), .lenPos = 10},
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

} // namespace
