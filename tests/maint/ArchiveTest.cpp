// The archive: each archived row gets its own sound file and a row in the archive table; a target that cannot
// take the file adds nothing; archived rows play from their own files after the ring and the day table are gone.

#include "MaintFixture.h"
#include "config/Cfg.h"
#include "maint/DayBackup.h"
#include "maint/DbRevision.h"
#include "maint/TArchive.h"
#include "maint/Tfrm_SvArc.h"
#include "kernel/TTM.h"
#include "pack/RecordExport.h"
#include "pack/TWavPack.h"
#include "kernel/RingFile.h"
#include "signal/SyntheticSpeech.h"
#include "support/FullVolume.h"

#include <functional>
#include <future>
#include <mutex>

namespace {

class Archive : public MaintTest {
protected:
    const QDate day{2026, 12, 14};
    const QDateTime moment{QDate(2026, 12, 15), QTime(10, 0, 0)};
    QString arcDir;
    TArchive archive;

    void SetUp() override
    {
        MaintTest::SetUp();
        arcDir = root + QStringLiteral("Arc/");
        archive.SetFolder(arcDir);
    }
    void TearDown() override
    {
        archive.Close();
        MaintTest::TearDown();
    }
    std::vector<TRecordRow> archiveRows() { return rowsOf(arcDir, RecordSchema::ArchiveTableName()); }
    // A call starts at its ring position's second after noon, so calls at other positions are other calls.
    static TArchive::TItem item(int ch, qint64 startPos, qint64 lenPos, const QString& comment = {})
    {
        return {.channel = ch,
                .startTime = 46000.5 + double(startPos) / 86400.0,
                .lenTime = minutes(1),
                .comment = comment,
                .startPos = startPos,
                .lenPos = lenPos};
    }
};

TEST_F(Archive, SoundFileNamesCountDaysFromTheFirstOfJanuaryOfYearOne)
{
    EXPECT_EQ(TArchive::SoundFileName(3, QDateTime(QDate(2003, 12, 31), QTime(12, 0))),
              QStringLiteral("373158043200000.smp"));
    EXPECT_EQ(TArchive::SoundFileName(16, QDateTime(QDate(2003, 12, 31), QTime(0, 0, 1))),
              QStringLiteral("167315801000.smp"));
}

TEST_F(Archive, EachRowGetsItsOwnSoundFileAndARowInOrder)
{
    makeRing(2, 100, 90);
    const std::vector<TArchive::TItem> items = {item(2, 10, 3, QStringLiteral("first")), item(2, 40, 5),
                                                item(2, 60, 0)};
    for (const auto& it : items) {
        const TArchive::TOutcome out = archive.Add(it, rings, moment);
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
    archive.Close();
    const auto rows = archiveRows();
    ASSERT_EQ(rows.size(), 3u);
    TPVXDataSource ds;
    ds.SetDatabaseName(arcDir);
    ds.SetTableName(RecordSchema::ArchiveTableName());
    ds.SetReadOnly(true);
    ds.Open();
    QStringList names;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TArchive::TItem back = TArchive::ItemOf(ds, rows[i].recNo);
        EXPECT_EQ(back.channel, 2);
        EXPECT_EQ(back.startPos, 0);
        EXPECT_EQ(back.lenPos, 0);
        EXPECT_EQ(back.comment, items[i].comment);
        ds.LoadRecord(rows[i].recNo);
        names << ds.StoredFields().FieldByName(QStringLiteral("Smp"))->Value().ToString();
    }
    ds.Close();
    // One millisecond apart: the same moment names three different files.
    EXPECT_EQ(names[0], TArchive::SoundFileName(2, moment));
    EXPECT_EQ(names[1], TArchive::SoundFileName(2, moment.addMSecs(1)));
    QByteArray expected;
    for (int r = 40; r < 45; ++r)
        expected += recordBytes(2, r);
    EXPECT_EQ(readAll(archive.SoundFileOf(names[1])), expected);
    EXPECT_TRUE(QFileInfo::exists(archive.SoundFileOf(names[2])));
    EXPECT_EQ(QFileInfo(archive.SoundFileOf(names[2])).size(), 0);
    EXPECT_TRUE(journalText().contains(QStringLiteral("Send to Archive \"")));
}

TEST_F(Archive, ACallArchivedOnceIsRefusedTheSecondTime)
{
    makeRing(2, 100, 90);
    ASSERT_TRUE(archive.Add(item(2, 10, 3, QStringLiteral("first")), rings, moment).ok);
    // The same call again (another comment, a later moment): refused, saying so, nothing added.
    const TArchive::TOutcome again = archive.Add(item(2, 10, 3, QStringLiteral("again")), rings, moment.addSecs(5));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.alreadyArchived);
    EXPECT_EQ(again.message, QStringLiteral("The call is in the archive already"));
    EXPECT_FALSE(QFileInfo::exists(archive.SoundFileOf(TArchive::SoundFileName(2, moment.addSecs(5)))));
    // The same start on another channel, and another call of the channel, are other calls.
    TArchive::TItem otherChannel = item(2, 10, 3);
    otherChannel.channel = 3;
    makeRing(3, 100, 90);
    EXPECT_TRUE(archive.Add(otherChannel, rings, moment.addSecs(6)).ok);
    EXPECT_TRUE(archive.Add(item(2, 40, 3), rings, moment.addSecs(7)).ok);
    archive.Close();
    EXPECT_EQ(archiveRows().size(), 3u);
    // Reopened, the archive still knows the call.
    archive.SetFolder(arcDir);
    EXPECT_TRUE(archive.Add(item(2, 10, 3), rings, moment.addSecs(8)).alreadyArchived);
}

