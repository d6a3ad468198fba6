// What line supervision and the storage forecast cost on 16 live channels, on one core.
//
// Eight cards (16 channels) take the same call-like blocks through the voice activation switch twice: once
// alone (the anchor) and once with the health monitor attached (levels, dead line, stuck open, clipping, alert
// repeats) plus the storage forecast recomputed every five minutes of line. Both runs drive the cards' stream
// clocks the same way and alternate, best of several. Printed: the supervised run as a multiple of the anchor,
// and the difference as a share of one core for 16 channels in real time (the target is under 0.1 %).
//
//   bench_health_supervision [--minutes N] [--rounds R]

#include "capture/TVAS.h"
#include "health/StorageForecast.h"
#include "health/THealthMonitor.h"
#include "kernel/Journal.h"
#include "platform/clock/TClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Frames = 2000; // a quarter second at 8000 frames per second
constexpr qint64 T0 = 1700000000000;

// A pool of stereo 8-bit blocks: talk spurts of varying loudness, echo, and faint idle noise.
std::vector<QByteArray> MakeBlocks()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0), loud(0.05, 0.6);
    std::vector<QByteArray> blocks;
    for (int b = 0; b < 240; ++b) {
        QByteArray block(Frames * 2, char(128));
        const bool callL = (b / 40) % 2 == 0, callR = (b / 30) % 3 != 0;
        const double ampL = callL ? loud(rng) : 0.002, ampR = callR ? loud(rng) : 0.002;
        for (int f = 0; f < Frames; ++f) {
            const double t = double(b * Frames + f) / 8000.0;
            const double s = std::sin(2 * M_PI * 220 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 4 * t));
            block[2 * f] = char(std::clamp(std::lrint(128 + 127 * (ampL * s + 0.01 * noise(rng))), 0L, 255L));
            block[2 * f + 1] = char(std::clamp(std::lrint(128 + 127 * (ampR * s + 0.01 * noise(rng))), 0L, 255L));
        }
        blocks.push_back(block);
    }
    return blocks;
}

double Run(const std::vector<QByteArray>& blocks, int minutes, bool supervised)
{
    TClock clock;
    TVAS vas(nullptr, &clock, 0);
    vas.WriteToFile = false;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        vas.SetThreshold(ch, -36);
        vas.SetOffDelay(ch, 2);
    }
    THealthMonitor monitor(&clock);
    TStorageFacts facts;
    facts.today = QDate(2027, 1, 3);
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        facts.rings[size_t(ch)].used = true;
        facts.rings[size_t(ch)].capacityBytes = qint64(600) << 20;
        facts.rings[size_t(ch)].dailyBytes = {40 << 20, 42 << 20, 39 << 20};
        // A ring come round long ago: where it overwrites is looked up among the last eight days.
        facts.rings[size_t(ch)].positionBytes = qint64(2000) << 20;
        for (int d = 0; d < 8; ++d)
            facts.rings[size_t(ch)].dayStarts[facts.today.addDays(d - 7)] = (qint64(1720) + 40 * d) << 20;
    }
    facts.backupConfigured = true;
    facts.lastBackupDay = facts.today.addDays(-1);
    if (supervised) {
        monitor.SetSettings(THealthSettings(), 20);
        monitor.Attach(&vas);
        vas.OnChangeState = [&](TVAS*, int ch, bool& on) { monitor.ChannelState(ch, on); };
    }
    for (int k = 0; k < CardSlots; ++k)
        clock.AttachStream(k, T0);
    const qint64 count = qint64(minutes) * 60 * 4;
    QElapsedTimer timer;
    timer.start();
    for (qint64 n = 0; n < count; ++n) {
        const qint64 now = T0 + (n + 1) * 250;
        for (int k = 0; k < CardSlots; ++k) {
            clock.AdvanceStream(k, now);
            const QByteArray& b = blocks[size_t((n + 17 * k) % qint64(blocks.size()))];
            vas.Card(k)->ProcessBlock(b.constData(), int(b.size()));
        }
        if (supervised && n % (5 * 60 * 4) == 0)
            monitor.SetForecast(ComputeForecast(facts));
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    monitor.Detach();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int minutes = 120;
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--minutes"))
            minutes = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir tmp;
    SetJournalFolder(tmp.path() + QStringLiteral("/SJ/"));
    const std::vector<QByteArray> blocks = MakeBlocks();
    double anchor = 1e300, supervised = 1e300;
    Run(blocks, 1, false); // warm up
    for (int r = 0; r < rounds; ++r) {
        anchor = std::min(anchor, Run(blocks, minutes, false));
        supervised = std::min(supervised, Run(blocks, minutes, true));
    }
    const double line = double(minutes) * 60.0;
    std::printf("health supervision, 16 channels x %d min of call-like line, one core, best of %d\n", minutes, rounds);
    std::printf("  switch alone (anchor):  %8.4f s  %10.0f x real time\n", anchor, line / anchor);
    std::printf("  with supervision:       %8.4f s  %10.0f x real time\n", supervised, line / supervised);
    std::printf("  supervised / anchor:    %8.3f\n", supervised / anchor);
    std::printf("  supervision adds %.5f %% of one core to 16 live channels\n",
                std::max(0.0, supervised - anchor) / line * 100.0);
    return 0;
}
