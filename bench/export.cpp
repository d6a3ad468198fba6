// Record export against the bare decoders: one 5-minute call of each pack method, and a series of 100 calls,
// unpacked from a packed ring into WAV files by the export core (UnpackToWav: ring reads, block decoding, WAV
// writing under a temporary name, rename), in multiples of real time. Two anchors from the same run on the same
// payload (each call cut into the same 64 KiB blocks, padded and coded as the packer does):
//   bare     the decoder alone on the coded blocks in memory (libjpeg-turbo, libsndfile, mpg123), its output
//            left in 16-bit samples (8-bit for the pictures); PCM has no decoder, its bare work is bare+io;
//   bare+io  what any exporter must do besides: for each call a WAV file created, its 44-byte header written,
//            each coded block read from a file (opened once for the run) with one read, decoded, converted to
//            8-bit samples and written with one write, and the file closed.
// The export counts, on top of bare+io: the ring's block headers (one read each), the checks of the source and
// target, the hidden temporary and its rename, the amplitude divisor and the progress and cancel polls.
// Each figure is CPU time of the working thread, the best of several rounds of at least 0.25 s each (the
// machine is shared). Goal: export within 15 % of bare+io (and of bare where no file I/O dominates).
// The files lie in the temporary folder: TMPDIR=/dev/shm measures the work without the disk's file system
// (whose block allocation and write-back, started when a file is replaced, both sides pay).
// Run: bench_export [rounds, default 5] [seconds of the call, default 300] [calls in the series, default 100]
//                   [methods, default 012345]

#include "BareCodecs.h"
#include "pack/RecordExport.h"
#include "pack/TJPegThreadMan.h"
#include "pack/TVXAcm.h"
#include "pack/TWavPack.h"
#include "signal/SyntheticSpeech.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int BlockSize = 65536;
constexpr int JpegQuality = 50;

// CPU seconds of this thread: other programs on the shared machine do not count.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU time of one run of each job: every round runs each job, in turn, for at least a quarter of a second
// and takes the mean; the best round of a job counts (a round that was disturbed is slower, never faster). The
// jobs alternate so that all of them see the same conditions of the shared machine.
std::vector<double> Best(int rounds, const std::vector<std::function<void()>>& jobs)
{
    std::vector<double> best(jobs.size(), 1e300);
    for (int r = 0; r < rounds; ++r) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            const double t0 = ThreadSeconds();
            int runs = 0;
            double elapsed = 0;
            do {
                jobs[j]();
                ++runs;
                elapsed = ThreadSeconds() - t0;
            } while (elapsed < 0.25);
            best[j] = std::min(best[j], elapsed / runs);
        }
    }
    return best;
}

// Packs samples as recordings of callSamples each, one after the other, into a ring of `records` records;
// returns each recording's byte position.
std::vector<qint64> PackCalls(const QString& ring, qint64 records, const QByteArray& samples, qint64 callSamples,
                              int method, const QString& scratch)
{
    QFile f(scratch);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(samples);
    f.close();
    QFile::remove(ring);
    std::vector<qint64> starts;
    qint64 pos = 0;
    for (qint64 at = 0; at < samples.size(); at += callSamples) {
        TWavPack pack;
        pack.src_Freq = 8000;
        pack.Start(scratch, 0, at, std::min<qint64>(callSamples, samples.size() - at), 0, ring, pos, JpegQuality, 32, 1,
                   records, method);
        do {
            pack.LoadNextBlock();
            pack.PackBlock();
            pack.Append();
        } while (!pack.IsLastBlock());
        starts.push_back(pos);
        pos += (pack.RecordBytes + 1023) / 1024 * 1024;
    }
    return starts;
}

// The coded blocks of the bare codec for a method: the same cut, padding and quality as the packer's.
struct Payload {
    std::vector<std::vector<unsigned char>> streams; // JPEG pictures or MP3 blocks
    std::vector<Mem> sndfile; // ADPCM or GSM blocks
    std::vector<QByteArray> raw; // PCM blocks
    std::vector<size_t> callEnd; // for each call: the index after its last coded unit
    qint64 bytes = 0;
};