TEST_F(Archive, TheNewestRowOfARingThatHasNotComeRoundYet)
{
    // Packing has written 29 whole records and 300 bytes of the 30th: the row's sound ends there.
    makeRing(1, 100, 30);
    ASSERT_TRUE(QFile::resize(rings.Of(1).ring, 29 * 1024 + 300));
    const TArchive::TOutcome out = archive.Add(item(1, 20, 10), rings, moment);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    QByteArray expected;
    for (qint64 r = 20; r < 30; ++r)
        expected += recordBytes(1, r);
    EXPECT_EQ(readAll(out.soundFile), expected.left(9 * 1024 + 300));
}

// "Send to archive" that starts no run says why; a run keeps the action disabled from the request until it has
// announced its end.
TEST_F(Archive, ARequestThatStartsNoRunSaysWhyAndARunHoldsTheActionToItsEnd)
{
    Tfrm_SvArc arc;
    arc.Settings.ArcDir = arcDir;
    bool client = true;
    arc.ClientMode = [&] { return client; };
    std::mutex seenMutex;
    std::vector<bool> enabled;
    std::vector<bool> busyAtDone;
    QObject::connect(
        &arc, &Tfrm_SvArc::ActionEnabled, &arc,
        [&](bool on) {
            const std::lock_guard<std::mutex> lock(seenMutex);
            enabled.push_back(on);
        },
        Qt::DirectConnection);
    QObject::connect(
        &arc, &Tfrm_SvArc::ArchiveDone, &arc,
        [&](int, const QString&) {
            const std::lock_guard<std::mutex> lock(seenMutex);
            busyAtDone.push_back(arc.Busy());
        },
        Qt::DirectConnection);
    const QString busyText = QStringLiteral("The archive is still busy with the records sent before.");

    QString why;
    EXPECT_FALSE(arc.SendToArchive({item(1, 0, 1)}, &why));
    EXPECT_EQ(why, QStringLiteral("Not in client mode"));
    client = false;
    EXPECT_FALSE(arc.SendToArchive({}, &why));
    EXPECT_EQ(why, QStringLiteral("No record to archive"));

    // The archive worker is held by another run: refused with the reason, and the action is not left disabled.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(TM().Start(TWorkerKind::Archive, [released] { released.wait(); }));
    why.clear();
    EXPECT_FALSE(arc.SendToArchive({item(1, 0, 1)}, &why));
    EXPECT_EQ(why, busyText);
    EXPECT_FALSE(arc.Busy());
    release.set_value();
    arc.WaitForEnd();
    {
        const std::lock_guard<std::mutex> lock(seenMutex);
        EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
        enabled.clear();
    }

    // A run of its own: busy from the request, disabled once and enabled once, no longer busy when it is done.
    ASSERT_TRUE(arc.SendToArchive({item(1, 0, 1), item(2, 0, 1)}, &why));
    arc.WaitForEnd();
    const std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(busyAtDone, std::vector<bool>{false});
    EXPECT_FALSE(arc.Busy());
}

