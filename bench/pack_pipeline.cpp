// The recorder end to end: eight virtual cards (16 channels) play call-like sound as fast as possible through
// capture, listing and the packing thread into the packed rings and the day table. Printed: wall and CPU time
// as multiples of real time for all 16 channels together, rows written, packed bytes per second, and the
// resident set size early in the run and at its end. The anchor, measured in the same run on the same audio:
// each channel split on silence with sox's "silence" effect and every segment encoded with lame, as one would
// script it without this system; and, for method 4, lame alone on each whole channel, the idle line between the
// calls included (lame with the product's settings: quality 7, 8 kbit/s CBR mono). A second part plays one
// card in real time and measures the time from a call's listing to its row in the day table. Method 1 runs
// a second time with the call index told of every row (as in the recorder), the index's share of the CPU
// printed against the first run.
//
//   bench_pack_pipeline [--minutes N] [--dir FOLDER] [--skip-anchor]
//
// The voices are spoken by espeak-ng over faint line noise. The sound files (N minutes per card, default 60)
// are made in FOLDER (default the temporary folder) on the first run and reused.

#include "capture/THandOver.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "pack/Tfrm_SvPack.h"
#include "platform/clock/TClock.h"
#include "platform/memory/ProcessMemory.h"
#include "search/TCallIndexer.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 8000;
// Each card carries two channels, left and right. The 16 in main's sound length and in the printed
// texts is this number doubled, so they must change together.
constexpr int Cards = 8;

// A phrase's position names its cached sound file (phrase0.raw and so on). After a change of text
// the old files in the folder must be deleted, since existing ones are reused.
const char* const Phrases[] = {
    "Hello, this is the dispatch centre, how can I help you?",
    "We have a problem with the pump station on the east side.",
    "Could you please repeat the address slowly?",
    "The crew will be there in about fifteen minutes.",
    "Yes, I understand. Please stay on the line.",
    "The pressure dropped at half past nine this morning.",
    "Thank you for calling, goodbye.",
    "Unit four, please report your position.",
};

// User plus system time. RUSAGE_SELF covers all threads of this process, RUSAGE_CHILDREN only
// child processes that have ended and been waited for; both count from the start, so callers take
// a difference.
double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long RssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident set in pages; with 4096-byte pages, 25,000 pages give
    // 100,000 KiB.
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The -1 waits without a time limit. A program that cannot be started, crashes or returns a
    // non-zero code gives false.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The phrases as 8 kHz unsigned 8-bit samples.
std::vector<QByteArray> SpokenPhrases(const QString& dir)
{
    std::vector<QByteArray> out;
    int k = 0;
    for (const char* text : Phrases) {
        const QString raw = dir + QStringLiteral("phrase%1.raw").arg(k);
        if (!QFileInfo::exists(raw)) {
            const QString wav = dir + QStringLiteral("phrase%1.wav").arg(k);
            Run(QStringLiteral("espeak-ng"),
                {QStringLiteral("-v"), k % 2 ? QStringLiteral("en+f3") : QStringLiteral("en+m3"), QStringLiteral("-w"),
                 wav, QString::fromLatin1(text)});
            // The result is headerless 8 kHz mono in unsigned bytes, so FillSide can copy it into
            // the frames byte by byte. The gain sets the peak to -6 dB, about 64 steps either side
            // of 128.
            Run(QStringLiteral("sox"),
                {QStringLiteral("-V1"), wav, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                 QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("-e"),
                 QStringLiteral("unsigned-integer"), QStringLiteral("-t"), QStringLiteral("raw"), raw,
                 QStringLiteral("gain"), QStringLiteral("-n"), QStringLiteral("-6")});
        }
        QFile f(raw);
        if (f.open(QIODevice::ReadOnly))
            out.push_back(f.readAll());
        ++k;
    }
    return out;
}