Payload Code(int method, const QByteArray& samples, qint64 callSamples)
{
    Payload p;
    for (qint64 call = 0; call < samples.size(); call += callSamples) {
        const qint64 callEnd = std::min<qint64>(samples.size(), call + callSamples);
        for (qint64 at = call; at < callEnd; at += BlockSize) {
            const qint32 n = qint32(std::min<qint64>(BlockSize, callEnd - at));
            const auto* s = reinterpret_cast<const quint8*>(samples.constData()) + at;
            if (method == 0) {
                p.raw.emplace_back(reinterpret_cast<const char*>(s), n);
                p.bytes += n;
            } else if (method == 1) {
                qint64 off = 0;
                for (const QSize& size : TJPegThreadMan::CutPictures(n, 32, n / 32)) {
                    std::vector<unsigned char> rgb(size_t(size.width()) * size_t(size.height()) * 3);
                    for (size_t i = 0; i < rgb.size() / 3; ++i)
                        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = s[off + qint64(i)];
                    off += qint64(size.width()) * size.height();
                    p.streams.push_back(jpegEncode(rgb, size.width(), size.height(), JpegQuality));
                    p.bytes += qint64(p.streams.back().size());
                }
            } else {
                // The codecs of the packer code a padded block (silence around it).
                const qint32 padded = TVXAcm::PaddedLength(n);
                std::vector<short> s16(size_t(padded), 0);
                const qint32 front = TVXAcm::PaddingInFront(n);
                for (qint32 i = 0; i < n; ++i)
                    s16[size_t(front + i)] = short((int(s[i]) - 128) << 8);
                if (method == 2 || method == 3) {
                    p.sndfile.push_back(sndfileEncode(method == 2 ? SF_FORMAT_MS_ADPCM : SF_FORMAT_GSM610, s16));
                    p.bytes += qint64(p.sndfile.back().b.size());
                } else {
                    p.streams.push_back(lameEncode(method == 4 ? 8 : 16, s16));
                    p.bytes += qint64(p.streams.back().size());
                }
            }
        }
        p.callEnd.push_back(method == 0                      ? p.raw.size()
                                : method == 2 || method == 3 ? p.sndfile.size()
                                                             : p.streams.size());
    }
    return p;
}

using Sink = std::function<void(const void*, size_t)>;

// The bare decoder over the coded units [from, to) of the payload; with a sink, the decoded samples go to it as
// 8-bit samples (the WAV file of bare+io).
void Decode(int method, const Payload& p, const Sink& sink, size_t from, size_t to)
{
    // Buffers kept from call to call, as a decoding loop keeps them: a fresh large buffer per call would be
    // mapped anew by the allocator, and its page faults would be timed instead of the decoder.
    static std::vector<short> out16;
    static std::vector<unsigned char> grey;
    static std::vector<unsigned char> out8;
    const auto emit16 = [&] {
        if (!sink)
            return;
        out8.resize(out16.size());
        for (size_t i = 0; i < out16.size(); ++i)
            out8[i] = quint8((out16[i] >> 8) + 128);
        sink(out8.data(), out8.size());
    };
    static QByteArray copy(BlockSize, 0);
    for (size_t u = from; u < to; ++u) {
        switch (method) {
        case 0:
            std::memcpy(copy.data(), p.raw[u].constData(), size_t(p.raw[u].size()));
            if (sink)
                sink(copy.constData(), size_t(p.raw[u].size()));
            break;
        case 1:
            jpegDecode(p.streams[u], grey);
            if (sink)
                sink(grey.data(), grey.size());
            break;
        case 2:
        case 3:
            sndfileDecode(p.sndfile[u], out16);
            emit16();
            break;
        default:
            mpg123Decode(p.streams[u], out16);
            emit16();
            break;
        }
    }
}

void Decode(int method, const Payload& p, const Sink& sink)
{
    Decode(method, p, sink, 0, p.callEnd.empty() ? 0 : p.callEnd.back());
}

// The coded bytes of one unit of the payload.
size_t UnitBytes(int method, const Payload& p, size_t u)
{
    return method == 0               ? size_t(p.raw[u].size())
        : method == 2 || method == 3 ? p.sndfile[u].b.size()
                                     : p.streams[u].size();
}

