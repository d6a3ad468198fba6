// The pack pipeline end to end: virtual cards play known calls, the recorder lists them, the packing thread packs
// them into the packed rings and lists them as rows of the day table; and what goes wrong on the way (a damaged
// state file or list, a record outside its buffer, a ring file of the wrong size, a full disk, midnight).

#include "capture/ChannelBuffer.h"
#include "capture/TChannelEditor.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "pack/RecordExport.h"
#include "pack/TWavPack.h"
#include "pack/Tfrm_SvPack.h"
#include "db/TableTriple.h"
#include "search/TCallIndexer.h"
#include "signal/RecordingTable.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"
#include "kernel/TTM.h"
#include "support/FullVolume.h"
#include "support/TestSound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A whole second, in the afternoon of the local day: record times are easy to read.
const QDateTime Afternoon(QDate(2023, 11, 14), QTime(14, 0, 0));

struct Row {
    int channel = 0;
    QDateTime start;
    qint64 lenSeconds = 0;
    qint64 startPos = 0;
    qint64 lenPos = 0;
};

class PackPipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path() + QStringLiteral("/");
        qputenv("SORVA_HOME", root_.toUtf8());
        SetJournalFolder(root_ + QStringLiteral("SJ/"));
        TZnIniFile::DropCache();
        Cfg = TCfg();
        SetRunFolders({});
        EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
        EditRunFolders([&](TRunFolders& f) { f.dbDir = root_ + QStringLiteral("db/"); });
        for (int c = 1; c <= MaxChannels; ++c) {
            const auto i = size_t(c);
            EditRunFolders([&](TRunFolders& f) {
                f.rings[i] = root_ + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
            });
            EditRunFolders([&](TRunFolders& f) { f.ringRecords[i] = 10240; });
            Cfg.Pack_Meth[i] = 0;
            Cfg.Pack_QF[i] = 90;
            Cfg.Pack_XF[i] = 32;
            Cfg.Pack_AF[i] = 1;
            Cfg.recMinLen[i] = 4;
        }
        wallMs_ = Afternoon.toMSecsSinceEpoch();
        clock_.SetWallSource([this] { return wallMs_; });
        RecordSchema::Define(ds_.DefFields());
        MakePack();
    }

    void TearDown() override
    {
        vx_.reset();
        pack_.reset();
        ds_.Close();
        SetJournalFolder(QString());
        Cfg = TCfg();
        SetRunFolders({});
    }

    // The pack form as a start makes it: names built, today's table open, the state read.
    void MakePack()
    {
        vx_.reset();
        pack_.reset();
        pack_ = std::make_unique<Tfrm_SvPack>(nullptr, &clock_);
        pack_->SetDataSource(&ds_);
        pack_->HandOver().BuildBufferPaths();
        ASSERT_TRUE(pack_->OpenDayTable(Day()));
        pack_->LoadState();
    }

    QDate Day() const { return QDateTime::fromMSecsSinceEpoch(wallMs_).date(); }

    // The settings window over a switch without capture devices, card slot 0 playing the file as fast as it
    // can (its clock starts at the wall clock's time).
    void Record(const QString& file, int sectionCount = 0)
    {
        ended_ = false;
        auto* vas = new TVAS(nullptr, &clock_, 0);
        vas->OnLineEnded = [this](TVAS*, int, const QString&) { ended_ = true; };
        vx_ = std::make_unique<Tfrm_SvVX>(nullptr, vas);
        vx_->SetHandOver(&pack_->HandOver());
        TVirtualCard vcard;
        vcard.file = file;
        vcard.realTime = false;
        vx_->Settings.DevFile[0] = vcard;
        vx_->Settings.RecState[1] = TRecMode::Automatic;
        vx_->Settings.RecState[2] = TRecMode::Automatic;
        if (sectionCount > 0) // a buffer of one-minute sections
            for (int ch = 1; ch <= 2; ++ch) {
                vx_->Settings.SectSize[size_t(ch)] = 1;
                vx_->Settings.SectCount[size_t(ch)] = sectionCount;
            }
        for (int ch = 3; ch <= MaxChannels; ++ch)
            vx_->Settings.RecState[size_t(ch)] = TRecMode::Off;
        vx_->ApplySettings();
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(120000);
        while (!ended_ && guard.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(ended_) << "the virtual card did not end";
    }

    // Runs the packing thread until nothing waits.
    void PackWithThread()
    {
        pack_->SwitchPackingOn();
        ASSERT_TRUE(pack_->PackingRunning());
        for (int i = 0; i < 600 && pack_->HandOver().WaitingTotal() > 0; ++i)
            PauseWithMessages(50);
        pack_->StopAndWaitPacking();
        EXPECT_EQ(pack_->HandOver().WaitingTotal(), 0);
        EXPECT_FALSE(TM().Running(TWorkerKind::Packing));
    }

    std::vector<Row> Rows(const QDate& day)
    {
        std::vector<Row> rows;
        TPVXDataSource ds;
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(RecordSchema::DayTableName(day));
        ds.SetReadOnly(true);
        if (!QFileInfo::exists(ds.FullPath()))
            return rows;
        ds.Open();
        TPVXTable t;
        t.SetDataSource(&ds);
        t.SetActive(true);
        for (int pos = 0; pos < t.OrderCount(); ++pos) {
            t.ReadRow(pos);
            Row r;
            int64_t n = 0;
            double d = 0;
            t.RowFields().FieldByName(QStringLiteral("Chanel"))->Value().ToInt64(n);
            r.channel = int(n);
            t.RowFields().FieldByName(QStringLiteral("StartTime"))->Value().ToDouble(d);
            r.start = FromOleDate(d);
            t.RowFields().FieldByName(QStringLiteral("LenTime"))->Value().ToDouble(d);
            r.lenSeconds = std::llround(d * 86400.0);
            t.RowFields().FieldByName(QStringLiteral("StartPos"))->Value().ToInt64(n);
            r.startPos = n;
            t.RowFields().FieldByName(QStringLiteral("LenPos"))->Value().ToInt64(n);
            r.lenPos = n;
            rows.push_back(r);
        }
        t.SetActive(false);
        ds.Close();
        return rows;
    }

    // The sound of a row, unpacked from its channel's packed ring.
    QByteArray Unpacked(const Row& r)
    {
        const QString wav = root_ + QStringLiteral("row.wav");
        const TUnpackResult u = UnpackToWav(RunFolders()->rings[size_t(r.channel)],
                                            RunFolders()->ringRecords[size_t(r.channel)], r.startPos * 1024, wav);
        EXPECT_TRUE(u.ok) << u.error.toStdString();
        QFile f(wav);
        return f.open(QIODevice::ReadOnly) ? f.readAll().mid(44) : QByteArray();
    }

    QByteArray BufferBytes(int ch, qint64 offset, qint64 size)
    {
        QFile f(pack_->HandOver().BufPath(ch));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
            return {};
        return f.read(size);
    }

    QString Journal()
    {
        QString text;
        for (const QFileInfo& fi : QDir(root_ + QStringLiteral("SJ/")).entryInfoList(QDir::Files)) {
            QFile f(fi.filePath());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    // Lists a record of silence-free bytes in the channel's buffer by hand (as the recorder would).
    void ListByHand(int ch, qint64 pos, const QByteArray& samples, const QDateTime& start, qint64 lenSeconds)
    {
        QFile f(pack_->HandOver().BufPath(ch));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(pos));
        ASSERT_EQ(f.write(samples), samples.size());
        f.close();
        pack_->HandOver().SetRingSize(ch, 9601024);
        ASSERT_TRUE(pack_->HandOver().ListRecord(ch, TRecordEntry{pos, samples.size(), start, lenSeconds}));
    }

    static QByteArray Speech(qint64 samples, char base)
    {
        QByteArray b(qsizetype(samples), '\0');
        for (qint64 i = 0; i < samples; ++i)
            b[qsizetype(i)] = char(base + char(i % 37));
        return b;
    }

    QTemporaryDir tmp_;
    QString root_;
    qint64 wallMs_ = 0;
    TClock clock_;
    TPVXDataSource ds_;
    std::unique_ptr<Tfrm_SvPack> pack_;
    std::unique_ptr<Tfrm_SvVX> vx_;
    bool ended_ = false;
};

// Left input: 1 s pause, 2 s call, 4 s pause, 1 s call, 3 s pause. Right input: a 4 s call from 3 s on.
const std::vector<SoundPiece> Calls = {{1, 0, 0}, {2, 0.5, 0}, {4, 0, 0.5}, {1, 0.5, 0}, {3, 0, 0}};

TEST_F(PackPipeline, EveryCallBecomesOneRowWithItsSound)
{
    const QString file = root_ + QStringLiteral("calls.wav");
    ASSERT_TRUE(WriteTestSound(file, Calls));
    Record(file);
    PackWithThread();

    // Channel 1 switches on with the block ending at 1.25 s and off 2 s after the call: 4 s, 32000 bytes. Its
    // second call (7.25 s to 10.25 s, 3 s) is shorter than the minimum of 4 s: no row. Channel 2 records from
    // 3.25 s to 9.25 s: 6 s, 48000 bytes. Method 0 stores one header record and the samples, in 1024-byte
    // records of the packed ring.
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 2u);
    const Row* r1 = rows[0].channel == 1 ? &rows[0] : &rows[1];
    const Row* r2 = rows[0].channel == 1 ? &rows[1] : &rows[0];
    EXPECT_EQ(r1->channel, 1);
    EXPECT_EQ(r1->start, Afternoon.addSecs(1));
    EXPECT_EQ(r1->lenSeconds, 4);
    EXPECT_EQ(r1->startPos, 0);
    EXPECT_EQ(r1->lenPos, 1 + 32);
    EXPECT_EQ(r2->channel, 2);
    EXPECT_EQ(r2->start, Afternoon.addSecs(3));
    EXPECT_EQ(r2->lenSeconds, 6);
    EXPECT_EQ(r2->startPos, 0);
    EXPECT_EQ(r2->lenPos, 1 + 47);

    // Method 0 gives back exactly the samples the switch wrote.
    EXPECT_EQ(Unpacked(*r1), BufferBytes(1, 0, 32000));
    EXPECT_EQ(Unpacked(*r2), BufferBytes(2, 0, 48000));

    // The state holds the next positions, in the state file and beside the day table.
    TZnIniFile::DropCache();
    for (const QString& state : {Tfrm_SvPack::StateFileName(), pack_->DayStateFileName()}) {
        TZnIniFile ini(state, TZnIniFile::Kind::Generated);
        EXPECT_EQ(ini.ReadInt64(QStringLiteral("packPos"), QStringLiteral("Chnl1"), -1), 33) << state.toStdString();
        EXPECT_EQ(ini.ReadInt64(QStringLiteral("packPos"), QStringLiteral("Chnl2"), -1), 48) << state.toStdString();
        EXPECT_EQ(FromOleDate(ini.ReadDateTime(QStringLiteral("lastPack"), QStringLiteral("Chnl2"), 0)),
                  Afternoon.addSecs(3));
    }
    const QString journal = Journal();
    for (const char* line : {"Pack.Start", "Pack.InitParams", "Pack.Terminate", "Pack.Stop"})
        EXPECT_TRUE(journal.contains(QLatin1String(line))) << line;

    // A new start goes on at the stored positions.
    wallMs_ += 60000;
    MakePack();
    EXPECT_EQ(pack_->PackPos(1), 33);
    Record(file);
    PackWithThread();
    const std::vector<Row> again = Rows(Day());
    ASSERT_EQ(again.size(), 4u);
    for (const Row& r : again) {
        if (r.start > Afternoon.addSecs(60)) {
            EXPECT_EQ(r.startPos, r.channel == 1 ? 33 : 48) << "channel " << r.channel;
            EXPECT_FALSE(Unpacked(r).isEmpty());
        }
    }
}

