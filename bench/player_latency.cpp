// Time from "Play" on a 5-minute call to the first sample handed to the sound output, for every pack method: the
// player's core is asked to play the call straight from its packed ring (the database window's "Play"), and the
// null output notes when its first frame arrives. The anchor, measured in the same run on the same ring, is the
// bare unpack of the call's first block (header read, block read, decode); the ratio says what the player adds.
// A sound file of the same call (what the external player gets) is timed too, from "Play" on its folder.
// Goal: at most 100 ms from "Play" to the first sample.
// Run: bench_player_latency [rounds, default 15] [seconds of the call, default 300]

#include "pack/TWavPack.h"
#include "pack/TWavUnPack.h"
#include "platform/audio/TNullPlaybackDevice.h"
#include "player/Tfrm_SvPlr.h"
#include "signal/SyntheticSpeech.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Packs the samples as one recording at position 0 of a ring of `records` 1024-byte records.
bool Pack(const QString& ring, qint64 records, const QByteArray& samples, int method, const QString& scratch)
{
    QFile f(scratch);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(samples) != samples.size())
        return false;
    f.close();
    QFile::remove(ring);
    TWavPack pack;
    pack.src_CBRec = 1;
    pack.src_Freq = 8000;
    pack.smp_Freq = 0;
    pack.smp_CBRec = 1024;
    if (!pack.Start(scratch, 0, 0, samples.size(), 0, ring, 0, 90, 32, 1, records, method))
        return false;
    do {
        if (!pack.LoadNextBlock())
            return false;
        pack.PackBlock();
        pack.Append();
    } while (!pack.IsLastBlock());
    return true;
}

// The bare unpack of the first block: seconds.
double FirstBlock(const QString& ring, qint64 records)
{
    const auto t0 = Clock::now();
    TWavUnPack unpack;
    unpack.smp_CBRec = 1024;
    if (!unpack.StartUnpack(ring, QString(), records, 0) || !unpack.ReadNextBlock())
        return -1;
    unpack.DecodeBlock();
    if (!unpack.BlockOk)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// From the call of `play` to the first frame at the output: seconds.
double ToFirstSample(Tfrm_SvPlr& player, std::atomic<qint64>& firstNs, const std::function<void()>& play)
{
    firstNs = 0;
    const auto t0 = Clock::now();
    play();
    player.Engine().WaitWhilePlaying(60000);
    const qint64 at = firstNs.load();
    player.Stop();
    return at ? double(at - t0.time_since_epoch().count()) / 1e9 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 300;
    QTemporaryDir dir;
    const QString ring = dir.path() + "/01.pkc";
    const qint64 records = 102400;
    const QByteArray call = SyntheticSpeech::Make(qint64(seconds) * 8000, 7);

    TVirtualPlaybackClock clock; // the output takes the call as fast as it comes: nothing waits for real time
    std::atomic<qint64> firstNs{0};
    Tfrm_SvPlr player;
    player.SetLoopMode(false);
    player.SetDeviceFactory([&] {
        auto device = std::make_unique<TNullPlaybackDevice>(&clock);
        device->Tap = [&](const qint16*, qint64, int) {
            qint64 none = 0;
            firstNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        };
        return device;
    });

    std::printf("Time from \"Play\" on a %d-second call to the first sample at the output (median of %d rounds)\n",
                seconds, rounds);
    std::printf("%-8s %14s %16s %8s\n", "method", "first block ms", "Play->sample ms", "ratio");
    double worst = 0;
    for (int method = 0; method <= 5; ++method) {
        if (!Pack(ring, records, call, method, dir.path() + "/call.raw")) {
            std::printf("%-8d packing failed\n", method);
            continue;
        }
        std::vector<double> anchor, latency;
        for (int r = 0; r < rounds; ++r) {
            anchor.push_back(FirstBlock(ring, records));
            latency.push_back(ToFirstSample(player, firstNs, [&] {
                player.PlayRecords({TPackedRecord{ring, records, 0, 1, QDateTime::currentDateTime()}});
            }));
        }
        const double a = Median(anchor) * 1000, l = Median(latency) * 1000;
        worst = std::max(worst, l);
        std::printf("%-8d %14.2f %16.2f %8.2f\n", method, a, l, a > 0 ? l / a : 0);
    }

    // The same call as a WAV file in a play folder.
    const QString folder = dir.path() + "/Play";
    QDir().mkpath(folder);
    TWavUnPack unpack;
    unpack.smp_CBRec = 1024;
    const QString wav = folder + "/Sorvane - 14.12.2026 09h05m07s - Ch=01.WAV";
    if (Pack(ring, records, call, 0, dir.path() + "/call.raw") && unpack.StartUnpack(ring, wav, records, 0)) {
        while (unpack.ReadNextBlock()) {
            unpack.DecodeBlock();
            unpack.WriteBlock();
            if (unpack.LastBlockRead())
                break;
        }
        std::vector<double> latency;
        for (int r = 0; r < rounds; ++r)
            latency.push_back(ToFirstSample(player, firstNs, [&] { player.PlayFolder(folder); }));
        std::printf("%-8s %14s %16.2f\n", "WAV file", "-", Median(latency) * 1000);
    }
    std::printf("slowest method: %.2f ms from \"Play\" to the first sample (goal <= 100 ms): %s\n", worst,
                worst <= 100 ? "met" : "NOT met");
    return 0;
}
