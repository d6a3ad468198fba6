// The recorder as a process under SIGKILL at random moments while its channels record and pack (some kills fall
// into the recovery of the start before): no listed call is lost, none is listed twice, no row carries another
// call's sound, and the day table passes "sorvactl db check".
//
// Every call of the played files has a tone length of its own kind (2, 4, 6 or 8 s) and an amplitude that goes
// with that length, so a row's sound tells which kind of call it holds: its length must be the row's length less
// the channel's off-delay, and its amplitude the one of that length. Each run plays its calls at a pitch of its
// own, so a row (and a record still listed) tells which run recorded it: two runs whose cards opened a multiple
// of the schedule's 72 s apart name their calls alike (channel, start, length), and only the pitch tells such
// calls from a call listed twice.
//
// The light run (scripts/test) kills 3 times with 4 channels; SORVA_RELIABILITY=heavy kills 20 times with 16
// channels. SORVA_RELIABILITY_SEED repeats the moments of an earlier run (the seed is printed).

#include "RecorderProcessFixture.h"
#include "capture/RecordedList.h"
#include "kernel/OleDate.h"
#include "support/TestSound.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 LongWaitMs = 300000; // only keeps a hung recorder from blocking the run

// The amplitude of a call whose tone lasts `seconds` (2, 4, 6, 8).
double AmplitudeOf(int seconds)
{
    return 0.2 + 0.08 * seconds;
}

// The pitch of the calls of run k (the k-th start, from 0), and the run a pitch belongs to (-1: none).
double PitchOf(int run)
{
    return 400.0 + 60.0 * run;
}
int RunOfPitch(double hz)
{
    const int run = int(std::lround((hz - 400.0) / 60.0));
    return run >= 0 && std::abs(hz - PitchOf(run)) < 15.0 ? run : -1;
}

// A call as a row names it (channel, start, length), with the run whose pitch its sound has.
struct TCall {
    int channel = 0;
    qint64 startMs = 0; // StartTime to the millisecond
    int lenSeconds = 0;
    int run = -1;
    QString Name() const { return QStringLiteral("%1@%2/%3").arg(channel).arg(startMs).arg(lenSeconds); }
    QString Key() const { return Name() + QStringLiteral("#%1").arg(run); }
};

class Reliability : public TRecorderProcessTest {
protected:
    void SetUp() override
    {
        TRecorderProcessTest::SetUp();
        heavy_ = qEnvironmentVariable("SORVA_RELIABILITY") == QLatin1String("heavy");
        channels_ = heavy_ ? 16 : 4;
        kills_ = heavy_ ? 20 : 3;
        ringRecords_ = heavy_ ? 32768 : 10240; // the packed rings hold every run's calls: none is overwritten
    }

    // Card slots 1..channels/2 play the file as fast as they can, every channel automatic, lossless packing.
    void Configure(const QString& sound)
    {
        WriteFastCardConfig(channels_, sound, false, "DBCopy1_On=1\nDBCopy1_T=1\n",
                            {{"Cfg.smpCBRecs", QByteArray::number(ringRecords_)}});
    }

    bool Start()
    {
        QByteArray out;
        return StartRecorder(&out);
    }

    // The day tables of the run (a run near midnight has two).
    QStringList Tables() const { return DayTables(home_ + QStringLiteral("db/")); }

    std::vector<std::pair<QString, QJsonObject>> Rows()
    {
        std::vector<std::pair<QString, QJsonObject>> rows;
        for (const QString& table : Tables())
            for (const QJsonValue& v : ListRows(table))
                if (v.toObject().value(QStringLiteral("Chanel")).toInt() != 0) // an append cut by the kill
                    rows.emplace_back(table, v.toObject());
        return rows;
    }

    static TCall CallOf(const QJsonObject& r)
    {
        TCall c;
        c.channel = r.value(QStringLiteral("Chanel")).toInt();
        c.startMs = std::llround(r.value(QStringLiteral("StartTime")).toDouble() * 86400000.0);
        c.lenSeconds = int(std::lround(r.value(QStringLiteral("LenTime")).toDouble() * 86400.0));
        return c;
    }