TEST_F(Archive, ATargetThatCannotTakeTheFileAddsNothing)
{
    makeRing(1, 4096, 4000);
    TFullVolume full(1 << 20);
    ASSERT_TRUE(full.Valid());
    const std::vector<std::pair<const char*, QString>> cases = {
        {"missing drive", QStringLiteral("/no-such-drive-of-sorva/Arc/")},
        {"read-only file system", QStringLiteral("/proc/self/Arc/")},
        {"full disk", full.Path() + QStringLiteral("Arc/")},
    };
    for (const auto& [name, folder] : cases) {
        TArchive target;
        target.SetFolder(folder);
        const bool fill = QString(name) == QLatin1String("full disk");
        if (fill) {
            QString error;
            ASSERT_TRUE(target.Open(&error)) << error.toStdString(); // the table exists, the disk fills up after
            full.Fill();
        }
        const TArchive::TOutcome out = target.Add(item(1, 100, 2000), rings, moment);
        if (fill)
            full.Release();
        EXPECT_FALSE(out.ok) << name;
        EXPECT_FALSE(out.message.isEmpty()) << name;
        if (fill) {
            target.Close();
            EXPECT_EQ(rowsOf(folder, RecordSchema::ArchiveTableName()).size(), 0u) << name;
            EXPECT_EQ(
                QDir(folder).entryList({QStringLiteral("*.smp*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                QStringList())
                << name;
        }
    }
}

// An archive table left by an earlier run (or the recorder's start) is opened as it stands and added to.
TEST_F(Archive, AnArchiveTableThatExistsAlreadyIsAddedTo)
{
    makeRing(1, 100, 50);
    {
        TArchive earlier;
        earlier.SetFolder(arcDir);
        QString error;
        ASSERT_TRUE(earlier.Open(&error)) << error.toStdString();
        ASSERT_TRUE(earlier.Add(item(1, 10, 2), rings, moment).ok);
        earlier.Close();
    }
    QString error;
    ASSERT_TRUE(archive.Open(&error)) << error.toStdString();
    EXPECT_TRUE(archive.DataSource().Active());
    const TArchive::TOutcome out = archive.Add(item(1, 20, 2), rings, moment);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    archive.Close();
    EXPECT_EQ(archiveRows().size(), 2u);
}

// Every way a row fails to reach the archive says why, and leaves neither a sound file nor a row behind.
TEST_F(Archive, EveryFailureSaysWhyAndAddsNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        TArchive::TItem item;
        QString reason; // a part of the message
    };
    const QString ring1 = root + QStringLiteral("rings/1.pkc");
    QString error;
    ASSERT_TRUE(archive.Open(&error)) << error.toStdString();
    const Case cases[] = {
        {"no channel", [] {}, item(0, 10, 2), QStringLiteral("The row has no channel")},
        {"sound overwritten", [] {}, item(1, 5, 2), QStringLiteral("no longer in its channel's ring")},
        {"ring file gone", [&] { QFile::remove(ring1); }, item(1, 160, 2),
         QStringLiteral("Cannot read \"") + ring1 + QStringLiteral("\": ")},
        {"ring shorter than the row", [&] { QFile::resize(ring1, 50 * 1024); }, item(1, 160, 2),
         QStringLiteral("Cannot read \"") + ring1 + QLatin1Char('"')},
        {"ring is a folder",
         [&] {
             QFile::remove(ring1);
             QDir().mkpath(ring1);
         },
         item(1, 160, 2), QStringLiteral("Cannot read \"") + ring1 + QLatin1Char('"')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ring1).removeRecursively();
        makeRing(1, 100, 200); // below 100 overwritten
        c.arrange();
        const TArchive::TOutcome out = archive.Add(c.item, rings, moment);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.message.contains(c.reason)) << out.message.toStdString();
        archive.Close();
        EXPECT_EQ(archiveRows().size(), 0u);
        EXPECT_EQ(QDir(arcDir).entryList({QStringLiteral("*.smp*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// A real recording packed into a ring, archived and backed up, then the ring overwritten and the day table
// revised away: the archived row still unpacks from its own file, the backed-up row from its day's sound file.
TEST_F(Archive, ArchivedAndBackedUpRowsPlayAfterTheRingWrappedAndTheDayWasRevisedAway)
{
    const QByteArray samples = SyntheticSpeech::Make(8000 * 20, 7);
    const QString source = root + QStringLiteral("VAS01.BUF");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(samples);
    }
    makeRing(1, 512, 0);
    TWavPack pack;
    pack.src_CBRec = 1024;
    pack.src_Freq = 8000;
    pack.smp_Freq = 0;
    pack.smp_CBRec = 1024;
    ASSERT_TRUE(pack.Start(source, 0, 0, samples.size(), 0, rings.Of(1).ring, 0, 90, 32, 1, 512, 0));
    do {
        ASSERT_TRUE(pack.LoadNextBlock());
        pack.PackBlock();
        ASSERT_TRUE(pack.Append());
    } while (!pack.IsLastBlock());
    const qint64 lenPos = pack.RecordBytes / 1024;
    ASSERT_GT(lenPos, 0);
    rings.Of(1).packPos = lenPos;
    writeTable(dbDir, tableOf(day),
               {{.channel = 1, .startTime = at(day, 10, 0), .lenTime = 20 / 86400.0, .startPos = 0, .lenPos = lenPos}});

    const TArchive::TOutcome out = archive.Add(item(1, 0, lenPos), rings, moment);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    TBackupJob backup;
    backup.day = day;
    backup.dbDir = dbDir;
    backup.backupRoot = root + QStringLiteral("BkUp/");
    backup.rings = rings;
    const TBackupOutcome saved = BackupDay(backup);
    ASSERT_EQ(saved.status, TBackupOutcome::Status::Done) << saved.message.toStdString();

    // The ring comes round: every record of it is written over.
    const QByteArray other(int(512 * 1024), char(0x55));
    ASSERT_GE(RingWrite(rings.Of(1).ring, other.constData(), 512, 1024, other.size(), 512 * 1024), 0);
    rings.Of(1).packPos = 1024;
    TRevisionJob revise;
    revise.dbDir = dbDir;
    revise.newestDay = day;
    revise.revDeep = 1;
    revise.rings = rings;
    EXPECT_EQ(ReviseDatabase(revise).deleted, QStringList{tableOf(day)});
    EXPECT_FALSE(QFileInfo::exists(dbDir + tableOf(day)));

    EXPECT_FALSE(UnpackToWav(rings.Of(1).ring, 512, 0, root + QStringLiteral("ring.wav")).ok);
    archive.Close();
    // Where export and playback look for the rows' sound in archive mode and in backup mode.
    TExportRow row;
    row.smp = QFileInfo(out.soundFile).fileName();
    const TExportSource sound = ExportSourceOf(row, {.dbMode = TDbMode::Archive, .archiveFolder = arcDir});
    ASSERT_TRUE(sound.ok) << sound.error.toStdString();
    EXPECT_EQ(sound.path, out.soundFile);
    EXPECT_EQ(archive.SoundFileOf(row.smp), out.soundFile);
    EXPECT_TRUE(archive.SoundFileOf(QStringLiteral("../db/") + tableOf(day)).isEmpty());
    const TUnpackResult r =
        UnpackToWav(sound.path, sound.ringRecords, sound.position, root + QStringLiteral("archived.wav"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.samples, samples.size());

    // The backup day too: its row plays from the day's own sound file.
    const auto rows = rowsOf(saved.folder, tableOf(day));
    ASSERT_EQ(rows.size(), 1u);
    TExportRow backupRow;
    backupRow.channel = 1;
    backupRow.startPos = rows[0].startPos;
    backupRow.lenPos = rows[0].lenPos;
    ASSERT_GT(backupRow.lenPos, 8);
    // The backup was made with a ring of 512 records; the ring size setting may have changed since (smaller
    // than the recording, larger, or 0): the day's sound file plays all the same.
    for (const int ringSetting : {512, 8, 4096, 0}) {
        SCOPED_TRACE(ringSetting);
        EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = ringSetting; });
        const TExportSource fromBackup =
            ExportSourceOf(backupRow, {.dbMode = TDbMode::Backup, .tableFolder = saved.folder});
        ASSERT_TRUE(fromBackup.ok) << fromBackup.error.toStdString();
        const TUnpackResult b = UnpackToWav(fromBackup, root + QStringLiteral("backup.wav"));
        ASSERT_TRUE(b.ok) << b.error.toStdString();
        EXPECT_EQ(b.samples, samples.size());
    }
}

} // namespace
