// The recording store as the program wires it: a pack pipeline on the store's parts, the store's reader
// interface, and settings changed on this thread while the packing thread runs (run under ThreadSanitizer too:
// the cycle time, the channel count and the client mode switch are shared without a race).

#include "config/ConfigFixture.h"

#include "config/Cfg.h"
#include "config/Tfrm_SvOpt.h"
#include "db/RecordSchema.h"
#include "db/TField.h"
#include "db/TPVXDataSource.h"
#include "db/TZnEdTbl.h"
#include "pack/Tfrm_SvPack.h"
#include "platform/clock/TClock.h"
#include "recorder/TRecordingStore.h"
#include "kernel/Kernel.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"
#include "kernel/TTM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace {

const QDateTime Afternoon(QDate(2023, 11, 14), QTime(14, 0, 0));
constexpr qint64 RecordBytes = 8000; // one second of 8-bit sound at 8 kHz
constexpr qint64 WaitMs = 120000;

struct TRow {
    int channel = 0;
    qint64 startPos = 0;
    qint64 lenPos = 0;
};

class RecordingStoreTest : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
        EditRunFolders([&](TRunFolders& f) { f.dbDir = home_ + QStringLiteral("db/"); });
        for (int c = 1; c <= MaxChannels; ++c)
            EditRunFolders([&](TRunFolders& f) { f.rings[size_t(c)] = home_ + QStringLiteral("buf/%1.pkc").arg(c); });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords.fill(10240); });
        Cfg.Pack_AF.fill(1); // plain samples (method 0), amplitude as it is
        Cfg.recMinLen.fill(1);
        clock_.SetWallSource([] { return Afternoon.toMSecsSinceEpoch(); });
        pack_ = std::make_unique<Tfrm_SvPack>(store_.PackParts(), nullptr, &clock_);
        store_.SetPacking(pack_.get());
        store_.HandOver().BuildBufferPaths();
        ASSERT_TRUE(pack_->OpenDayTable(Afternoon.date()));
        pack_->LoadState();
    }

    void TearDown() override
    {
        pack_->StopAndWaitPacking();
        store_.SetPacking(nullptr);
        pack_.reset();
        ConfigFixture::TearDown();
    }

    // Record k of the channel: one second of sound at its own place in the channel buffer, starting k * 10 s
    // after the afternoon (a record never shares its start with the channel's last packed one).
    void List(int ch, int k)
    {
        THandOver& h = store_.HandOver();
        const qint64 pos = qint64(k) * RecordBytes;
        QFile f(h.BufPath(ch));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(pos));
        ASSERT_EQ(f.write(QByteArray(qsizetype(RecordBytes), char(0x40 + k % 50))), RecordBytes);
        f.close();
        h.SetRingSize(ch, 9601024);
        ASSERT_TRUE(h.ListRecord(ch, TRecordEntry{pos, RecordBytes, Afternoon.addSecs(10 * k), 1}));
    }

    // The rows of the day table, read through the ledger's own cursor (the thread is stopped).
    std::vector<TRow> Rows()
    {
        std::vector<TRow> rows;
        TZnEdTbl& t = store_.Ledger().Table();
        DataLock lock(t.DataSource()->Mutex());
        const auto whole = [&t](const char* name) {
            int64_t n = 0;
            t.RowFields().FieldByName(QLatin1String(name))->Value().ToInt64(n);
            return n;
        };
        for (int pos = 0; pos < t.OrderCount(); ++pos) {
            t.ReadRow(pos);
            rows.push_back({int(whole("Chanel")), whole("StartPos"), whole("LenPos")});
        }
        return rows;
    }

    // Dispatches events until nothing waits in the hand-over; whether that happened within the wait.
    bool DrainHandOver()
    {
        QElapsedTimer timer;
        timer.start();
        while (store_.WaitingRecords() > 0 && timer.elapsed() < WaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return store_.WaitingRecords() == 0;
    }

    TClock clock_;
    TRecordingStore store_;
    std::unique_ptr<Tfrm_SvPack> pack_;
};

TEST_F(RecordingStoreTest, ReadersSeeWhatThePipelineWroteDown)
{
    const IRecordingReader& reader = store_;
    EXPECT_EQ(reader.RecordingDay(), Afternoon.date());
    EXPECT_EQ(reader.RunModeKind(), TRunModeKind::Local);
    List(1, 1);
    List(1, 2);
    EXPECT_EQ(reader.WaitingRecords(), 2);
    EXPECT_EQ(pack_->PackWaiting(WaitMs), 0);

    // Each record of 8000 bytes fills 8 blocks of 1024 bytes of the ring after its header; the ring goes on
    // where the rows end, and the last packed start is the second record's.
    const std::vector<TRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].startPos, rows[0].startPos + rows[0].lenPos);
    EXPECT_EQ(reader.RingWritePos(1), rows[1].startPos + rows[1].lenPos);
    EXPECT_DOUBLE_EQ(reader.LastPacked(1), ToOleDate(Afternoon.addSecs(20)));
    EXPECT_EQ(reader.RingWritePos(2), 0);
    EXPECT_EQ(reader.WaitingRecords(), 0);

    // In client mode a listed record is taken without a row and the ring stays where it was.
    store_.RunMode() = true;
    EXPECT_EQ(reader.RunModeKind(), TRunModeKind::Client);
    List(1, 3);
    EXPECT_EQ(pack_->PackWaiting(WaitMs), 0);
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(reader.RingWritePos(1), rows[1].startPos + rows[1].lenPos);
}

