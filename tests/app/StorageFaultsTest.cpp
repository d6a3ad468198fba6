// The recorder as a process while its storage refuses writes: the database folder, one channel's packed ring or
// buffer folder, or every buffer folder read-only, or the volume of the database or of the rings full, for a
// while shorter or longer than the channel buffer holds, with cards in real time and fast. The recorder says so
// in the journal, keeps every row stored before with its sound, gives no row another call's sound, and packs and
// records again once the right or the room is back.
//
// The database and the rings (each channel's in a folder of its own, with its buffer and list) lie on two small
// volumes (tmpfs as root, else ordinary folders; a full volume needs root). Every call's tone lasts 1, 2 or 3 s
// with an amplitude of its own length, so a row's sound tells which kind of call it holds. The case that holds a
// real-time card's packing back for longer than its buffer takes minutes: SORVA_RELIABILITY=heavy runs it.

#include "RecorderProcessFixture.h"
#include "capture/RecordedList.h"
#include "kernel/OleDate.h"
#include "support/FullVolume.h"
#include "support/ReadOnlyPath.h"
#include "support/TestSound.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Channels = 4;
constexpr qint64 DeadlineMs = 90000; // only keeps a hung recorder from blocking the run

double AmplitudeOf(int seconds)
{
    return 0.3 + 0.15 * seconds;
}

enum class TFault {
    RingOfChannel1ReadOnly,
    DatabaseFolderReadOnly,
    BufferFolderOfChannel1ReadOnly,
    EveryBufferFolderReadOnly,
    DatabaseVolumeFull,
    RingVolumeFull,
};

struct TStorageCase {
    const char* name;
    TFault fault;
    bool realTime;
    bool longerThanBuffer; // fast: the file is longer than the buffer; real time: the fault lasts longer
    int sections; // of one minute: the channel buffer
    bool heavy;
};

const TStorageCase StorageCases[] = {
    {"RingOfOneChannelReadOnly", TFault::RingOfChannel1ReadOnly, true, false, 4, false},
    {"DatabaseFolderReadOnly", TFault::DatabaseFolderReadOnly, true, false, 4, false},
    {"BufferFolderOfOneChannelReadOnly", TFault::BufferFolderOfChannel1ReadOnly, true, false, 4, false},
    {"EveryBufferFolderReadOnly", TFault::EveryBufferFolderReadOnly, true, false, 4, false},
    {"DatabaseVolumeFullInRealTime", TFault::DatabaseVolumeFull, true, false, 4, false},
    {"RingVolumeFullInRealTime", TFault::RingVolumeFull, true, false, 4, false},
    {"DatabaseVolumeFullInRealTimeLongerThanTheBuffer", TFault::DatabaseVolumeFull, true, true, 1, true},
    {"DatabaseVolumeFullFastShorterThanTheBuffer", TFault::DatabaseVolumeFull, false, false, 2, false},
    {"DatabaseVolumeFullFastLongerThanTheBuffer", TFault::DatabaseVolumeFull, false, true, 2, false},
};

struct TRow {
    int channel = 0;
    QDateTime start;
    int lenSeconds = 0;
    int recNo = 0;
    QString Name() const
    {
        return QStringLiteral("%1@%2/%3").arg(channel).arg(start.toSecsSinceEpoch()).arg(lenSeconds);
    }
};

class StorageFaults : public TRecorderProcessTest, public ::testing::WithParamInterface<TStorageCase> {
protected:
    void SetUp() override
    {
        TRecorderProcessTest::SetUp();
        const TStorageCase& c = GetParam();
        if (c.heavy && qEnvironmentVariable("SORVA_RELIABILITY") != QLatin1String("heavy"))
            GTEST_SKIP() << "minutes long: SORVA_RELIABILITY=heavy runs it";
        const bool full = c.fault == TFault::DatabaseVolumeFull || c.fault == TFault::RingVolumeFull;
        if (full && ::geteuid() != 0)
            GTEST_SKIP() << "a volume that the recorder finds full needs a tmpfs, and that root";
        dbVolume_ = std::make_unique<TFullVolume>(8 << 20);
        ringVolume_ = std::make_unique<TFullVolume>(48 << 20);
        ASSERT_TRUE(dbVolume_->Valid() && ringVolume_->Valid());
        dbDir_ = dbVolume_->Path() + QStringLiteral("db/");
        ringRoot_ = ringVolume_->Path() + QStringLiteral("rings/");
        for (int ch = 1; ch <= Channels; ++ch)
            ASSERT_TRUE(QDir().mkpath(Folder(ch)));
        ASSERT_TRUE(QDir().mkpath(dbDir_));
    }

