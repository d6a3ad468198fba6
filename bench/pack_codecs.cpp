// Packing methods against their bare codecs on 10 minutes of speech-like 8 kHz sound made by code.
// For each method: pack and unpack speed (multiples of real time on one core, through the packer and unpacker
// with their plain-file I/O), bytes stored per second of sound, segmental SNR of the unpacked sound, and the bare
// codec on the same samples in the same run (libjpeg-turbo on the same pictures, libsndfile ADPCM and GSM 6.10,
// LAME and mpg123; for PCM, which has no codec, the same bytes read and written in the same blocks) with the
// packer's cost relative to it.
// Run: bench_pack_codecs [seconds of sound, default 600]

#include "BareCodecs.h"
#include "signal/SyntheticSpeech.h"
#include "pack/TVXAcm.h"
#include "pack/TWavPack.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs f once and gives the wall time it took; work that f leaves to other threads counts only as
// far as f waits for it.
double seconds(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double soundSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 600.0;
    const qint64 total = qint64(soundSeconds * 8000);
    const QByteArray speech = SyntheticSpeech::Make(total, 2026);
    QTemporaryDir dir;
    const QString source = dir.filePath("source.raw");
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write(speech);
    }
    // The blocks as the packer cuts them, as 16-bit samples and as the 24-bit pictures of the image method.
    const int blockSize = 65536;
    std::vector<std::vector<short>> blocks16;
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<std::pair<int, int>> pictureSizes;
    for (qint64 at = 0; at < total; at += blockSize) {
        const qint64 n = std::min<qint64>(blockSize, total - at);
        std::vector<short> s(static_cast<size_t>(n));
        for (qint64 i = 0; i < n; ++i)
            s[size_t(i)] = short((int(quint8(speech[at + i])) - 128) << 8);
        blocks16.push_back(std::move(s));
        qint64 off = at;
        for (const QSize& p : TJPegThreadMan::CutPictures(n, 32, qint32(n / 32))) {
            std::vector<unsigned char> rgb(size_t(p.width()) * size_t(p.height()) * 3);
            for (size_t i = 0; i < rgb.size() / 3; ++i)
                rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = quint8(speech[off + qint64(i)]);
            off += qint64(p.width()) * p.height();
            pictures.push_back(std::move(rgb));
            pictureSizes.emplace_back(p.width(), p.height());
        }
    }

    std::printf("pack_codecs: %.0f s of speech-like sound at 8 kHz (%lld bytes), blocks of %d bytes, one core\n",
                soundSeconds, (long long)total, blockSize);
    std::printf("%-22s %10s %10s %10s %10s %8s %8s %9s %9s\n", "method", "pack x RT", "codec x RT", "pack cost",
                "unpack xRT", "dec. xRT", "B/s", "segSNR dB", "vs codec");
    const char* names[] = {"0 PCM (file I/O)", "1 SMP (q90)",        "2 MS ADPCM",
                           "3 GSM 6.10",       "4 MPEG L3 8 kbit/s", "5 MPEG L3 16 kbit/s"};
    double gsmBytes = 0, gsmSnr = 0, smpBytes = 0, smpSnr = 0;
    for (int method = 0; method <= 5; ++method) {
        const QString packed = dir.filePath(QString("m%1.s7w").arg(method));
        const QString wav = dir.filePath(QString("m%1.wav").arg(method));
        QFile::remove(packed);
        const double tPack = seconds([&] {
            TWavPack pack;
            pack.src_CBRec = 1;
            pack.smp_CBRec = 1;
            pack.src_Freq = 8000;
            pack.Start(source, 0, 0, total, 0, packed, 0, 90, 32, 1, 0, method);
            do {
                pack.LoadNextBlock();
                pack.PackBlock();
                pack.Append();
            } while (!pack.IsLastBlock());
        });
        const double tUnpack = seconds([&] {
            TWavUnPack unpack;
            unpack.smp_CBRec = 1;
            unpack.StartUnpack(packed, wav, 0, 0);
            for (;;) {
                if (!unpack.ReadNextBlock())
                    break;
                unpack.DecodeBlock();
                if (!unpack.BlockOk || !unpack.WriteBlock() || unpack.LastBlockRead())
                    break;
            }
        });
        QFile pf(packed);
        const double bytesPerSecond = double(pf.size()) / soundSeconds;
        QFile wf(wav);
        wf.open(QIODevice::ReadOnly);
        const QByteArray back = wf.readAll().mid(44);
        const double snr = SyntheticSpeech::SegmentalSnr(speech, back);

        // The bare codec on the same samples.
        double tCodec = 0, tDecode = 0;
        std::vector<short> out16;
        std::vector<unsigned char> outRgb;
        QByteArray copy(blockSize, 0);
        switch (method) {
        case 0: {
            // PCM has no codec: its work is the file I/O of the same bytes, the source read and a file written in
            // the packer's blocks, then that file read and a WAV file written in the unpacker's.
            const QString plain = dir.filePath(QStringLiteral("pcm.raw"));
            const QString plainWav = dir.filePath(QStringLiteral("pcm.wav"));
            const auto copyFile = [&](const QString& from, const QString& to, const QByteArray& header) {
                QFile in(from), out(to);
                in.open(QIODevice::ReadOnly);
                out.open(QIODevice::WriteOnly | QIODevice::Truncate);
                out.write(header);
                for (qint64 n = in.read(copy.data(), blockSize); n > 0; n = in.read(copy.data(), blockSize))
                    out.write(copy.constData(), n);
            };
            tCodec = seconds([&] { copyFile(source, plain, {}); });
            tDecode = seconds([&] { copyFile(plain, plainWav, QByteArray(44, '\0')); });
            break;
        }
        case 1: {
            std::vector<std::vector<unsigned char>> streams;
            tCodec = seconds([&] {
                for (size_t i = 0; i < pictures.size(); ++i)
                    streams.push_back(jpegEncode(pictures[i], pictureSizes[i].first, pictureSizes[i].second, 90));
            });
            tDecode = seconds([&] {
                for (const auto& s : streams)
                    jpegDecode(s, outRgb);
            });
            break;
        }
        case 2:
        case 3: {
            std::vector<Mem> coded;
            const int format = method == 2 ? SF_FORMAT_MS_ADPCM : SF_FORMAT_GSM610;
            tCodec = seconds([&] {
                for (const auto& b : blocks16)
                    coded.push_back(sndfileEncode(format, b));
            });
            tDecode = seconds([&] {
                for (const auto& c : coded)
                    sndfileDecode(c, out16);
            });
            break;
        }
        default: {
            std::vector<std::vector<unsigned char>> coded;
            tCodec = seconds([&] {
                for (const auto& b : blocks16)
                    coded.push_back(lameEncode(method == 4 ? 8 : 16, b));
            });
            tDecode = seconds([&] {
                for (const auto& c : coded)
                    mpg123Decode(c, out16);
            });
            break;
        }
        }
        std::printf("%-22s %10.0f %10.0f %9.0f%% %10.0f %8.0f %8.0f %9.2f %8.0f%%\n", names[method],
                    soundSeconds / tPack, soundSeconds / tCodec, 100.0 * (tPack / tCodec - 1), soundSeconds / tUnpack,
                    soundSeconds / tDecode, bytesPerSecond, snr, 100.0 * (tUnpack / tDecode - 1));
        if (method == 3) {
            gsmBytes = bytesPerSecond;
            gsmSnr = snr;
        }
        if (method == 1) {
            smpBytes = bytesPerSecond;
            smpSnr = snr;
        }
    }
    std::printf(
        "\ncolumns: pack x RT = seconds of sound packed per second (whole packer with file I/O); codec x RT = the\n"
        "bare codec on the same samples; pack cost = packer time over codec time - 1; unpack/dec. likewise;\n"
        "B/s = bytes stored per second of sound; vs codec = unpacker time over bare decoder time - 1.\n");
    std::printf("SMP at q90 vs GSM 6.10: %.0f vs %.0f bytes per second, segmental SNR %.2f vs %.2f dB\n", smpBytes,
                gsmBytes, smpSnr, gsmSnr);
    return 0;
}