// One side of a card: calls of 30 s to 5 min (phrases with gaps shorter than the off-delay) separated by 5 s to
// 90 s of idle line; faint line noise everywhere.
void FillSide(std::vector<unsigned char>& frames, int side, qint64 count, const std::vector<QByteArray>& phrases,
              std::mt19937& rng)
{
    // All draws come from the caller's rng in a fixed order, so adding or moving a draw changes
    // all the sound that follows it.
    std::uniform_real_distribution<double> idle(5.0, 90.0), length(30.0, 300.0), gap(0.2, 1.2);
    std::uniform_int_distribution<int> noise(-1, 1), which(0, int(phrases.size()) - 1);
    // Noise of 127 to 129 goes under the whole side first, and the phrases then overwrite it.
    // Frame i has its left sample at 2 * i and its right one at 2 * i + 1.
    for (qint64 i = 0; i < count; ++i)
        frames[size_t(2 * i + side)] = static_cast<unsigned char>(128 + noise(rng));
    qint64 n = qint64(idle(rng) * Rate);
    while (n < count) {
        // The end is cut to the file's length, and the copy loop below stops there even in
        // mid-phrase, so no write passes the end of frames.
        const qint64 end = std::min(count, n + qint64(length(rng) * Rate));
        while (n < end) {
            const QByteArray& p = phrases[size_t(which(rng))];
            for (qsizetype j = 0; j < p.size() && n < end; ++j, ++n)
                frames[size_t(2 * n + side)] = static_cast<unsigned char>(p[j]);
            // At most 1.2 s, less than the 2 s of silence that end a segment in RunAnchor, so this
            // gap alone does not split a call there. It may carry n past end, which just ends the
            // call.
            n += qint64(gap(rng) * Rate);
        }
        n += qint64(idle(rng) * Rate);
    }
}

// An 8-bit stereo 8 kHz WAV file of the interleaved frames.
void WriteStereo8(const QString& file, const std::vector<unsigned char>& frames)
{
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* sf = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    if (!sf)
        return;
    // sf_write_raw counts bytes, not frames, and stores them unconverted; that fits because 8-bit
    // WAV is unsigned, like the frames.
    sf_write_raw(sf, frames.data(), sf_count_t(frames.size()));
    sf_close(sf);
}

QStringList MakeCardFiles(const QString& dir, int minutes)
{
    QDir().mkpath(dir);
    const std::vector<QByteArray> phrases = SpokenPhrases(dir);
    QStringList files;
    const qint64 count = qint64(minutes) * 60 * Rate;
    for (int k = 0; k < Cards; ++k) {
        // The length is part of the name, so files made for another number of minutes are not
        // taken for these.
        const QString file = dir + QStringLiteral("card%1_%2min.wav").arg(k).arg(minutes);
        files << file;
        if (QFileInfo::exists(file))
            continue;
        // The seed depends only on the card number: cards differ from each other, while a file
        // made again gets the same draws.
        std::mt19937 rng(1000u + unsigned(k));
        std::vector<unsigned char> frames(size_t(count * 2), 128);
        // Both sides draw from the same generator one after the other, so the right side gets
        // other calls than the left.
        FillSide(frames, 0, count, phrases, rng);
        FillSide(frames, 1, count, phrases, rng);
        WriteStereo8(file, frames);
    }
    return files;
}

// Times are in seconds. RunAnchor leaves the two memory figures at 0, and Print then omits the RSS
// part.
struct Result {
    double wall = 0, cpu = 0;
    qint64 rows = 0, packedBytes = 0;
    long rssEarlyKb = 0, rssEndKb = 0;
};