TEST_F(RecordingStoreTest, ARestoredDayTableBringsItsPackStateBack)
{
    const QString table = RecordSchema::DayTableName(Afternoon.date());
    {
        TZnIniFile dayState(pack_->DayStateFileName(), TZnIniFile::Kind::Generated);
        ASSERT_TRUE(dayState.WriteSections(
            {{QStringLiteral("lastPack"),
              {{QStringLiteral("Chnl1"), TZnIniFile::DateTimeText(ToOleDate(Afternoon.addSecs(-3600)))}}},
             {QStringLiteral("packPos"), {{QStringLiteral("Chnl1"), QStringLiteral("77")}}}}));
    }

    EXPECT_TRUE(store_.RestoreDayState(table, RunFolders()->dbDir));
    EXPECT_EQ(store_.RingWritePos(1), 77);
    EXPECT_EQ(Tfrm_SvPack::ReadStateFile(Tfrm_SvPack::StateFileName()).packPos[1], 77);

    // Without a copy beside the table the state stays as it is.
    ASSERT_TRUE(QFile::remove(pack_->DayStateFileName()));
    EXPECT_TRUE(store_.RestoreDayState(table, RunFolders()->dbDir));
    EXPECT_EQ(store_.RingWritePos(1), 77);
}

TEST_F(RecordingStoreTest, SettingsChangedWhileThePackThreadRunsLoseNoRecord)
{
    // As the settings dialog changes them: the cycle time on the pack form, the channel count through the
    // settings core (a new folder snapshot each time), the client mode switch on the store's run mode (the
    // database window's "ClientMode") with the folders it takes over.
    // Each change is followed by two texts of the thread (the time at each pass, "Packing ..." at each record),
    // so the thread reads what was changed while it sleeps or packs, not all at once at the end. The texts are
    // counted on the thread itself: a queued receiver would order this thread's writes before the thread's
    // reads through the event queue's lock and hide a missing lock from the sanitizer.
    Tfrm_SvOpt opt;
    QObject receiver;
    std::atomic<int> texts{0};
    QObject::connect(
        pack_.get(), &Tfrm_SvPack::StatusText, &receiver, [&texts] { ++texts; }, Qt::DirectConnection);
    const auto threadWentOn = [&texts] {
        const int seen = texts;
        QElapsedTimer timer;
        timer.start();
        while (texts < seen + 2 && timer.elapsed() < WaitMs)
            QThread::msleep(1);
        return texts >= seen + 2;
    };
    pack_->CycleTime = 10;
    pack_->SwitchPackingOn();
    ASSERT_TRUE(pack_->PackingRunning());
    constexpr int PerChannel = 30;
    for (int k = 1; k <= PerChannel; ++k) {
        List(1, k);
        List(2, k);
        pack_->CycleTime = 10 + k % 4 * 5;
        EXPECT_TRUE(opt.SetChannelCount(k % 2 ? 1 : 2));
        // Client mode publishes the server's folders as one snapshot and gives the own ones back on leaving;
        // here for the channels the thread does not pack, so that the rows of channels 1 and 2 can be checked.
        const bool client = k % 7 == 0;
        if (client)
            store_.RunMode() = true;
        EditRunFolders([&](TRunFolders& f) {
            for (int c = 3; c <= MaxChannels; ++c)
                f.rings[size_t(c)] = (client ? home_ + QStringLiteral("server/") : home_ + QStringLiteral("buf/"))
                    + QStringLiteral("%1.pkc").arg(c);
        });
        if (!client)
            store_.RunMode() = false;
        ASSERT_TRUE(threadWentOn()) << "the pack thread stopped at change " << k;
    }
    store_.RunMode() = false;
    ASSERT_TRUE(opt.SetChannelCount(2));
    EXPECT_EQ(RunFolders()->rings[3], home_ + QStringLiteral("buf/3.pkc")) << "the own folders are back";
    // Records listed after the last switch all become rows.
    constexpr int After = 5;
    for (int k = PerChannel + 1; k <= PerChannel + After; ++k) {
        List(1, k);
        List(2, k);
    }
    ASSERT_TRUE(DrainHandOver()) << store_.WaitingRecords() << " records still wait";
    pack_->StopAndWaitPacking();

    // Every record became a row or was dropped in client mode; the rows of each channel lie end to end in its
    // ring, and the ring goes on after the last of them.
    const std::vector<TRow> rows = Rows();
    EXPECT_LE(rows.size(), size_t(2 * (PerChannel + After)));
    EXPECT_GE(rows.size(), size_t(2 * After));
    std::map<int, qint64> next;
    for (const TRow& r : rows) {
        ASSERT_TRUE(r.channel == 1 || r.channel == 2) << r.channel;
        EXPECT_GT(r.lenPos, 0);
        if (next.count(r.channel)) {
            EXPECT_EQ(r.startPos, next[r.channel]) << "channel " << r.channel;
        }
        next[r.channel] = r.startPos + r.lenPos;
    }
    for (const auto& [ch, end] : next)
        EXPECT_EQ(store_.RingWritePos(ch), end) << "channel " << ch;
}

} // namespace