// "Beep on the packing end": one beep for every row the packing thread adds.
TEST_F(PackPipeline, EachPackedRowBeepsWhenTheBeepIsOn)
{
    pack_->TicTac = true;
    std::atomic<int> beeps{0};
    QObject::connect(
        pack_.get(), &Tfrm_SvPack::PackingEndBeep, pack_.get(), [&] { ++beeps; }, Qt::DirectConnection);
    const QString file = root_ + QStringLiteral("calls.wav");
    ASSERT_TRUE(WriteTestSound(file, Calls));
    Record(file);
    PackWithThread();
    EXPECT_EQ(beeps, int(Rows(Day()).size()));
    EXPECT_EQ(beeps, 2);
}

TEST_F(PackPipeline, EditingAnActivationLevelPacksWhatWasListedBefore)
{
    // Packing is off while the calls are recorded: their records wait in the lists.
    const QString file = root_ + QStringLiteral("calls.wav");
    ASSERT_TRUE(WriteTestSound(file, Calls));
    Record(file);
    ASSERT_EQ(pack_->HandOver().Waiting(1), 2);
    ASSERT_EQ(pack_->HandOver().Waiting(2), 1);
    ASSERT_TRUE(Rows(Day()).empty());

    // The settings change channel 2's level: the channels restart and the buffers and lists are reset, after
    // what was listed has been packed.
    TChannelEditor editor(*vx_);
    editor.SetChannel(2);
    ASSERT_TRUE(editor.SetActivationLevel(-30));
    EXPECT_EQ(vx_->VAS()->CardOf(2)->GetThreshold(2), -30);

    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 2u) << "both calls long enough are rows (the short one is dropped as always)";
    for (const Row& r : rows) {
        EXPECT_EQ(r.start, Afternoon.addSecs(r.channel == 1 ? 1 : 3)) << "channel " << r.channel;
        EXPECT_FALSE(Unpacked(r).isEmpty()) << "channel " << r.channel;
    }
}

