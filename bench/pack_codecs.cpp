// Packing methods against their bare codecs on 10 minutes of speech-like 8 kHz sound made by code.
// For each method: pack and unpack speed (multiples of real time on one core, through the packer and unpacker
// with their plain-file I/O), bytes stored per second of sound, segmental SNR of the unpacked sound, and the bare
// codec on the same samples in the same run (libjpeg-turbo on the same pictures, libsndfile ADPCM and GSM 6.10,
// LAME and mpg123, memcpy for PCM) with the packer's cost relative to it.
// Run: bench_pack_codecs [seconds of sound, default 600]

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

double seconds(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// --- bare codecs on one block -------------------------------------------------------------------------------

struct Mem {
    std::vector<char> b;
    sf_count_t pos = 0;
};
sf_count_t mLen(void* u) { return sf_count_t(static_cast<Mem*>(u)->b.size()); }
sf_count_t mSeek(sf_count_t o, int w, void* u)
{
    auto* m = static_cast<Mem*>(u);
    m->pos = (w == SEEK_CUR ? m->pos : w == SEEK_END ? sf_count_t(m->b.size()) : 0) + o;
    return m->pos;
}
sf_count_t mRead(void* p, sf_count_t n, void* u)
{
    auto* m = static_cast<Mem*>(u);
    n = std::max<sf_count_t>(0, std::min<sf_count_t>(n, sf_count_t(m->b.size()) - m->pos));
    std::memcpy(p, m->b.data() + m->pos, size_t(n));
    m->pos += n;
    return n;
}
sf_count_t mWrite(const void* p, sf_count_t n, void* u)
{
    auto* m = static_cast<Mem*>(u);
    if (m->pos + n > sf_count_t(m->b.size()))
        m->b.resize(size_t(m->pos + n));
    std::memcpy(m->b.data() + m->pos, p, size_t(n));
    m->pos += n;
    return n;
}
sf_count_t mTell(void* u) { return static_cast<Mem*>(u)->pos; }
SF_VIRTUAL_IO memIo{mLen, mSeek, mRead, mWrite, mTell};

Mem sndfileEncode(int format, const std::vector<short>& s)
{
    Mem m;
    SF_INFO info{8000, 1, 1, SF_FORMAT_WAV | format, 0, 0};
    SNDFILE* f = sf_open_virtual(&memIo, SFM_WRITE, &info, &m);
    sf_writef_short(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
    return m;
}

void sndfileDecode(Mem m, std::vector<short>& out)
{
    m.pos = 0;
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&memIo, SFM_READ, &info, &m);
    out.resize(size_t(info.frames));
    sf_readf_short(f, out.data(), info.frames);
    sf_close(f);
}

std::vector<unsigned char> lameEncode(int kbps, const std::vector<short>& s)
{
    lame_global_flags* g = lame_init();
    lame_set_in_samplerate(g, 8000);
    lame_set_out_samplerate(g, 8000);
    lame_set_num_channels(g, 1);
    lame_set_mode(g, MONO);
    lame_set_VBR(g, vbr_off);
    lame_set_brate(g, kbps);
    lame_set_bWriteVbrTag(g, 0);
    lame_set_quality(g, 7);
    lame_init_params(g);
    std::vector<unsigned char> out(s.size() * 2 + 7200);
    int n = lame_encode_buffer(g, s.data(), s.data(), int(s.size()), out.data(), int(out.size()));
    n += lame_encode_flush(g, out.data() + n, int(out.size()) - n);
    lame_close(g);
    out.resize(size_t(n));
    return out;
}

void mpg123Decode(const std::vector<unsigned char>& in, std::vector<short>& out)
{
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(h);
    mpg123_format(h, 8000, MPG123_MONO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    out.clear();
    std::vector<short> buf(4608);
    size_t got = 0;
    int rc = mpg123_decode(h, in.data(), in.size(), buf.data(), buf.size() * 2, &got);
    for (;;) {
        out.insert(out.end(), buf.begin(), buf.begin() + long(got / 2));
        if (rc == MPG123_ERR || rc == MPG123_NEED_MORE)
            break;
        rc = mpg123_decode(h, nullptr, 0, buf.data(), buf.size() * 2, &got);
    }
    mpg123_delete(h);
}

std::vector<unsigned char> jpegEncode(const std::vector<unsigned char>& rgb, int w, int h, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + size_t(c.next_scanline) * size_t(w) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> out(buf, buf + size);
    free(buf);
    return out;
}

void jpegDecode(const std::vector<unsigned char>& in, std::vector<unsigned char>& rgb)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, in.data(), in.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    rgb.resize(size_t(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = rgb.data() + size_t(d.output_scanline) * d.output_width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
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
    const char* names[] = {"0 PCM", "1 SMP (q90)", "2 MS ADPCM", "3 GSM 6.10", "4 MPEG L3 8 kbit/s", "5 MPEG L3 16 kbit/s"};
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
        case 0:
            tCodec = seconds([&] {
                for (qint64 at = 0; at < total; at += blockSize)
                    std::memcpy(copy.data(), speech.constData() + at, size_t(std::min<qint64>(blockSize, total - at)));
            });
            tDecode = tCodec;
            break;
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
    std::printf("\ncolumns: pack x RT = seconds of sound packed per second (whole packer with file I/O); codec x RT = the\n"
                "bare codec on the same samples; pack cost = packer time over codec time - 1; unpack/dec. likewise;\n"
                "B/s = bytes stored per second of sound; vs codec = unpacker time over bare decoder time - 1.\n");
    std::printf("SMP at q90 vs GSM 6.10: %.0f vs %.0f bytes per second, segmental SNR %.2f vs %.2f dB\n", smpBytes,
                gsmBytes, smpSnr, gsmSnr);
    return 0;
}