void PointConfig(const QString& work, int method)
{
    Cfg = TCfg();
    SetRunFolders({});
    CfgDefaults();
    EditRunFolders([&](TRunFolders& f) { f.channels = 2 * Cards; });
    EditRunFolders([&](TRunFolders& f) { f.dbDir = work + QStringLiteral("db/"); });
    for (int c = 1; c <= MaxChannels; ++c) {
        const auto i = size_t(c);
        EditRunFolders(
            [&](TRunFolders& f) { f.rings[i] = work + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0')); });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords[i] = 2000000; }); // no wrap within the run
        Cfg.Pack_Meth[i] = method;
        Cfg.Pack_QF[i] = 50;
        Cfg.Pack_XF[i] = 32;
        Cfg.Pack_AF[i] = 1;
        Cfg.recMinLen[i] = 4;
    }
}

// withIndex: the call index runs and hears of every row; its thread's time (until it has taken the last row)
// is in the CPU time.
Result RunPipeline(const QStringList& files, const QString& work, int method, int minutes, bool withIndex = false)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    PointConfig(work, method);
    SetJournalFolder(work + QStringLiteral("SJ/"));
    TClock clock;
    TPVXDataSource ds;
    RecordSchema::Define(ds.DefFields());
    Result r;
    {
        TCallIndexer index(TCallFolders{RunFolders()->dbDir, {}, {}});
        Tfrm_SvPack pack(nullptr, &clock);
        pack.SetDataSource(&ds);
        pack.HandOver().BuildBufferPaths();
        pack.OpenDayTable(QDate::currentDate());
        if (withIndex) {
            index.Start();
            index.WaitIdle(60000);
            pack.SetCallIndex(&index);
        }
        auto* vas = new TVAS(nullptr, &clock, 0);
        int ended = 0;
        vas->OnLineEnded = [&ended](TVAS*, int, const QString&) { ++ended; };
        Tfrm_SvVX vx(nullptr, vas);
        vx.SetHandOver(&pack.HandOver());
        for (int k = 0; k < Cards; ++k)
            vx.Settings.DevFile[size_t(k)] = TVirtualCard{files[k], false, false};
        for (int ch = 1; ch <= MaxChannels; ++ch)
            vx.Settings.RecState[size_t(ch)] = TRecMode::Automatic;

        QElapsedTimer timer;
        timer.start();
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        const qint64 wall0 = clock.WallMs();
        const qint64 sixthMs = qint64(minutes) * 60 * 1000 / 6;
        pack.SwitchPackingOn();
        vx.ApplySettings();
        QEventLoop loop;
        while (ended < Cards || pack.HandOver().WaitingTotal() > 0) {
            loop.processEvents(QEventLoop::AllEvents, 50);
            // Early in the run: the cards' sound clock has passed a sixth of the files (the 10th minute of 60).
            if (r.rssEarlyKb == 0 && clock.IsStreamDriven(0) && clock.NowMs(0) - wall0 >= sixthMs)
                r.rssEarlyKb = RssKb();
            if (ended >= Cards && pack.HandOver().WaitingTotal() > 0)
                QThread::msleep(5);
        }
        pack.StopAndWaitPacking();
        if (withIndex)
            index.WaitIdle(600000);
        r.wall = double(timer.nsecsElapsed()) / 1e9;
        r.cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
        pack.SetCallIndex(nullptr);
        r.rssEndKb = RssKb();
        r.rows = ds.RecordCount();
        for (int c = 1; c <= MaxChannels; ++c)
            r.packedBytes += QFileInfo(RunFolders()->rings[size_t(c)]).size();
    }
    ds.Close();
    SetJournalFolder(QString());
    return r;
}

// The sox + lame anchor: each channel of each card split on silence into segments, every segment encoded.
Result RunAnchor(const QStringList& files, const QString& work, bool splitOnSilence)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    Result r;
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    for (int k = 0; k < files.size(); ++k) {
        for (int side = 1; side <= 2; ++side) {
            const QString dir = work + QStringLiteral("c%1_%2/").arg(k).arg(side);
            QDir().mkpath(dir);
            const QString mono = dir + QStringLiteral("line.wav");
            Run(QStringLiteral("sox"),
                {QStringLiteral("-V1"), files[k], mono, QStringLiteral("remix"), QString::number(side)});
            QStringList segments;
            if (splitOnSilence) {
                // A segment starts at sound above 1 % and ends after 2 s below it, as the switch's off-delay.
                Run(QStringLiteral("sox"),
                    {QStringLiteral("-V1"), mono, dir + QStringLiteral("seg.wav"), QStringLiteral("silence"),
                     QStringLiteral("1"), QStringLiteral("0.05"), QStringLiteral("1%"), QStringLiteral("1"),
                     QStringLiteral("2.0"), QStringLiteral("1%"), QStringLiteral(":"), QStringLiteral("newfile"),
                     QStringLiteral(":"), QStringLiteral("restart")});
                for (const QString& f : QDir(dir).entryList({QStringLiteral("seg*.wav")}, QDir::Files))
                    segments << dir + f;
            } else {
                segments << mono;
            }
            for (const QString& s : segments) {
                // The product's encoder settings: 8 kbit/s CBR mono at 8 kHz, quality 7, no tag frame, and none
                // of the command line's extras (ReplayGain analysis).
                Run(QStringLiteral("lame"),
                    {QStringLiteral("--quiet"), QStringLiteral("-q"), QStringLiteral("7"), QStringLiteral("--cbr"),
                     QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("-m"), QStringLiteral("m"),
                     QStringLiteral("--resample"), QStringLiteral("8"), QStringLiteral("-t"),
                     QStringLiteral("--noreplaygain"), s, s + QStringLiteral(".mp3")});
                r.packedBytes += QFileInfo(s + QStringLiteral(".mp3")).size();
                ++r.rows;
            }
        }
    }
    r.wall = double(timer.nsecsElapsed()) / 1e9;
    r.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
    QDir(work).removeRecursively();
    return r;
}