TEST_F(PackPipeline, LossyMethodsGiveBackTheCallsLength)
{
    struct Case {
        int method;
        const char* what;
    } cases[] = {{1, "picture method"}, {2, "MS ADPCM"}, {3, "GSM 6.10"}, {4, "MPEG Layer-3 8 kbit/s"}};
    QDateTime start = Afternoon;
    for (const Case& c : cases) {
        Cfg.Pack_Meth[1] = c.method;
        const QByteArray samples = Speech(40000, 100);
        const qint64 pos = pack_->HandOver().Recorded(1) * 40960;
        ListByHand(1, pos, samples, start, 5);
        start = start.addSecs(10);
        EXPECT_EQ(pack_->PackWaiting(30000), 0) << c.what;
    }
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QByteArray back = Unpacked(rows[i]);
        EXPECT_NEAR(double(back.size()), 40000.0, 1200.0) << cases[i].what;
    }
}

// A kill between the row and the list leaves a record listed whose row exists: a new start must not list the
// call twice. A kill before the row packs the record again at the same ring position.
TEST_F(PackPipeline, ARestartAfterACrashPacksWhatWasListedOnce)
{
    ListByHand(1, 0, Speech(32000, 90), Afternoon, 4);
    ListByHand(1, 32768, Speech(24000, 90), Afternoon.addSecs(10), 5);
    // Packed, but the run "ended" before the records were taken off the list: the list file still holds them.
    const QByteArray list = [&] {
        QFile f(pack_->HandOver().ParPath(1));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    TWavPack packer;
    Tfrm_SvPack::SetUpPacker(packer);
    ASSERT_EQ(pack_->PackNext(1, packer), Tfrm_SvPack::TPackResult::Packed);
    EXPECT_EQ(pack_->PackLatency().Read().count, 1u) << "its latency from its listing to its row";
    {
        QFile f(pack_->HandOver().ParPath(1));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(list);
    }
    // The next start finds both records in the list; the first has its row already.
    MakePack();
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, Afternoon);
    EXPECT_EQ(rows[1].start, Afternoon.addSecs(10));
    EXPECT_EQ(rows[1].startPos, rows[0].lenPos) << "the second record follows the first in the ring";
    EXPECT_EQ(pack_->PackLatency().Read().count, 0u) << "an earlier run's records have no known end";
}

