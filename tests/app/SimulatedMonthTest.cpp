// The recorder as a process through many midnights of stream time: every card slot plays a day of sound in a
// loop as fast as it can, the day's silence held as holes of the file (the card jumps over them), a few calls per
// channel at known moments of the day. Every call of the whole days played is a row exactly once, with its
// length, and the journal has no error line. The recorder's memory (VmRSS) is sampled once a stream day (when a
// new day table appears) and printed with its spread from the second day on, as are the rows that went into the
// table of another day than their start's (the packer opens the days in the order it meets them).
//
// The light run (scripts/test) goes through 3 midnights with 4 channels; SORVA_RELIABILITY=heavy through 31
// with 16.

#include "RecorderProcessFixture.h"
#include "db/RecordSchema.h"
#include "kernel/OleDate.h"
#include "support/TestSound.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr qint64 LongWaitMs = 600000; // only keeps a hung recorder from blocking the run
constexpr int DaySeconds = 86400;
constexpr int OffDelay = 2; // the channels' default

// A call of the day file: its moment in the day (seconds from the card's opening, modulo a day), its input and
// its tone.
struct TDayCall {
    int atSecond;
    bool left;
    int seconds;
};
const TDayCall DayCalls[] = {{3600, true, 4}, {7200, false, 2}, {40000, true, 6}, {50000, false, 8}, {80000, true, 3}};

qint64 RssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class SimulatedMonth : public TRecorderProcessTest {
protected:
    void SetUp() override
    {
        TRecorderProcessTest::SetUp();
        const bool heavy = qEnvironmentVariable("SORVA_RELIABILITY") == QLatin1String("heavy");
        channels_ = heavy ? 16 : 4;
        midnights_ = heavy ? 31 : 3;
        // Under AddressSanitizer freed memory waits in a quarantine of 256 MB before it is used again, which
        // would be all the growth one saw: the recorder's own memory is measured with a small one.
        const QString asan = env_.value(QStringLiteral("ASAN_OPTIONS"));
        env_.insert(QStringLiteral("ASAN_OPTIONS"),
                    (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("quarantine_size_mb=1"));
    }

    int channels_ = 4;
    int midnights_ = 3;
};

TEST_F(SimulatedMonth, EveryCallOfTheWholeDaysIsARowOnce)
{
    std::vector<SoundPiece> day;
    int at = 0;
    for (const TDayCall& c : DayCalls) {
        day.push_back({double(c.atSecond - at), 0, 0});
        day.push_back({double(c.seconds), c.left ? 0.5 : 0.0, c.left ? 0.0 : 0.5, 500});
        at = c.atSecond + c.seconds;
    }
    day.push_back({double(DaySeconds - at), 0, 0});
    const QString sound = tmp_.path() + QStringLiteral("/day.wav");
    ASSERT_TRUE(WriteSparseSound(sound, day, true));
    ASSERT_NO_FATAL_FAILURE(WriteFastCardConfig(channels_, sound, true));

    const QDateTime opened = QDateTime::currentDateTime();
    QByteArray out;
    ASSERT_TRUE(StartRecorder(&out)) << out.constData();
    const qint64 pid = p_->processId();

    // The run goes on until the table of the day after the last midnight has a row of every channel; memory is
    // sampled whenever a new day table appears.
    const QString db = home_ + QStringLiteral("db/");
    std::vector<qint64> rss;
    qsizetype tables = 0;
    QElapsedTimer waited;
    waited.start();
    bool done = false;
    while (!done && waited.elapsed() < LongWaitMs) {
        const QStringList now = DayTables(db);
        if (now.size() > tables) {
            tables = now.size();
            rss.push_back(RssKb(pid));
        }
        if (tables >= midnights_ + 2) {
            QStringList sorted = now;
            std::sort(sorted.begin(), sorted.end());
            QSet<int> channels;
            for (const QJsonValue& v : ListRows(sorted.back()))
                channels.insert(v.toObject().value(QStringLiteral("Chanel")).toInt());
            done = channels.size() >= channels_;
        }
        QThread::msleep(done ? 0 : 50);
    }
    ASSERT_TRUE(done) << "the stream did not get through " << midnights_ << " midnights";
    ASSERT_EQ(Stop(SIGTERM), 0);

    // Every row: its channel, start (to the second) and length, and the table it is in.
    struct TRow {
        qint64 startS;
        int lenSeconds;
        QString table;
    };
    QMap<int, std::vector<TRow>> rows;
    qsizetype total = 0;
    int otherDay = 0; // rows in the table of another day than their start's
    for (const QString& table : DayTables(db)) {
        for (const QJsonValue& v : ListRows(table)) {
            const QJsonObject r = v.toObject();
            const QDateTime start = FromOleDate(r.value(QStringLiteral("StartTime")).toDouble());
            rows[r.value(QStringLiteral("Chanel")).toInt()].push_back(
                {start.toSecsSinceEpoch(), int(std::lround(r.value(QStringLiteral("LenTime")).toDouble() * 86400.0)),
                 QFileInfo(table).fileName()});
            ++total;
            if (QFileInfo(table).fileName() != RecordSchema::DayTableName(start.date()))
                ++otherDay;
        }
    }
    std::printf("month: %d channels, %d midnights, %lld rows (%d in another day's table), %.1f s\n", channels_,
                midnights_, static_cast<long long>(total), otherDay, double(waited.elapsed()) / 1000.0);
    // The whole days after the opening's: each channel's calls of its input, each once, with its length. The
    // card opens a moment after the recorder was asked to start: a call is matched within a minute.
    const QDate first = opened.date().addDays(1);
    for (int ch = 1; ch <= channels_; ++ch) {
        SCOPED_TRACE(ch);
        const std::vector<TRow>& listed = rows.value(ch);
        for (int d = 0; d <= midnights_; ++d) {
            for (const TDayCall& c : DayCalls) {
                if (c.left != (ch % 2 == 1))
                    continue;
                const QDateTime when = opened.addSecs(qint64(d) * DaySeconds + c.atSecond);
                if (when.date() < first || when.date() >= first.addDays(midnights_ - 1))
                    continue; // the opening's day and the last day are played in part
                const auto matches = std::count_if(listed.begin(), listed.end(), [&](const TRow& r) {
                    return std::abs(r.startS - when.toSecsSinceEpoch()) < 60 && r.lenSeconds == c.seconds + OffDelay;
                });
                EXPECT_EQ(matches, 1) << "the call of " << when.toString(Qt::ISODate).toStdString() << " (" << c.seconds
                                      << " s)";
            }
        }
    }
    ASSERT_GE(rss.size(), size_t(midnights_));
    std::printf("month: RSS by stream day (kB):");
    for (const qint64 kb : rss)
        std::printf(" %lld", static_cast<long long>(kb));
    std::printf("\n");
    const auto [lo, hi] = std::minmax_element(rss.begin() + 1, rss.end());
    std::printf("month: RSS from day 2: %lld..%lld kB (spread %.1f %%)\n", static_cast<long long>(*lo),
                static_cast<long long>(*hi), 100.0 * double(*hi - *lo) / double(*lo));
    EXPECT_FALSE(Journal().contains("Error")) << Journal().right(2000).constData();
}

} // namespace