// Real time: one card, listing to row.
void RunLatency(const QString& dir, const QString& work)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    PointConfig(work, 1);
    EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
    SetJournalFolder(work + QStringLiteral("SJ/"));
    const std::vector<QByteArray> phrases = SpokenPhrases(dir);
    // Three calls of one phrase each on the left input, 6 s apart.
    std::vector<unsigned char> frames(size_t(30 * Rate * 2), 128);
    for (int call = 0; call < 3; ++call) {
        const QByteArray& p = phrases[size_t(call)];
        for (qsizetype j = 0; j < p.size(); ++j)
            frames[size_t(2 * (qint64(call) * 9 * Rate + Rate + j))] = static_cast<unsigned char>(p[j]);
    }
    const QString file = work + QStringLiteral("latency.wav");
    WriteStereo8(file, frames);

    TClock clock;
    TPVXDataSource ds;
    RecordSchema::Define(ds.DefFields());
    std::vector<double> latencies;
    {
        Tfrm_SvPack pack(nullptr, &clock);
        pack.SetDataSource(&ds);
        pack.HandOver().BuildBufferPaths();
        pack.OpenDayTable(QDate::currentDate());
        auto* vas = new TVAS(nullptr, &clock, 0);
        bool ended = false;
        vas->OnLineEnded = [&ended](TVAS*, int, const QString&) { ended = true; };
        Tfrm_SvVX vx(nullptr, vas);
        vx.SetHandOver(&pack.HandOver());
        vx.Settings.DevFile[0] = TVirtualCard{file, true, false};
        vx.Settings.RecState[1] = TRecMode::Automatic;
        vx.Settings.RecState[2] = TRecMode::Off;
        QElapsedTimer timer;
        timer.start();
        std::vector<qint64> listed;
        vx.OnRecordListed = [&](int, qint64, qint64 size) {
            if (size > 0)
                listed.push_back(timer.elapsed());
        };
        QObject::connect(&pack, &Tfrm_SvPack::RowAdded, &pack, [&] {
            if (latencies.size() < listed.size())
                latencies.push_back(double(timer.elapsed() - listed[latencies.size()]));
        });
        pack.SwitchPackingOn();
        vx.ApplySettings();
        QEventLoop loop;
        while (!ended || pack.HandOver().WaitingTotal() > 0)
            loop.processEvents(QEventLoop::AllEvents, 20);
        PauseWithMessages(300);
        pack.StopAndWaitPacking();
        std::printf(
            "\nLatency, real time (one card, method 1, CycleTime %d ms): end of a call (its listing) to its row\n",
            pack.CycleTime.load());
        for (size_t i = 0; i < latencies.size(); ++i)
            std::printf("  call %zu: %.0f ms\n", i + 1, latencies[i]);
        const double worst = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
        std::printf("  worst %.0f ms; goal <= CycleTime + 100 = %d ms: %s\n", worst, pack.CycleTime.load() + 100,
                    worst <= pack.CycleTime.load() + 100 ? "met" : "missed");
    }
    ds.Close();
    SetJournalFolder(QString());
}