TEST_F(PackPipeline, MidnightMovesAppendsToTheNewDaysTable)
{
    wallMs_ = QDateTime(QDate(2023, 11, 14), QTime(23, 59, 59, 500)).toMSecsSinceEpoch();
    MakePack();
    const QDate oldDay(2023, 11, 14);
    // Packed at 00:00:00.5: the new-day alarm has not come yet, the row goes into the old day's table.
    wallMs_ += 1000;
    ListByHand(1, 0, Speech(40000, 80), QDateTime(oldDay, QTime(23, 59, 50)), 5);
    EXPECT_FALSE(pack_->NewFilesAlarm().Check()) << "00:00:00 is not the alarm second";
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    EXPECT_EQ(Rows(oldDay).size(), 1u);

    // The alarm second 00:00:01 (checked twice in it, as an 800 ms timer can): the new day's table takes the rows.
    wallMs_ += 600;
    EXPECT_TRUE(pack_->NewFilesAlarm().Check());
    wallMs_ += 300;
    EXPECT_TRUE(pack_->NewFilesAlarm().Check());
    EXPECT_EQ(pack_->TableDay(), oldDay.addDays(1));
    ListByHand(1, 40960, Speech(40000, 80), QDateTime(oldDay.addDays(1), QTime(0, 0, 1)), 5);
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    EXPECT_EQ(Rows(oldDay).size(), 1u);
    const std::vector<Row> rows = Rows(oldDay.addDays(1));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].startPos, Rows(oldDay)[0].lenPos) << "the ring goes on across days";
    EXPECT_TRUE(QFileInfo::exists(RunFolders()->dbDir + QStringLiteral("11.15.23.PAR")))
        << "the new day keeps its state copy";
}

TEST_F(PackPipeline, AFullDiskIsReportedAndPackingRetriesLater)
{
    TFullVolume volume(4 << 20);
    ASSERT_TRUE(volume.Valid());
    EditRunFolders([&](TRunFolders& f) { f.dbDir = volume.Path() + QStringLiteral("db/"); });
    EditRunFolders([&](TRunFolders& f) { f.rings[1] = volume.Path() + QStringLiteral("ring/01.pkc"); });
    QDir().mkpath(volume.Path() + QStringLiteral("ring"));
    MakePack();
    ListByHand(1, 0, Speech(30000, 70), Afternoon, 5);
    ASSERT_EQ(pack_->PackWaiting(30000), 0);
    ASSERT_EQ(Rows(Day()).size(), 1u);
    const QByteArray first = Unpacked(Rows(Day())[0]);

    // The disk fills up: the next record cannot be stored; it is reported and stays waiting.
    ListByHand(1, 30720, Speech(60000, 70), Afternoon.addSecs(10), 8);
    volume.Fill();
    TWavPack packer;
    Tfrm_SvPack::SetUpPacker(packer);
    EXPECT_EQ(pack_->PackNext(1, packer), Tfrm_SvPack::TPackResult::Retry);
    EXPECT_TRUE(pack_->InRetryPause());
    EXPECT_EQ(pack_->HandOver().Waiting(1), 1);
    EXPECT_EQ(pack_->PackLatency().Read().count, 1u) << "a record that waits has no latency yet";
    volume.Release();
    EXPECT_TRUE(Journal().contains(QStringLiteral("Error in"))) << Journal().toStdString();

    // What was stored is intact, and once there is room again the record is packed.
    std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Unpacked(rows[0]), first);
    wallMs_ += Tfrm_SvPack::RetryDelayMs;
    EXPECT_FALSE(pack_->InRetryPause());
    EXPECT_EQ(pack_->PackNext(1, packer), Tfrm_SvPack::TPackResult::Packed);
    rows = Rows(Day());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Unpacked(rows[0]), first);
    EXPECT_EQ(Unpacked(rows[1]).size(), 60000);
    EXPECT_EQ(pack_->PackLatency().Read().count, 2u);
}

// The free-space check: a ring of 102400 records (100 MB) whose file holds 60 MB and a 16 MB channel buffer need
// 100 - 60 + 16 + 10 = 66 MB. With 50 MB free the box names the volume's mount point and the 16.0 MB missing; with
// 66 MB, or when the room cannot be read, nothing is said.
TEST_F(PackPipeline, TheFreeSpaceCheckNamesTheVolumeAndWhatIsMissing)
{
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = 102400; });
    QDir().mkpath(root_ + QStringLiteral("buf"));
    QFile ring(RunFolders()->rings[1]);
    ASSERT_TRUE(ring.open(QIODevice::ReadWrite) && ring.resize(60 * 1048576));
    ring.close();
    pack_->HandOver().SetRingSize(1, 16 * 1048576);
    QStringList asked;
    pack_->MountPointOf = [&](const QString& folder) {
        asked << folder;
        return QStringLiteral("/tmp/ring/");
    };
    struct Case {
        double freeMB;
        const char* missing; // nullptr: no warning
    } const cases[] = {{50, "16.0"}, {65.9, "0.1"}, {66, nullptr}, {1000, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeMB);
        pack_->FreeSpaceOf = [&](const QString&) { return c.freeMB; };
        QStringList boxes;
        const auto connection =
            QObject::connect(pack_.get(), &Tfrm_SvPack::SpaceWarning, [&](const QString& caption, const QString& text) {
                EXPECT_EQ(caption, QStringLiteral("Sorvane-VX"));
                boxes << text;
            });
        asked.clear();
        const QStringList texts = pack_->CheckFreeSpace();
        QObject::disconnect(connection);
        if (!c.missing) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        }
        const QString expected = QStringLiteral(" Channel-1\n\nInsufficient space on disk \"/tmp/ring/\" ( %1 MB)!!! \n"
                                                "Change size of buffers or free disk space.")
                                     .arg(QLatin1String(c.missing));
        EXPECT_EQ(texts, QStringList{expected}); // channel 2's small ring fits
        EXPECT_EQ(boxes, QStringList{expected});
        EXPECT_EQ(asked, QStringList{root_ + QStringLiteral("buf")});
        EXPECT_TRUE(Journal().contains(
            QStringLiteral("Insufficient space on disk \"/tmp/ring/\" ( %1 MB)!!!").arg(QLatin1String(c.missing))));
    }
}

