// The day backup: what a backup day folder holds, which rows it drops, and that a failing target leaves no
// backup day that looks complete and the main database as it was.

#include "MaintFixture.h"
#include "maint/DayBackup.h"
#include "support/FullVolume.h"

#include <unistd.h>

namespace {

class Backup : public MaintTest {
protected:
    const QDate day{2026, 12, 14};
    QString bkRoot;

    void SetUp() override
    {
        MaintTest::SetUp();
        bkRoot = root + QStringLiteral("BkUp/");
    }
    TBackupJob job(const QString& backupRoot) const
    {
        TBackupJob j;
        j.day = day;
        j.dbDir = dbDir;
        j.backupRoot = backupRoot;
        j.rings = rings;
        return j;
    }
    QByteArray ringBytes(int ch, qint64 from, qint64 count) const
    {
        QByteArray b;
        for (qint64 i = 0; i < count; ++i)
            b += recordBytes(ch, from + i);
        return b;
    }
};

TEST_F(Backup, OneRecordingBecomesItsOwnSoundFileFromPositionZero)
{
    makeRing(2, 8000, 5012);
    writeTable(dbDir, tableOf(day), {{.channel = 2, .startTime = at(day, 9, 0), .startPos = 5000, .lenPos = 12}});

    const TBackupOutcome out = BackupDay(job(bkRoot));
    ASSERT_EQ(out.status, TBackupOutcome::Status::Done) << out.message.toStdString();
    EXPECT_EQ(out.folder, bkRoot + QStringLiteral("12.14.26/"));
    EXPECT_EQ(readAll(out.folder + QStringLiteral("2.pkc")), ringBytes(2, 5000, 12));
    const auto rows = rowsOf(out.folder, tableOf(day));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].startPos, 0);
    EXPECT_EQ(rows[0].lenPos, 12);
    EXPECT_TRUE(QFileInfo::exists(out.folder + QStringLiteral("Safe/") + tableOf(day)));
    EXPECT_TRUE(InterruptedBackups(bkRoot).isEmpty());
}

TEST_F(Backup, ARingThatHasNotComeRoundYetIsShorterThanItsCapacity)
{
    // Packing has written 29 whole records and 300 bytes of the 30th; the file grows as the ring fills.
    makeRing(1, 100, 30);
    ASSERT_TRUE(QFile::resize(rings.Of(1).ring, 29 * 1024 + 300));
    writeTable(dbDir, tableOf(day), {{.channel = 1, .startPos = 20, .lenPos = 10}});

    const TBackupOutcome out = BackupDay(job(bkRoot));
    ASSERT_EQ(out.status, TBackupOutcome::Status::Done) << out.message.toStdString();
    // Whole records, the part never written as zeros: the file reads as a ring of its own size.
    const QByteArray sound = readAll(out.folder + QStringLiteral("1.pkc"));
    ASSERT_EQ(sound.size(), 10 * 1024);
    EXPECT_EQ(sound.left(9 * 1024 + 300), ringBytes(1, 20, 10).left(9 * 1024 + 300));
    EXPECT_EQ(sound.mid(9 * 1024 + 300), QByteArray(724, '\0'));
}

TEST_F(Backup, RowsWhoseSoundIsGoneAreLeftOutAndTheRestMadeRelative)
{
    // Channel 1: a ring of 100 records packed up to 250, so records below 150 are overwritten. Channel 3 wraps:
    // its rows run over the end of its ring.
    makeRing(1, 100, 250);
    makeRing(3, 50, 70);
    const std::vector<TRow> rows = {
        {.channel = 1, .startPos = 100, .lenPos = 20}, // gone
        {.channel = 3, .startPos = 40, .lenPos = 15},
        {.channel = 1, .startPos = 140, .lenPos = 30}, // gone: starts below 150
        {.channel = 1, .startPos = 170, .lenPos = 10},
        {.channel = 3, .startPos = 55, .lenPos = 15},
        {.channel = 1, .startPos = 200, .lenPos = 50},
    };
    writeTable(dbDir, tableOf(day), rows);
    const QByteArray mainBefore = readAll(dbDir + tableOf(day));

    const TBackupOutcome out = BackupDay(job(bkRoot));
    ASSERT_EQ(out.status, TBackupOutcome::Status::Done) << out.message.toStdString();
    EXPECT_EQ(out.rowsDropped, 2);
    EXPECT_EQ(out.rowsKept, 4);
    const auto kept = rowsOf(out.folder, tableOf(day));
    ASSERT_EQ(kept.size(), 4u);
    const std::vector<std::pair<int, qint64>> expected = {{3, 0}, {1, 0}, {3, 15}, {1, 30}};
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].channel, expected[i].first) << i;
        EXPECT_EQ(kept[i].startPos, expected[i].second) << i;
    }
    EXPECT_EQ(readAll(out.folder + QStringLiteral("1.pkc")), ringBytes(1, 170, 80));
    EXPECT_EQ(readAll(out.folder + QStringLiteral("3.pkc")), ringBytes(3, 40, 30));
    EXPECT_FALSE(QFileInfo::exists(out.folder + QStringLiteral("2.pkc")));
    // The main table still lists every row.
    EXPECT_EQ(readAll(dbDir + tableOf(day)), mainBefore);
    EXPECT_EQ(rowsOf(dbDir, tableOf(day)).size(), rows.size());
}