// bare+io: for each call, a WAV file of its own; each coded unit read from the file (one read into a buffer kept
// for the next, as a reader of blocks does), decoded, and its samples written.
void DecodeWithIo(int method, const Payload& p, const QString& packedFile, const QString& wav)
{
    const QByteArray packedName = QFile::encodeName(packedFile);
    const QByteArray wavName = QFile::encodeName(wav);
    const int in = ::open(packedName.constData(), O_RDONLY | O_CLOEXEC);
    static std::vector<char> packed;
    static const char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    qint64 offset = 0;
    size_t unit = 0;
    for (size_t call = 0; call < p.callEnd.size(); ++call) {
        const int out = ::open(wavName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = ::write(out, header, sizeof header) == qint64(sizeof header);
        const Sink sink = [out, &ok](const void* data, size_t n) { ok = ::write(out, data, n) == qint64(n) && ok; };
        for (; unit < p.callEnd[call]; ++unit) {
            packed.resize(UnitBytes(method, p, unit));
            ok = ::pread(in, packed.data(), packed.size(), offset) == qint64(packed.size()) && ok;
            offset += qint64(packed.size());
            Decode(method, p, sink, unit, unit + 1);
        }
        ok = ::close(out) == 0 && ok;
        if (!ok)
            std::fprintf(stderr, "bare+io: a read or write failed\n");
    }
    ::close(in);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double callSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 300.0;
    const int seriesCalls = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    const QString methods = argc > 4 ? QString::fromLatin1(argv[4]) : QStringLiteral("012345");
    mpg123_init();
    QTemporaryDir dir;
    const QString ring = dir.filePath(QStringLiteral("ring.pkc"));
    const QString scratch = dir.filePath(QStringLiteral("source.raw"));
    const QString packedCopy = dir.filePath(QStringLiteral("packed.bin"));
    const QString wav = dir.filePath(QStringLiteral("out.wav"));

    const qint64 callSamples = qint64(callSeconds * 8000);
    const qint64 seriesCallSamples = 8000 * 20; // 20-second calls in the series
    const QByteArray call = SyntheticSpeech::Make(callSamples, 2026);
    const QByteArray series = SyntheticSpeech::Make(seriesCallSamples * seriesCalls, 14);
    const qint64 records = (callSamples + qint64(seriesCalls) * seriesCallSamples) / 1024 * 2 + 4096;

    std::printf("bench_export: best of %d rounds; one call of %.0f s; a series of %d calls of %lld s\n", rounds,
                callSeconds, seriesCalls, (long long)(seriesCallSamples / 8000));
    std::printf("%-24s %-8s %11s %11s %11s %9s %9s\n", "method", "what", "export xRT", "bare xRT", "bare+io xRT",
                "vs bare", "vs b+io");
    const char* names[] = {"0 PCM (file I/O)",     "1 SMP q50 (libjpeg)", "2 MS ADPCM (sndfile)",
                           "3 GSM 6.10 (sndfile)", "4 MP3 8k (mpg123)",   "5 MP3 16k (mpg123)"};
    for (int method = 0; method <= 5; ++method) {
        if (!methods.contains(QChar(u'0' + method)))
            continue;
        for (const bool isSeries : {false, true}) {
            const QByteArray& samples = isSeries ? series : call;
            const qint64 perCall = isSeries ? seriesCallSamples : callSamples;
            const std::vector<qint64> starts = PackCalls(ring, records, samples, perCall, method, scratch);
            const Payload payload = Code(method, samples, perCall);
            {
                QFile copy(packedCopy); // the bytes bare+io reads: as many as the payload
                copy.open(QIODevice::WriteOnly | QIODevice::Truncate);
                copy.write(QByteArray(qsizetype(payload.bytes), '\x5a'));
            }
            bool ok = true;
            const std::vector<double> t =
                Best(rounds,
                     {[&] {
                          for (const qint64 start : starts)
                              ok = UnpackToWav(ring, records, start, wav).ok && ok;
                      },
                      [&] { Decode(method, payload, {}); }, [&] { DecodeWithIo(method, payload, packedCopy, wav); }});
            // PCM has no decoder: its bare work is the file I/O of bare+io, not a copy in memory.
            const double tExport = t[0], tBare = method == 0 ? t[2] : t[1], tBareIo = t[2];
            // The anchor must decode as many samples as the export writes (padding aside).
            qint64 decoded = 0;
            Decode(method, payload, [&decoded](const void*, size_t n) { decoded += qint64(n); });
            const double sound = double(samples.size()) / 8000.0;
            std::printf("%-24s %-8s %11.0f %11.0f %11.0f %8.0f%% %8.0f%%%s\n", names[method],
                        isSeries ? "series" : "one call", sound / tExport, sound / tBare, sound / tBareIo,
                        100.0 * (tExport / tBare - 1), 100.0 * (tExport / tBareIo - 1), ok ? "" : "  (export failed)");
            if (decoded < samples.size())
                std::printf("  the bare decoder gave only %lld of %lld samples\n", (long long)decoded,
                            (long long)samples.size());
            std::fflush(stdout);
        }
    }
    std::printf(
        "\nxRT = seconds of sound per CPU second of the working thread; vs = export time over the anchor's - 1.\n");
    return 0;
}