TEST_F(PackPipeline, BadInputIsReportedAndLosesNothingStored)
{
    ListByHand(1, 0, Speech(30000, 70), Afternoon, 5);
    ASSERT_EQ(pack_->PackWaiting(30000), 0);

    const qint64 end = Rows(Day())[0].lenPos;
    // A damaged state file: a channel goes on after the rows of the day, never back over their sound.
    for (const char* state :
         {"[packPos]\nChnl1=-77\n[lastPack]\nChnl1=2023/11/14 14:00:00\n", "\x7f\x45\x4c\x46 not an ini file at all",
          "[packPos]\nChnl1=99999999999\n[lastPack]\nChnl1=garbage\n"}) {
        QFile f(Tfrm_SvPack::StateFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(state);
        f.close();
        TZnIniFile::DropCache();
        pack_->LoadState();
        EXPECT_EQ(pack_->PackPos(1), end) << state;
    }

    // A record outside its buffer is reported and dropped; the next one is packed.
    pack_->HandOver().SetRingSize(1, 9601024);
    ASSERT_TRUE(pack_->HandOver().ListRecord(1, TRecordEntry{9000000, 50000, Afternoon.addSecs(20), 6}));
    ListByHand(1, 40960, Speech(20000, 70), Afternoon.addSecs(40), 5);
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    EXPECT_TRUE(Journal().contains(QStringLiteral("lies outside"))) << Journal().toStdString();

    // A packed ring file larger than its ring: reported once, its bytes are kept, packing goes on inside it.
    const QString ring = RunFolders()->rings[2];
    QDir().mkpath(QFileInfo(ring).path());
    {
        QFile f(ring);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(RunFolders()->ringRecords[2] * 1024 + 5000, 'x'));
    }
    ListByHand(2, 0, Speech(20000, 60), Afternoon.addSecs(50), 5);
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    EXPECT_EQ(QFileInfo(ring).size(), RunFolders()->ringRecords[2] * 1024 + 5000);
    EXPECT_TRUE(Journal().contains(QStringLiteral("more than its ring"))) << Journal().toStdString();

    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& r : rows)
        EXPECT_FALSE(Unpacked(r).isEmpty()) << "channel " << r.channel;
    EXPECT_EQ(Unpacked(rows[0]), BufferBytes(1, 0, 30000)) << "the first row's sound was not overwritten";
}

} // namespace

