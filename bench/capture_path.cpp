// The capture path against its I/O floor, on one core.
//
// Eight virtual cards (16 channels) play call-like sound files as fast as possible through the whole capture:
// levels, voice activation, buffer ring writes and the recorded lists. The anchor, measured in the same run, is
// the same files merely read and split into their two channels. Printed: multiples of real time for all 16
// channels together, and the capture path's time as a multiple of the floor's. For comparison it also prints
// the floor plus writing the bytes the capture wrote into the buffer rings (the file I/O the capture cannot
// leave out); the anchor is the floor alone.
//
//   bench_capture_path [--minutes N] [--cards K] [--dir FOLDER]
//
// The sound files (8-bit stereo 8 kHz WAV, N minutes each, default 60) are made on the first run in FOLDER
// (default the temporary folder) and reused.

#include "capture/THandOver.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 8000;

// Calls of 1..6 minutes separated by idle line (20 s..3 min of faint noise). During a call each side alternates
// talk spurts of 1..10 s at a varying loudness with listening stretches of 1..8 s that carry the line's echo of
// the other party (about -26 dB), as on a telephone line.
struct Call {
    qint64 begin, end;
};

std::vector<Call> CallSchedule(qint64 count, std::mt19937& rng)
{
    std::uniform_real_distribution<double> idle(20.0, 180.0), length(60.0, 360.0);
    std::vector<Call> calls;
    qint64 n = qint64(idle(rng) * Rate);
    while (n < count) {
        const qint64 end = std::min(count, n + qint64(length(rng) * Rate));
        calls.push_back({n, end});
        n = end + qint64(idle(rng) * Rate);
    }
    return calls;
}

void FillSide(std::vector<unsigned char>& frames, int side, qint64 count, const std::vector<Call>& calls,
              std::mt19937& rng)
{
    std::uniform_real_distribution<double> talk(1.0, 10.0), listen(1.0, 8.0), loud(0.1, 0.6), noise(-1.0, 1.0);
    for (qint64 n = 0; n < count; ++n)
        frames[size_t(2 * n + side)] = static_cast<unsigned char>(128 + std::lrint(0.3 * noise(rng)));
    for (const Call& call : calls) {
        bool talking = side == 0;
        qint64 n = call.begin;
        while (n < call.end) {
            const qint64 len = qint64((talking ? talk(rng) : listen(rng)) * Rate);
            const double amp = talking ? loud(rng) : 0.05;
            for (qint64 i = 0; i < len && n < call.end; ++i, ++n) {
                // Speech-like: a few partials under a syllable envelope, plus noise.
                const double t = double(n) / Rate;
                const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 4.0 * t);
                const double s =
                    env * (0.6 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 660 * t)) + 0.1 * noise(rng);
                frames[size_t(2 * n + side)] =
                    static_cast<unsigned char>(std::clamp(std::lrint(128 + 127 * amp * s), 0L, 255L));
            }
            talking = !talking;
        }
    }
}

bool MakeCallFile(const QString& file, int minutes, unsigned seed)
{
    if (QFile::exists(file))
        return true;
    const qint64 count = qint64(minutes) * 60 * Rate;
    std::vector<unsigned char> frames(size_t(count) * 2, 128);
    std::mt19937 rng(seed);
    const std::vector<Call> calls = CallSchedule(count, rng);
    FillSide(frames, 0, count, calls, rng);
    FillSide(frames, 1, count, calls, rng);
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    const QString part = file + QStringLiteral(".part");
    SNDFILE* sf = sf_open(QFile::encodeName(part).constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    const bool ok = sf_write_raw(sf, frames.data(), sf_count_t(frames.size())) == sf_count_t(frames.size());
    sf_close(sf);
    return ok && QFile::rename(part, file);
}

// The floor: every file read the way the virtual card reads it (64 KB pieces) and split into its two channels.
double FloorSeconds(const QStringList& files)
{
    std::vector<unsigned char> chunk(65536), left(32768), right(32768);
    unsigned checksum = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        SF_INFO info{};
        SNDFILE* sf = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
        if (!sf)
            continue;
        sf_count_t n;
        while ((n = sf_read_raw(sf, chunk.data(), sf_count_t(chunk.size()))) > 1) {
            for (sf_count_t f = 0; f < n / 2; ++f) {
                left[size_t(f)] = chunk[size_t(2 * f)];
                right[size_t(f)] = chunk[size_t(2 * f + 1)];
            }
            checksum += left[0] + right[size_t(n / 2 - 1)];
        }
        sf_close(sf);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (checksum == 1)
        std::puts("");
    return seconds;
}

struct CaptureResult {
    double seconds = 0;
    quint64 records = 0;
    std::vector<qint64> bytes; // listed bytes per channel (index 0 = channel 1)
    qint64 ringSize = 0;
};

// For comparison only (the anchor stays the floor above): the floor's reading and splitting plus, for every
// channel, as many of its samples as the capture wrote into its buffer, written the way the capture writes them
// (256 KB pieces into a ring of the capture's size). The part of the capture path that is file I/O.
double FloorWithWritesSeconds(const QStringList& files, const CaptureResult& capture, const QString& work)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    constexpr size_t Piece = 256 * 1024;
    std::vector<unsigned char> chunk(65536),
        split[2] = {std::vector<unsigned char>(32768), std::vector<unsigned char>(32768)};
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < files.size(); ++k) {
        SF_INFO info{};
        SNDFILE* sf = sf_open(QFile::encodeName(files[k]).constData(), SFM_READ, &info);
        if (!sf)
            continue;
        QFile out[2];
        std::vector<char> pending[2];
        qint64 left[2], offset[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            out[side].setFileName(work + QStringLiteral("%1.BUF").arg(2 * k + side + 1));
            out[side].open(QIODevice::ReadWrite | QIODevice::Unbuffered);
            pending[side].reserve(Piece);
            left[side] = capture.bytes[size_t(2 * k + side)];
        }
        const auto writePending = [&](int side) {
            if (offset[side] + qint64(pending[side].size()) > capture.ringSize) {
                offset[side] = 0;
                out[side].seek(0);
            }
            out[side].write(pending[side].data(), qint64(pending[side].size()));
            offset[side] += qint64(pending[side].size());
            pending[side].clear();
        };
        sf_count_t n;
        while ((n = sf_read_raw(sf, chunk.data(), sf_count_t(chunk.size()))) > 1) {
            for (sf_count_t f = 0; f < n / 2; ++f) {
                split[0][size_t(f)] = chunk[size_t(2 * f)];
                split[1][size_t(f)] = chunk[size_t(2 * f + 1)];
            }
            for (int side = 0; side < 2; ++side) {
                const qint64 take = std::min<qint64>(left[side], n / 2);
                if (pending[side].size() + size_t(take) > Piece)
                    writePending(side);
                pending[side].insert(pending[side].end(), split[side].begin(), split[side].begin() + take);
                left[side] -= take;
            }
        }
        for (int side = 0; side < 2; ++side)
            writePending(side);
        sf_close(sf);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QDir(work).removeRecursively();
    return seconds;
}