    // The records the lists hold now (listed, not yet packed), as rows would name them, each with the run its
    // sound in the channel buffer tells.
    QSet<QString> Listed()
    {
        QSet<QString> keys;
        for (int ch = 1; ch <= channels_; ++ch) {
            RecordedList::TListContent content;
            const QString name = QStringLiteral("buf/VAS%1").arg(ch, 2, 10, QLatin1Char('0'));
            const QString list = home_ + name + QStringLiteral(".PAR");
            if (!QFile::exists(list) || !RecordedList::Read(list, content))
                continue;
            QFile buffer(home_ + name + QStringLiteral(".BUF"));
            const bool open = buffer.open(QIODevice::ReadOnly);
            for (const RecordedList::TListedRecord& r : content.waiting) {
                if (r.entry.size <= 0 || r.entry.lenSeconds < 1)
                    continue; // never given a row
                TCall c{ch, std::llround(ToOleDate(r.entry.startTime) * 86400000.0), int(r.entry.lenSeconds)};
                const qint64 offset = content.ringSize > 0 ? r.entry.pos % content.ringSize : r.entry.pos;
                if (open && buffer.seek(offset))
                    c.run = RunOfPitch(ToneOf8Bit(buffer.read(r.entry.size)).hz);
                keys.insert(c.Key());
            }
        }
        return keys;
    }

    qsizetype FileEnds() { return Journal().count("end of file"); }

    // The tone of a row's sound, unpacked from its channel's packed ring.
    bool ToneOf(const QJsonObject& r, TTone* tone)
    {
        const int ch = r.value(QStringLiteral("Chanel")).toInt();
        const QString ring = home_ + QStringLiteral("buf/%1.pkc").arg(ch, 2, 10, QLatin1Char('0'));
        // Ring positions only grow; the file holds position p at p modulo the ring.
        const qint64 pos = qint64(r.value(QStringLiteral("StartPos")).toDouble()) % ringRecords_ * 1024;
        const QString wav = tmp_.path() + QStringLiteral("/row.wav");
        QByteArray err;
        if (Tool_({QStringLiteral("unpack"), ring, wav, QStringLiteral("--pos"), QString::number(pos),
                   QStringLiteral("--ring-records"), QString::number(ringRecords_)},
                  nullptr, &err)
            != 0) {
            ADD_FAILURE() << "row " << r.value(QStringLiteral("RecNo")).toInt() << " of channel " << ch
                          << " does not unpack: " << err.constData();
            return false;
        }
        QFile f(wav);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        *tone = ToneOf8Bit(f.readAll().mid(44));
        return true;
    }

    // The file of run k and a configuration that plays it: calls on alternate inputs, the left gets 2, 6, 4,
    // 8 s tones, the right 8, 4, 6, 2 s, each with the amplitude of its length and the run's pitch; 4 s of
    // silence between calls is more than the off-delay.
    void PlayRun(int run)
    {
        const int left[] = {2, 6, 4, 8}, right[] = {8, 4, 6, 2};
        std::vector<SoundPiece> calls;
        for (int i = 0; i < 24; ++i) {
            const int l = left[i % 4], r = right[i % 4];
            calls.push_back({double(l), AmplitudeOf(l), 0, PitchOf(run)});
            calls.push_back({4, 0, 0});
            calls.push_back({double(r), 0, AmplitudeOf(r), PitchOf(run)});
            calls.push_back({4, 0, 0});
        }
        const QString sound = tmp_.path() + QStringLiteral("/calls-%1.wav").arg(run);
        ASSERT_TRUE(WriteTestSound(sound, calls));
        ASSERT_NO_FATAL_FAILURE(Configure(sound));
    }

    bool heavy_ = false;
    int channels_ = 4;
    int kills_ = 3;
    int ringRecords_ = 10240;
};