namespace {

// sorvactl export and status read what the pipeline wrote, with the paths of the configuration file.
TEST_F(PackPipeline, ExportAndStatusReadWhatWasPacked)
{
    // status counts the rows of the real today's table.
    wallMs_ = QDateTime::currentMSecsSinceEpoch();
    MakePack();
    ListByHand(1, 0, Speech(30000, 70), Afternoon, 5);
    ListByHand(1, 30720, Speech(20000, 70), Afternoon.addSecs(10), 5);
    TWavPack packer;
    Tfrm_SvPack::SetUpPacker(packer);
    ASSERT_EQ(pack_->PackNext(1, packer), Tfrm_SvPack::TPackResult::Packed);
    {
        QFile f(root_ + QStringLiteral("Sorva_VX.CFQ"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[<Sorvane>\\Cfg]\nnChnl=2\nDB_Dir=" + QFile::encodeName(RunFolders()->dbDir)
                + "\n[Cfg.smpCBPath]\n1=" + QFile::encodeName(RunFolders()->rings[1])
                + "\n2=" + QFile::encodeName(RunFolders()->rings[2]) + "\n[Cfg.smpCBRecs]\n1=10240\n2=10240\n");
    }
    const auto sorvactl = [&](const QStringList& args, QByteArray* out) {
        QProcess p;
        p.start(QStringLiteral(SORVA_BIN_DIR "/sorvactl"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    const QString table = RunFolders()->dbDir + RecordSchema::DayTableName(Day());
    const QString wav = root_ + QStringLiteral("export.wav");
    QByteArray out;
    ASSERT_EQ(sorvactl({QStringLiteral("export"), table, QStringLiteral("0"), wav}, &out), 0) << out.constData();
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().mid(44), BufferBytes(1, 0, 30000)) << "method 0 exports the call exactly";
    EXPECT_EQ(sorvactl({QStringLiteral("export"), table, QStringLiteral("7"), wav}, &out), 1) << "no such record";

    ASSERT_EQ(sorvactl({QStringLiteral("status"), QStringLiteral("--format"), QStringLiteral("json")}, &out), 0)
        << out.constData();
    const QJsonObject status = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(status.value(QStringLiteral("todayRows")).toInt(), 1);
    const QJsonObject ch1 = status.value(QStringLiteral("channels")).toArray().at(0).toObject();
    EXPECT_EQ(ch1.value(QStringLiteral("waiting")).toInt(), 1);
    EXPECT_EQ(ch1.value(QStringLiteral("nextPackPos")).toInt(), 1 + 30);
}

// Calls packed across a midnight reach the call index through the pack thread; an edited comment and number,
// a deleted row, a backed-up day and an archived row are found by their tables' stamps; each call is then found
// by every query field, once.
TEST_F(PackPipeline, PackedCallsAndLaterChangesAreFoundInTheCallIndexOnce)
{
    const QDate oldDay(2023, 11, 14), newDay = oldDay.addDays(1);
    wallMs_ = QDateTime(oldDay, QTime(23, 59, 30)).toMSecsSinceEpoch();
    MakePack();
    const QString backupRoot = root_ + QStringLiteral("BkUp/"), archive = root_ + QStringLiteral("Arc/");
    TCallIndexer index(TCallFolders{RunFolders()->dbDir, backupRoot, archive});
    index.SetCheckInterval(3600 * 1000); // only when asked
    index.Start();
    ASSERT_TRUE(index.WaitIdle(30000));
    pack_->SetCallIndex(&index);

    ListByHand(1, 0, Speech(40000, 80), QDateTime(oldDay, QTime(23, 59, 0)), 5);
    ListByHand(2, 0, Speech(80000, 60), QDateTime(oldDay, QTime(23, 59, 10)), 10);
    ASSERT_EQ(pack_->PackWaiting(30000), 0);
    wallMs_ = QDateTime(newDay, QTime(0, 0, 1)).toMSecsSinceEpoch();
    ASSERT_TRUE(pack_->NewFilesAlarm().Check());
    ListByHand(1, 40960, Speech(160000, 80), QDateTime(newDay, QTime(0, 0, 5)), 20);
    ListByHand(2, 81920, Speech(40000, 60), QDateTime(newDay, QTime(0, 1, 0)), 5);
    ASSERT_EQ(pack_->PackWaiting(30000), 0);
    ASSERT_TRUE(index.WaitIdle(30000));
    TCallQuery all;
    TCallResult found = index.Query(all);
    EXPECT_EQ(found.total, 4) << "straight from the pack thread, before any look at the tables";

    // The comment and number of the first call are edited, the last call is deleted.
    ds_.Close(); // the database window's own opening writes the table now
    const auto change = [&](const QDate& day, const std::function<void(TPVXDataSource&)>& work) {
        TPVXDataSource ds;
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(RecordSchema::DayTableName(day));
        ds.Open();
        work(ds);
        ds.Close();
    };
    change(oldDay, [](TPVXDataSource& ds) {
        TTableFields& f = ds.StoredFields();
        f.AutoWrite = false;
        ds.LoadRecord(0);
        f.FieldByName(QStringLiteral("Comment"))->SetValue(TVariant(QStringLiteral("Driver: needle valve")));
        f.FieldByName(QStringLiteral("TelNo"))->SetValue(TVariant(QStringLiteral("+74951234567")));
        ds.WriteRecord(0, f.Buffer);
    });
    change(newDay, [](TPVXDataSource& ds) { ds.DeleteRecord(1); });
    // The old day is backed up (the table copied into its backup folder) and the new day's first call archived.
    const QString backupFolder = RecordSchema::BackupDayFolder(backupRoot, oldDay);
    ASSERT_TRUE(QDir().mkpath(backupFolder));
    ASSERT_TRUE(TableTriple::Copy(RunFolders()->dbDir, RecordSchema::DayTableName(oldDay), backupFolder,
                                  RecordSchema::DayTableName(oldDay)));
    {
        TRecordingRow arc;
        arc.channel = 1;
        arc.startTime = ToOleDate(QDateTime(newDay, QTime(0, 0, 5)));
        arc.lenTime = 20 / 86400.0;
        arc.comment = QStringLiteral("kept for the inquiry");
        WriteRecordingTable(archive, RecordSchema::ArchiveTableName(), {arc});
    }
    index.CheckNow();
    ASSERT_TRUE(index.WaitIdle(30000));

    const QString oldTable = RunFolders()->dbDir + RecordSchema::DayTableName(oldDay);
    const QString newTable = RunFolders()->dbDir + RecordSchema::DayTableName(newDay);
    const auto names = [](const TCallResult& r) {
        QStringList out;
        for (const TCallHit& h : r.hits)
            out << QStringLiteral("%1#%2").arg(h.table.path).arg(h.row.recNo);
        return out;
    };
    found = index.Query(all);
    EXPECT_EQ(names(found),
              (QStringList{oldTable + QStringLiteral("#0"), oldTable + QStringLiteral("#1"),
                           newTable + QStringLiteral("#0")}))
        << "the backup and archive copies stand behind the main rows, the deleted row is gone";

    using Q = TCallQuery;
    const QString first = oldTable + QStringLiteral("#0"), second = oldTable + QStringLiteral("#1"),
                  third = newTable + QStringLiteral("#0");
    const struct {
        const char* name;
        std::function<void(Q&)> set;
        QStringList expected;
    } cases[] = {
        {"before midnight", [&](Q& q) { q.to = ToOleDate(QDateTime(newDay, QTime(0, 0))); }, {first, second}},
        {"after midnight", [&](Q& q) { q.from = ToOleDate(QDateTime(newDay, QTime(0, 0))); }, {third}},
        {"channel 2", [](Q& q) { q.channels = {2}; }, {second}},
        {"at least 15 s", [](Q& q) { q.minLenSeconds = 15; }, {third}},
        {"at most 5 s", [](Q& q) { q.maxLenSeconds = 5; }, {first}},
        {"the number", [](Q& q) { q.telNo = QStringLiteral("+74951234567"); }, {first}},
        {"a number prefix",
         [](Q& q) {
             q.telNo = QStringLiteral("+7495");
             q.telNoPrefix = true;
         },
         {first}},
        {"a word", [](Q& q) { q.text = QStringLiteral("valve"); }, {first}},
        {"a phrase",
         [](Q& q) {
             q.text = QStringLiteral("driver needle");
             q.textMode = Q::TextMode::Phrase;
         },
         {first}},
        {"lacks a comment", [](Q& q) { q.comment = Q::Presence::Lacks; }, {second, third}},
        {"has a number", [](Q& q) { q.number = Q::Presence::Has; }, {first}},
        {"newest first", [](Q& q) { q.descending = true; }, {third, second, first}},
    };
    for (const auto& c : cases) {
        Q q;
        c.set(q);
        EXPECT_EQ(names(index.Query(q)), c.expected) << c.name;
    }
    pack_->SetCallIndex(nullptr);
}

} // namespace

namespace {

// Faults of one channel, of an overrun buffer and of a crash that must lose or mix up no call.

// Channel 1's packed ring is a folder: only channel 1 waits for its retry, channels 2 and 3 are packed.
TEST_F(PackPipeline, OneChannelsFaultHoldsBackOnlyThatChannel)
{
    EditRunFolders([&](TRunFolders& f) { f.channels = 3; });
    ASSERT_TRUE(QDir().mkpath(RunFolders()->rings[1]));
    MakePack();
    for (int ch = 1; ch <= 3; ++ch)
        ListByHand(ch, 0, Speech(24000, char(60 + ch)), Afternoon.addSecs(ch), 4);
    pack_->SwitchPackingOn();
    ASSERT_TRUE(pack_->PackingRunning());
    QElapsedTimer deadline;
    deadline.start();
    while ((pack_->HandOver().Waiting(2) > 0 || pack_->HandOver().Waiting(3) > 0) && deadline.elapsed() < 60000)
        PauseWithMessages(20);
    pack_->StopAndWaitPacking();
    EXPECT_EQ(pack_->HandOver().Waiting(1), 1) << "the record of the faulty channel stays listed";
    EXPECT_EQ(pack_->HandOver().Waiting(2), 0);
    EXPECT_EQ(pack_->HandOver().Waiting(3), 0);
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows)
        EXPECT_EQ(Unpacked(r), Speech(24000, char(60 + r.channel))) << "channel " << r.channel;
    EXPECT_TRUE(pack_->InRetryPause(1));
    EXPECT_FALSE(pack_->InRetryPause(2));
}

// A listed record is whole while the buffer's writer has not come round the ring to it again.
TEST_F(PackPipeline, ARecordWrittenOverInItsBufferIsDroppedAndNamed)
{
    const qint64 ring = 9601024;
    const struct {
        qint64 writerEnd;
        bool packed;
    } cases[] = {{ring, true}, {ring + 1, false}, {3 * ring, false}};
    size_t rows = 0;
    qsizetype named = 0;
    for (const auto& c : cases) {
        MakePack(); // a new list: its first record again
        const QDateTime start = Afternoon.addSecs(qint64(rows + size_t(named)) * 10);
        ListByHand(1, 0, Speech(24000, 77), start, 4);
        pack_->HandOver().BufferWriting(1, c.writerEnd);
        TWavPack packer;
        Tfrm_SvPack::SetUpPacker(packer);
        EXPECT_EQ(pack_->PackNext(1, packer),
                  c.packed ? Tfrm_SvPack::TPackResult::Packed : Tfrm_SvPack::TPackResult::Dropped)
            << c.writerEnd;
        EXPECT_EQ(pack_->HandOver().Waiting(1), 0);
        rows += c.packed ? 1 : 0;
        named += c.packed ? 0 : 1;
        EXPECT_EQ(Rows(Day()).size(), rows) << c.writerEnd;
        const QString line = QStringLiteral("record 1 of channel 1 (%1, 4 s) was written over")
                                 .arg(start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        EXPECT_EQ(Journal().count(QStringLiteral("was written over")), named) << Journal().toStdString();
        EXPECT_EQ(Journal().contains(line), !c.packed) << line.toStdString();
    }
}

// Packing stalled while a card recorded more than its buffer of two one-minute sections holds: the calls whose
// sound the ring came round to are dropped and named, and every row that is written has its own call's sound
// (the calls' tones last 10, 14, .. 30 s: a row with another call's sound would have another tone length).
TEST_F(PackPipeline, CallsRecordedOverWhilePackingStalledGetNoRow)
{
    std::vector<SoundPiece> calls;
    for (int i = 0; i < 6; ++i)
        calls.push_back({double(10 + 4 * i), 0.5, 0}), calls.push_back({4, 0, 0});
    const QString file = root_ + QStringLiteral("calls.wav");
    ASSERT_TRUE(WriteTestSound(file, calls));
    Record(file, 2);
    ASSERT_EQ(pack_->HandOver().Waiting(1), 6);
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    const std::vector<Row> rows = Rows(Day());
    const qsizetype named = Journal().count(QStringLiteral("was written over"));
    EXPECT_GE(named, 1) << "144 s of sound went through a ring of 120 s";
    EXPECT_EQ(qsizetype(rows.size()) + named, 6) << Journal().toStdString();
    std::vector<double> rest; // each row's length less its tone's
    for (const Row& r : rows) {
        const QByteArray sound = Unpacked(r);
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < sound.size(); ++i)
            if (std::abs(int(quint8(sound[i])) - 128) > 20) {
                first = first < 0 ? i : first;
                last = i;
            }
        ASSERT_GE(first, 0) << "a row without its tone";
        rest.push_back(double(r.lenSeconds) - double(last - first + 1) / 8000.0);
    }
    for (double d : rest)
        EXPECT_NEAR(d, rest.front(), 1.0) << "a row with another call's sound";
}

// The buffer reopened while records wait: the writer goes on after them (same ring), or from the start of the
// file with each record whole until the writer reaches it (another ring size).
TEST_F(PackPipeline, ABufferReopenedWhileRecordsWaitKeepsOrNamesThem)
{
    THandOver& h = pack_->HandOver();
    ListByHand(1, 0, Speech(24000, 77), Afternoon, 4);
    ListByHand(1, 24576, Speech(24000, 78), Afternoon.addSecs(5), 4);
    h.BufferWriting(1, 48576);
    EXPECT_EQ(h.BufferOpened(1, 9601024), 48576) << "same ring: the writer goes on after the waiting records";
    EXPECT_FALSE(h.Overwritten(1, 1));

    EXPECT_EQ(h.BufferOpened(1, 4801024), 0) << "another ring: from the start of the file";
    EXPECT_FALSE(h.Overwritten(1, 1));
    h.BufferWriting(1, 1024);
    EXPECT_TRUE(h.Overwritten(1, 1)) << "the writer has reached the first record's place";
    EXPECT_FALSE(h.Overwritten(1, 2));
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Unpacked(rows[0]), Speech(24000, 78));

    TRecordRing r;
    r.Configure(10240, 4);
    r.StartAt(5000);
    EXPECT_EQ(r.WritePos(), 5120) << "the next multiple of 1024";
    r.StartAt(35000);
    EXPECT_EQ(r.WritePos(), 40960) << "too little ring left: the start of the file";
    EXPECT_EQ(r.FileOffset(), 0);
}

// Killed after the row of a record was flushed and before the state and the list knew it: the next start
// recognises the record by itself, also when rows with later start times are in the table already.
TEST_F(PackPipeline, ARestartDoesNotListARecordTwiceAmongLaterStarts)
{
    TWavPack packer;
    Tfrm_SvPack::SetUpPacker(packer);
    ListByHand(1, 0, Speech(24000, 70), Afternoon.addSecs(600), 4);
    ASSERT_EQ(pack_->PackNext(1, packer), Tfrm_SvPack::TPackResult::Packed);
    // A card played faster than real time lists an earlier start after a later one.
    ListByHand(1, 24576, Speech(24000, 71), Afternoon, 4);
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QByteArray list = read(pack_->HandOver().ParPath(1));
    const QByteArray state = read(Tfrm_SvPack::StateFileName());
    const QByteArray dayState = read(pack_->DayStateFileName());
    ASSERT_EQ(pack_->PackNext(1, packer), Tfrm_SvPack::TPackResult::Packed);
    write(pack_->HandOver().ParPath(1), list);
    write(Tfrm_SvPack::StateFileName(), state);
    write(pack_->DayStateFileName(), dayState);
    TZnIniFile::DropCache();

    MakePack();
    EXPECT_EQ(pack_->HandOver().WaitingTotal(), 0);
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 2u) << "no duplicate row";
    EXPECT_EQ(rows[0].start, Afternoon.addSecs(600));
    EXPECT_EQ(rows[1].start, Afternoon);
    EXPECT_EQ(Unpacked(rows[1]), Speech(24000, 71));
}

// A start that cannot pack what an earlier run listed keeps it listed (and its buffer) until it can.
TEST_F(PackPipeline, AStartThatCannotPackKeepsTheEarlierRecords)
{
    ListByHand(1, 0, Speech(24000, 66), Afternoon, 4);
    ASSERT_TRUE(QDir().mkpath(RunFolders()->rings[1]));
    MakePack();
    EXPECT_EQ(pack_->HandOver().Waiting(1), 1);
    EXPECT_TRUE(QFileInfo::exists(pack_->HandOver().BufPath(1)));
    EXPECT_TRUE(QFileInfo::exists(pack_->HandOver().ParPath(1)));
    EXPECT_TRUE(Journal().contains(QStringLiteral("1 records of an earlier run wait to be packed")))
        << Journal().toStdString();

    ASSERT_TRUE(QDir(RunFolders()->rings[1]).removeRecursively());
    wallMs_ += Tfrm_SvPack::RetryDelayMs;
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    const std::vector<Row> rows = Rows(Day());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Unpacked(rows[0]), Speech(24000, 66));
}

} // namespace