TEST_F(Backup, RowsOverwrittenWhileTheSoundWasCopiedAreDroppedToo)
{
    makeRing(1, 100, 190);
    writeTable(dbDir, tableOf(day),
               {{.channel = 1, .startPos = 95, .lenPos = 10}, {.channel = 1, .startPos = 150, .lenPos = 40}});
    TBackupJob j = job(bkRoot);
    j.ringsAfterCopy = [this] {
        TRingState later = rings;
        later.Of(1).packPos = 200; // the first row's start fell out of the ring meanwhile
        return later;
    };
    const TBackupOutcome out = BackupDay(j);
    ASSERT_EQ(out.status, TBackupOutcome::Status::Done) << out.message.toStdString();
    const auto kept = rowsOf(out.folder, tableOf(day));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].startPos, 55); // still relative to the sound file's start at 95
    EXPECT_EQ(readAll(out.folder + QStringLiteral("1.pkc")).mid(55 * 1024), ringBytes(1, 150, 40));
}

TEST_F(Backup, ADayWithoutTableWritesNothing)
{
    const TBackupOutcome out = BackupDay(job(bkRoot));
    EXPECT_EQ(out.status, TBackupOutcome::Status::NoTable);
    EXPECT_FALSE(QFileInfo::exists(out.folder));
}

TEST_F(Backup, ARunCutShortIsStartedAgainFromNothingAndReplacesNothingTillComplete)
{
    makeRing(1, 100, 50);
    writeTable(dbDir, tableOf(day), {{.channel = 1, .startPos = 10, .lenPos = 5}});
    // What a killed run leaves: its staging folder with a part of the files.
    const QString staging = BackupStagingFolder(bkRoot, day);
    ASSERT_TRUE(QDir().mkpath(staging));
    QFile junk(staging + QStringLiteral("1.pkc"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("half");
    junk.close();
    EXPECT_EQ(InterruptedBackups(bkRoot), QList<QDate>{day});
    EXPECT_FALSE(QFileInfo::exists(RecordSchema::BackupDayFolder(bkRoot, day)));

    const TBackupOutcome out = BackupDay(job(bkRoot));
    ASSERT_EQ(out.status, TBackupOutcome::Status::Done) << out.message.toStdString();
    EXPECT_EQ(readAll(out.folder + QStringLiteral("1.pkc")), ringBytes(1, 10, 5));
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(InterruptedBackups(bkRoot).isEmpty());

    // A second run replaces the day whole.
    writeTable(dbDir, tableOf(day), {{.channel = 1, .startPos = 20, .lenPos = 5}});
    const TBackupOutcome again = BackupDay(job(bkRoot));
    ASSERT_EQ(again.status, TBackupOutcome::Status::Done);
    EXPECT_EQ(readAll(again.folder + QStringLiteral("1.pkc")), ringBytes(1, 10, 15));
    EXPECT_EQ(rowsOf(again.folder, tableOf(day)).size(), 2u);
}

// A target that cannot take the backup: a clear message, no backup day folder, no staging folder left, the main
// database as it was.
TEST_F(Backup, ATargetThatCannotBeWrittenLeavesNoBackupDayAndTheMainDatabaseAsItWas)
{
    makeRing(1, 4096, 4000);
    writeTable(dbDir, tableOf(day), {{.channel = 1, .startPos = 100, .lenPos = 3000}});
    const QByteArray mainTable = readAll(dbDir + tableOf(day));
    const QByteArray mainMap =
        readAll(dbDir + RecordSchema::DayTableName(day).replace(QStringLiteral(".cds"), QStringLiteral(".dnx")));

    TFullVolume full(2 << 20);
    ASSERT_TRUE(full.Valid());
    QTemporaryDir locked;
    ASSERT_TRUE(QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool rootUser = QFileInfo(locked.path()).isWritable() || ::geteuid() == 0;

    struct Case {
        const char* name;
        QString backupRoot;
        QString expect; // a piece of the message
        bool skip;
    };
    const std::vector<Case> cases = {
        {"missing drive", QStringLiteral("/no-such-drive-of-sorva/BkUp/"), QStringLiteral("is not ready!"), false},
        {"read-only folder", locked.path() + QStringLiteral("/BkUp/"), QStringLiteral("Cannot write"), rootUser},
        {"read-only file system", QStringLiteral("/proc/self/BkUp/"), QString(), false},
        {"full disk", full.Path() + QStringLiteral("BkUp/"), QString(), false},
    };
    for (const Case& c : cases) {
        if (c.skip)
            continue;
        if (QString(c.name) == QLatin1String("full disk"))
            full.Fill();
        const TBackupOutcome out = BackupDay(job(c.backupRoot));
        full.Release();
        EXPECT_EQ(out.status, TBackupOutcome::Status::Failed) << c.name;
        EXPECT_FALSE(out.message.isEmpty()) << c.name;
        if (!c.expect.isEmpty()) {
            EXPECT_TRUE(out.message.contains(c.expect)) << c.name << ": " << out.message.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(RecordSchema::BackupDayFolder(c.backupRoot, day))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(BackupStagingFolder(c.backupRoot, day))) << c.name;
    }
    EXPECT_EQ(readAll(dbDir + tableOf(day)), mainTable);
    EXPECT_EQ(readAll(dbDir + RecordSchema::DayTableName(day).replace(QStringLiteral(".cds"), QStringLiteral(".dnx"))),
              mainMap);
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