CaptureResult CaptureSeconds(const QStringList& files, const QString& work)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    Cfg = TCfg();
    SetRunFolders({});
    EditRunFolders([&](TRunFolders& f) { f.channels = int(files.size()) * 2; });
    for (int c = 1; c <= MaxChannels; ++c)
        EditRunFolders([&](TRunFolders& f) {
            f.rings[size_t(c)] = work + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
        });
    SetJournalFolder(work + QStringLiteral("SJ/"));
    THandOver handOver;
    TClock clock;
    auto* vas = new TVAS(nullptr, &clock, 0);
    int ended = 0;
    vas->OnLineEnded = [&ended](TVAS*, int, const QString&) { ++ended; };
    Tfrm_SvVX vx(nullptr, vas);
    vx.SetHandOver(&handOver);
    for (int k = 0; k < 8; ++k) {
        vx.Settings.DevFile[size_t(k)] = k < files.size() ? TVirtualCard{files[k], false, false} : TVirtualCard{};
    }
    for (int ch = 1; ch <= MaxChannels; ++ch)
        vx.Settings.RecState[size_t(ch)] = ch <= RunFolders()->channels ? TRecMode::Automatic : TRecMode::Off;

    QElapsedTimer timer;
    timer.start();
    CaptureResult result;
    result.bytes.assign(size_t(RunFolders()->channels), 0);
    vx.OnRecordListed = [&result](int ch, qint64, qint64 size) { result.bytes[size_t(ch - 1)] += size; };
    vx.ApplySettings();
    QEventLoop loop;
    while (ended < files.size())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.ringSize = vas->RingSize(1);
    for (int c = 1; c <= RunFolders()->channels; ++c)
        result.records += handOver.Recorded((c));
    SetJournalFolder(QString());
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int minutes = 60;
    int cards = 8;
    QString dir = QDir::tempPath() + QStringLiteral("/sorva_bench_capture/");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--minutes"))
            minutes = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--cards"))
            cards = std::clamp(args[i + 1].toInt(), 1, 8);
        else if (args[i] == QLatin1String("--dir"))
            dir = QDir(args[i + 1]).absolutePath() + QLatin1Char('/');
    }
    QDir().mkpath(dir);
    QStringList files;
    for (int k = 0; k < cards; ++k) {
        const QString file = dir + QStringLiteral("calls%1_%2min.wav").arg(k).arg(minutes);
        if (!MakeCallFile(file, minutes, 1000u + unsigned(k))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        files << file;
    }
    const double audio = double(minutes) * 60.0;
    FloorSeconds(files); // warm the page cache
    const double floor = FloorSeconds(files);
    const CaptureResult capture = CaptureSeconds(files, dir + QStringLiteral("work/"));
    const double floor2 = FloorSeconds(files);
    const double anchor = std::min(floor, floor2);
    const double withWrites = FloorWithWritesSeconds(files, capture, dir + QStringLiteral("work-floor/"));
    qint64 written = 0;
    for (qint64 b : capture.bytes)
        written += b;

    std::printf("capture path, %d cards (%d channels) x %d min of call-like sound, one core\n", cards, 2 * cards,
                minutes);
    std::printf("  floor (read + split):   %8.3f s  %10.0f x real time\n", anchor, audio / anchor);
    std::printf("  capture path:           %8.3f s  %10.0f x real time  (%llu records listed)\n", capture.seconds,
                audio / capture.seconds, static_cast<unsigned long long>(capture.records));
    std::printf("  capture / floor:        %8.2f\n", capture.seconds / anchor);
    std::printf(
        "  for comparison: floor + the same %.0f MB written into the buffer rings: %.3f s; capture / that: %.2f\n",
        double(written) / 1e6, withWrites, capture.seconds / withWrites);
    return 0;
}