namespace {

// Fast mode: 48 hours of stream time cross two midnights and fill three day tables, whatever the wall clock says.
TEST_F(PackPipeline, TheStreamClockDrivesTheDayTablesInFastMode)
{
    const QDate first = Day();
    clock_.AttachStream(0, QDateTime(first, QTime(23, 0, 0)).toMSecsSinceEpoch());
    const QDateTime starts[] = {QDateTime(first, QTime(23, 59, 50)), QDateTime(first.addDays(1), QTime(0, 10, 0)),
                                QDateTime(first.addDays(1), QTime(23, 59, 58)),
                                QDateTime(first.addDays(2), QTime(1, 0, 0))};
    qint64 pos = 0;
    for (const QDateTime& start : starts) {
        ListByHand(1, pos, Speech(24000, 70), start, 4);
        pos += 24576;
    }
    EXPECT_EQ(pack_->PackWaiting(30000), 0);
    pack_->NewDay(); // the wall clock's alarm: it does not take the rows back to the wall's day
    EXPECT_EQ(pack_->TableDay(), first.addDays(2));
    clock_.DetachStream(0);
    EXPECT_EQ(Rows(first).size(), 1u);
    ASSERT_EQ(Rows(first.addDays(1)).size(), 1u) << "the call that ends after midnight goes to the next day";
    EXPECT_EQ(Rows(first.addDays(1))[0].start, starts[1]);
    EXPECT_EQ(Rows(first.addDays(2)).size(), 2u);
}

} // namespace