    QString Folder(int ch) const { return ringRoot_ + QStringLiteral("ch%1/").arg(ch); }
    QString Ring(int ch) const { return Folder(ch) + QStringLiteral("%1.pkc").arg(ch, 2, 10, QLatin1Char('0')); }
    QString List(int ch) const { return Folder(ch) + QStringLiteral("VAS%1.PAR").arg(ch, 2, 10, QLatin1Char('0')); }

    // Calls of 1, 2 and 3 s on both inputs of both card slots, 2 s apart; a real-time card loops its file.
    void Configure(bool realTime, int cycles, int sections)
    {
        std::vector<SoundPiece> calls;
        for (int i = 0; i < cycles; ++i)
            for (int l : {1, 2, 3})
                calls.push_back({double(l), AmplitudeOf(l), AmplitudeOf(l)}), calls.push_back({2, 0, 0});
        calls_ = cycles * 3;
        const QString sound = tmp_.path() + QStringLiteral("/calls.wav");
        ASSERT_TRUE(WriteTestSound(sound, calls));
        QByteArray cfg = "[<Sorvane>\\Cfg]\nnChnl=" + QByteArray::number(Channels)
            + "\nDB_Dir=" + QFile::encodeName(dbDir_)
            + "\nDBCopy1_On=1\nDBCopy1_T=1\n"
              // Alerts go to the journal only: a headless test has no desktop to tell.
              "[Cfg.Health]\nToDesktop=0\n";
        QByteArray path = "[Cfg.smpCBPath]\n", recs = "[Cfg.smpCBRecs]\n", minLen = "[Cfg.recMinLen]\n",
                   meth = "[Cfg.Pack_Meth]\n", state = "[Cfg.VX.RecState]\n", delay = "[Cfg.VX.Delay]\n",
                   size = "[Cfg.VX.SectSize]\n", count = "[Cfg.VX.SectCount]\n", vx = "[Cfg.VX]\n";
        for (int ch = 1; ch <= Channels; ++ch) {
            const QByteArray n = QByteArray::number(ch) + "=";
            path += n + QFile::encodeName(Ring(ch)) + "\n";
            recs += n + "4096\n"; // 512 s of sound: no row's sound is overwritten in the run
            minLen += n + "1\n";
            meth += n + "0\n";
            state += n + "1\n";
            delay += n + "1\n";
            size += n + "1\n";
            count += n + QByteArray::number(sections) + "\n";
        }
        for (int slot = 0; slot < Channels / 2; ++slot) {
            const QByteArray k = QByteArray::number(slot), rt = realTime ? "1" : "0";
            vx += "DevFile" + k + "=" + QFile::encodeName(sound) + "\nDevFileSpeed" + k + "=" + rt + "\nDevFileLoop" + k
                + "=" + rt + "\n";
        }
        QFile f(home_ + QStringLiteral("Sorva_VX.CFQ"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cfg + path + recs + minLen + meth + state + delay + size + count + vx);
    }

    QStringList Tables() const { return DayTables(dbDir_); }

    std::vector<TRow> Rows()
    {
        std::vector<TRow> rows;
        for (const QString& table : Tables()) {
            for (const QJsonValue& v : ListRows(table)) {
                const QJsonObject o = v.toObject();
                TRow r;
                r.channel = o.value(QStringLiteral("Chanel")).toInt();
                r.start = FromOleDate(o.value(QStringLiteral("StartTime")).toDouble());
                r.lenSeconds = int(std::lround(o.value(QStringLiteral("LenTime")).toDouble() * 86400.0));
                r.recNo = o.value(QStringLiteral("RecNo")).toInt();
                if (r.channel != 0)
                    rows.push_back(r);
            }
        }
        return rows;
    }

    QSet<QString> Names(const std::vector<TRow>& rows) const
    {
        QSet<QString> names;
        for (const TRow& r : rows)
            names.insert(r.Name());
        return names;
    }

    int RowsOf(const std::vector<TRow>& rows, int ch, const QDateTime& after = {}) const
    {
        return int(std::count_if(rows.cbegin(), rows.cend(), [&](const TRow& r) {
            return r.channel == ch && (!after.isValid() || r.start > after);
        }));
    }

    // The records the lists of the channels hold, as their rows will be named.
    QSet<QString> Listed(const QList<int>& channels) const
    {
        QSet<QString> names;
        for (int ch : channels) {
            RecordedList::TListContent content;
            if (!QFile::exists(List(ch)) || !RecordedList::Read(List(ch), content))
                continue;
            for (const RecordedList::TListedRecord& r : content.waiting)
                if (r.entry.size > 0 && r.entry.lenSeconds >= 1)
                    names.insert(TRow{ch, r.entry.startTime, int(r.entry.lenSeconds)}.Name());
        }
        return names;
    }

    // No list holds a record that waits for the packer.
    bool Drained() const
    {
        for (int ch = 1; ch <= Channels; ++ch) {
            RecordedList::TListContent content;
            if (QFile::exists(List(ch)) && (!RecordedList::Read(List(ch), content) || !content.waiting.empty()))
                return false;
        }
        return true;
    }

    // The channel's buffer has come round its ring over the oldest record that waits.
    bool Overrun(int ch) const
    {
        RecordedList::TListContent content;
        if (!RecordedList::Read(List(ch), content) || content.waiting.empty() || content.ringSize <= 0)
            return false;
        const TRecordEntry& oldest = content.waiting.front().entry;
        const TRecordEntry& newest = content.waiting.back().entry;
        return newest.pos + newest.size > oldest.pos + content.ringSize;
    }

    // Polls until done() holds or the deadline passes; false then.
    template <typename Done> static bool WaitFor(Done done, qint64 ms = DeadlineMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // Every row's sound is one call of its own kind: the tone's length is the one of its amplitude, and the row's
    // length less the tone is the channel's off-delay. Returns the rows that are not. With cutAtStop the newest
    // row of each channel only has to export: a card playing in real time was cut off in a call by the stop.
    int Mismatched(const std::vector<TRow>& rows, bool cutAtStop)
    {
        QMap<int, QDateTime> newest;
        for (const TRow& r : rows)
            if (!newest.contains(r.channel) || r.start > newest[r.channel])
                newest[r.channel] = r.start;
        int bad = 0;
        for (const TRow& r : rows) {
            const QString wav = tmp_.path() + QStringLiteral("/row.wav");
            QByteArray err;
            if (Tool_({QStringLiteral("export"), Tables().value(0), QString::number(r.recNo), wav}, nullptr, &err)
                != 0) {
                // A row of the other day's table: found by its own table.
                bool exported = false;
                for (const QString& t : Tables())
                    exported = exported
                        || Tool_({QStringLiteral("export"), t, QString::number(r.recNo), wav}, nullptr, &err) == 0;
                if (!exported) {
                    ++bad;
                    ADD_FAILURE() << r.Name().toStdString() << " does not export: " << err.constData();
                    continue;
                }
            }
            if (cutAtStop && r.start == newest[r.channel])
                continue;
            QFile f(wav);
            const TTone tone = ToneOf8Bit(f.open(QIODevice::ReadOnly) ? f.readAll().mid(44) : QByteArray());
            int kind = 1;
            for (int l : {2, 3})
                if (std::abs(AmplitudeOf(l) - tone.amplitude) < std::abs(AmplitudeOf(kind) - tone.amplitude))
                    kind = l;
            const int rest = r.lenSeconds - kind;
            if (std::abs(tone.seconds - kind) > 0.3 || rest < 0 || rest > 2) {
                ++bad;
                ADD_FAILURE() << r.Name().toStdString() << ": " << tone.seconds << " s of tone at " << tone.amplitude;
            }
        }
        return bad;
    }

    std::unique_ptr<TFullVolume> dbVolume_, ringVolume_;
    QString dbDir_, ringRoot_;
    int calls_ = 0;
};

TEST_P(StorageFaults, AreSaidLoseNothingStoredAndPassWhenTheRoomIsBack)
{
    const TStorageCase& c = GetParam();
    const TFault f = c.fault;
    // What the fault holds back: the packing of some channels (their buffers record on), or the recording.
    const bool captureBlocked = f == TFault::BufferFolderOfChannel1ReadOnly || f == TFault::EveryBufferFolderReadOnly
        || f == TFault::RingVolumeFull;
    const QList<int> affected = f == TFault::RingOfChannel1ReadOnly || f == TFault::BufferFolderOfChannel1ReadOnly
        ? QList<int>{1}
        : QList<int>{1, 2, 3, 4};
    const QByteArray cause = f == TFault::DatabaseVolumeFull || f == TFault::RingVolumeFull
        ? QByteArray("No space left on device")
        : ::geteuid() == 0 ? QByteArray("Read-only file system")
                           : QByteArray("Permission denied");
    std::vector<std::unique_ptr<TReadOnlyPath>> readOnly;
    const auto apply = [&] {
        switch (f) {
        case TFault::RingOfChannel1ReadOnly: readOnly.push_back(std::make_unique<TReadOnlyPath>(Ring(1))); break;
        case TFault::DatabaseFolderReadOnly: readOnly.push_back(std::make_unique<TReadOnlyPath>(dbDir_)); break;
        case TFault::BufferFolderOfChannel1ReadOnly:
            readOnly.push_back(std::make_unique<TReadOnlyPath>(Folder(1)));
            break;
        case TFault::EveryBufferFolderReadOnly:
            for (int ch = 1; ch <= Channels; ++ch)
                readOnly.push_back(std::make_unique<TReadOnlyPath>(Folder(ch)));
            break;
        case TFault::DatabaseVolumeFull: dbVolume_->Fill(); break;
        case TFault::RingVolumeFull: ringVolume_->Fill(); break;
        }
        for (const auto& r : readOnly)
            ASSERT_TRUE(r->Active());
    };
    const auto release = [&] {
        readOnly.clear();
        dbVolume_->Release();
        ringVolume_->Release();
    };

    QSet<QString> stored, listedAtRelease;
    QDateTime released;
    if (c.realTime) {
        ASSERT_NO_FATAL_FAILURE(Configure(true, 1, c.sections));
        QByteArray out;
        ASSERT_TRUE(StartRecorder(&out)) << out.constData();
        // Something is stored on every channel, then the fault comes.
        ASSERT_TRUE(WaitFor([&] {
            const auto rows = Rows();
            return RowsOf(rows, 1) > 0 && RowsOf(rows, 2) > 0 && RowsOf(rows, 3) > 0 && RowsOf(rows, 4) > 0;
        }));
        const QDateTime faulted = QDateTime::currentDateTime();
        stored = Names(Rows());
        const qsizetype before = Journal().count(cause);
        ASSERT_NO_FATAL_FAILURE(apply());
        EXPECT_TRUE(WaitFor([&] { return Journal().count(cause) > before; }))
            << "the fault is not said: " << Journal().right(2000).constData();
        // A channel the fault does not touch goes on packing.
        if (affected.size() < Channels) {
            EXPECT_TRUE(WaitFor([&] { return RowsOf(Rows(), 2, faulted) > 0; })) << "channel 2 waits for channel 1";
        }
        if (!captureBlocked) {
            // The held records wait in the buffer; longer than the buffer: the card's 1-minute ring comes round.
            EXPECT_TRUE(WaitFor([&] { return !Listed(affected).isEmpty(); }));
            if (c.longerThanBuffer) {
                EXPECT_TRUE(WaitFor([&] { return Overrun(1); }, 4 * DeadlineMs));
            }
            listedAtRelease = Listed(affected);
        }
        released = QDateTime::currentDateTime();
        release();
        // Recording and packing go on: every channel gets a row of a call that started after the release.
        EXPECT_TRUE(WaitFor([&] {
            const auto rows = Rows();
            return RowsOf(rows, 1, released) > 0 && RowsOf(rows, 2, released) > 0 && RowsOf(rows, 3, released) > 0
                && RowsOf(rows, 4, released) > 0;
        })) << Journal().right(3000).constData();
        // Everything listed at the release is packed (or named as written over).
        EXPECT_TRUE(WaitFor([&] {
            const QSet<QString> names = Names(Rows());
            for (const QString& n : listedAtRelease)
                if (!names.contains(n) && !c.longerThanBuffer)
                    return false;
            return true;
        }));
    } else {
        // Fast: the database is full from the start; the cards play their files (shorter or longer than the
        // 1-minute buffer) while nothing can be packed, then the room comes back.
        ASSERT_NO_FATAL_FAILURE(Configure(false, c.longerThanBuffer ? 12 : 3, c.sections));
        ASSERT_NO_FATAL_FAILURE(apply());
        QByteArray out;
        ASSERT_TRUE(StartRecorder(&out)) << out.constData();
        EXPECT_TRUE(WaitFor([&] { return Journal().count("end of file") >= Channels / 2; }));
        EXPECT_TRUE(WaitFor([&] { return Journal().contains(cause); }))
            << "the full disk is not said: " << Journal().right(2000).constData();
        release();
        EXPECT_TRUE(WaitFor([&] { return Drained(); })) << Journal().right(3000).constData();
    }
    // The table no longer grows, then the end.
    size_t last = size_t(-1);
    WaitFor([&] {
        const size_t n = Rows().size();
        const bool still = n == last;
        last = n;
        QThread::msleep(400);
        return still;
    });
    ASSERT_EQ(Stop(SIGTERM), 0) << p_->readAllStandardError().right(12000).constData();

    for (const QString& table : Tables())
        EXPECT_EQ(Tool_({QStringLiteral("db"), QStringLiteral("check"), table}), 0) << table.toStdString();
    const std::vector<TRow> rows = Rows();
    const QSet<QString> names = Names(rows);
    for (const QString& n : stored)
        EXPECT_TRUE(names.contains(n)) << "a row stored before the fault is gone: " << n.toStdString();
    EXPECT_EQ(qsizetype(names.size()), qsizetype(rows.size())) << "a row twice";
    const qsizetype named = Journal().count("was written over");
    if (!c.realTime) {
        // Every call is a row or named as written over; a file shorter than the buffer loses none.
        EXPECT_EQ(qsizetype(rows.size()) + named, qsizetype(calls_) * Channels) << Journal().right(3000).constData();
        if (c.longerThanBuffer) {
            EXPECT_GT(named, 0) << "a 60 s buffer held " << calls_ * 4 << " s of calls";
        } else {
            EXPECT_EQ(named, 0);
        }
    } else {
        for (const QString& n : listedAtRelease)
            EXPECT_TRUE(names.contains(n) || c.longerThanBuffer)
                << "listed while held back, then lost: " << n.toStdString();
        if (c.longerThanBuffer) {
            EXPECT_GT(named, 0);
        }
    }
    EXPECT_EQ(Mismatched(rows, c.realTime), 0);
    if (HasFailure()) {
        std::printf("journal:\n%s\nrows:", Journal().replace('\r', '\n').right(6000).constData());
        for (const TRow& r : rows)
            std::printf(" %s", qPrintable(r.Name()));
        std::printf("\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageFaults, ::testing::ValuesIn(StorageCases),
                         [](const ::testing::TestParamInfo<TStorageCase>& info) { return info.param.name; });

} // namespace