void Print(const char* name, const Result& r, double soundSeconds)
{
    // Speeds divide the sound of all channels together: 57,600 s handled in 100 s show 576. The
    // last column is bytes per second of the run, not per second of sound.
    std::printf("%-34s %9.1f %9.1f %7lld %12.0f", name, soundSeconds / r.wall, soundSeconds / std::max(r.cpu, 1e-9),
                static_cast<long long>(r.rows), double(r.packedBytes) / r.wall);
    if (r.rssEndKb > 0)
        std::printf("   RSS %ld -> %ld KiB (%+.1f %%)", r.rssEarlyKb, r.rssEndKb,
                    100.0 * double(r.rssEndKb - r.rssEarlyKb) / double(std::max(1L, r.rssEarlyKb)));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--minutes")));
    const int minutes = at > 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 60;
    const int d = int(args.indexOf(QStringLiteral("--dir")));
    QString dir =
        d > 0 && d + 1 < args.size() ? args[d + 1] : QDir::tempPath() + QStringLiteral("/sorva_bench_pipeline");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const bool skipAnchor = args.contains(QStringLiteral("--skip-anchor"));

    const QStringList files = MakeCardFiles(dir, minutes);
    const double sound = 16.0 * minutes * 60.0;
    std::printf("End to end: %d cards (16 channels) x %d min of call-like speech, as fast as possible\n", Cards,
                minutes);
    std::printf("%-34s %9s %9s %7s %12s\n", "", "x real", "x CPU", "rows", "packed B/s");
    const Result m1 = RunPipeline(files, dir + QStringLiteral("run/"), 1, minutes);
    Print("pipeline, method 1 (picture)", m1, sound);
    const Result m1i = RunPipeline(files, dir + QStringLiteral("run/"), 1, minutes, true);
    Print("pipeline, method 1, call index on", m1i, sound);
    std::printf("call index share of the CPU (method 1, index on vs off): %+.2f %% (goal < 2 %%)\n",
                100.0 * (m1i.cpu - m1.cpu) / std::max(m1.cpu, 1e-9));
    const Result m4 = RunPipeline(files, dir + QStringLiteral("run/"), 4, minutes);
    Print("pipeline, method 4 (MP3 8 kbit/s)", m4, sound);
    if (!skipAnchor) {
        const Result anchor = RunAnchor(files, dir + QStringLiteral("anchor/"), true);
        Print("anchor: sox silence split + lame", anchor, sound);
        const Result lame = RunAnchor(files, dir + QStringLiteral("anchor/"), false);
        Print("lame alone on each channel", lame, sound);
        std::printf(
            "\nmethod 1 vs anchor: %.2fx faster; method 4 vs anchor: %.2fx faster; method 4 CPU / lame alone CPU: "
            "%.2f (goal <= 1.15)\n",
            anchor.wall / m1.wall, anchor.wall / m4.wall, m4.cpu / std::max(lame.cpu, 1e-9));
    }
    RunLatency(dir, dir + QStringLiteral("latency/"));
    QDir(dir + QStringLiteral("run/")).removeRecursively();
    return 0;
}