TEST_F(Reliability, KillsWhilePackingLoseNoCallAndMixNoneUp)
{
    const quint32 seed = qEnvironmentVariableIsSet("SORVA_RELIABILITY_SEED")
        ? quint32(qEnvironmentVariableIntValue("SORVA_RELIABILITY_SEED"))
        : QRandomGenerator::global()->generate();
    std::printf("reliability: seed %u, %d channels, %d kills\n", seed, channels_, kills_);
    QRandomGenerator random(seed);

    // Every name that was a row at a kill is a row at the end, as often as it was a row then (rows of two runs
    // can share a name); every record a list held at a kill is a row of the same run at the end.
    QMap<QString, int> rowsOwed;
    QSet<QString> listedOwed;
    int recoveryKills = 0;
    for (int k = 0; k < kills_; ++k) {
        ASSERT_NO_FATAL_FAILURE(PlayRun(k));
        ASSERT_TRUE(Start()) << "start " << k;
        // Every third kill falls into the start's recovery (the records of the run before are being packed);
        // the others while the cards play and the packer works.
        const bool inRecovery = k % 3 == 2;
        recoveryKills += inRecovery ? 1 : 0;
        QThread::msleep(inRecovery ? 20 + random.bounded(300) : 300 + random.bounded(2500));
        ASSERT_EQ(Stop(SIGKILL), -SIGKILL);
        QMap<QString, int> named;
        for (const auto& [table, row] : Rows())
            ++named[CallOf(row).Name()];
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            rowsOwed[it.key()] = std::max(rowsOwed.value(it.key()), it.value());
        listedOwed.unite(Listed());
    }

    // The last start packs what is owed and plays its file to the end; it stops once every list is drained and
    // the table no longer grows.
    const qsizetype ends = FileEnds();
    ASSERT_NO_FATAL_FAILURE(PlayRun(kills_));
    ASSERT_TRUE(Start());
    QElapsedTimer waited;
    waited.start();
    while (FileEnds() < ends + channels_ / 2 && waited.elapsed() < LongWaitMs)
        QThread::msleep(100);
    size_t lastRows = 0;
    for (;;) {
        const size_t rows = Rows().size();
        if ((rows == lastRows && ListsDrained(channels_)) || waited.elapsed() >= LongWaitMs)
            break;
        lastRows = rows;
        QThread::msleep(500);
    }
    ASSERT_EQ(Stop(SIGTERM), 0);

    for (const QString& table : Tables())
        EXPECT_EQ(Tool_({QStringLiteral("db"), QStringLiteral("check"), table}), 0) << table.toStdString();
    const auto rows = Rows();
    QSet<QString> seen;
    QMap<QString, QSet<int>> runsOfName;
    int duplicates = 0, mismatched = 0, unreadable = 0;
    QMap<int, std::vector<double>> delays; // per channel: row length less tone length
    std::vector<std::pair<QJsonObject, double>> toned;
    for (const auto& [table, row] : rows) {
        TCall call = CallOf(row);
        TTone tone;
        if (!ToneOf(row, &tone)) {
            ++unreadable;
            continue;
        }
        call.run = RunOfPitch(tone.hz);
        if (call.run < 0 || call.run > kills_) {
            ++mismatched;
            ADD_FAILURE() << call.Name().toStdString() << ": a pitch of " << tone.hz << " Hz is no run's";
            continue;
        }
        if (seen.contains(call.Key())) {
            ++duplicates;
            ADD_FAILURE() << "twice: " << call.Key().toStdString();
        }
        seen.insert(call.Key());
        runsOfName[call.Name()].insert(call.run);
        // The sound's kind of call: the length whose amplitude it has.
        int kind = 0;
        for (int l : {2, 4, 6, 8})
            if (kind == 0 || std::abs(AmplitudeOf(l) - tone.amplitude) < std::abs(AmplitudeOf(kind) - tone.amplitude))
                kind = l;
        if (std::abs(tone.seconds - kind) > 0.6) {
            ++mismatched; // the tone's length and amplitude disagree: pieces of two calls
            ADD_FAILURE() << call.Key().toStdString() << ": " << tone.seconds << " s of tone at " << tone.amplitude;
        }
        delays[call.channel].push_back(call.lenSeconds - kind);
        toned.emplace_back(row, call.lenSeconds - kind);
    }
    // The row's length less its sound's tone is the channel's off-delay for every row (to the second).
    for (const auto& [row, delay] : toned) {
        std::vector<double> d = delays[CallOf(row).channel];
        std::nth_element(d.begin(), d.begin() + qsizetype(d.size() / 2), d.end());
        if (std::abs(delay - d[d.size() / 2]) > 1.0) {
            ++mismatched;
            ADD_FAILURE() << "another call's sound: " << CallOf(row).Name().toStdString();
        }
    }
    int lost = 0, shared = 0;
    for (auto it = rowsOwed.cbegin(); it != rowsOwed.cend(); ++it) {
        const int missing = it.value() - int(runsOfName.value(it.key()).size());
        if (missing > 0) {
            lost += missing;
            ADD_FAILURE() << "lost: " << missing << " row(s) named " << it.key().toStdString();
        }
    }
    for (const QString& key : listedOwed)
        if (!seen.contains(key)) {
            ++lost;
            ADD_FAILURE() << "lost: the listed record " << key.toStdString();
        }
    for (const QSet<int>& runs : runsOfName)
        shared += runs.size() > 1 ? int(runs.size()) : 0;
    std::printf("reliability: %d kills (%d during recovery), %zu rows, %d lost, %d duplicated, %d mismatched, "
                "%d unreadable; %d rows share their name with a call of another run\n",
                kills_, recoveryKills, rows.size(), lost, duplicates, mismatched, unreadable, shared);
    EXPECT_EQ(unreadable, 0);
    EXPECT_GE(rows.size(), size_t(channels_) * 24 / 2) << "the last run played the whole file";
}

} // namespace
