#include "pack/Mp3Codec.h"

#include "pack/AcmCodecs.h"

#include <cstring>
#include <lame/lame.h>
#include <mpg123.h>
#include <mutex>
#include <vector>

namespace {

// mpg123 puts 529 samples of synthesis delay in front of the sound when it does not trim (its gapless mode needs
// a tag we do not write).
constexpr int DecoderDelay = 529;

std::mutex lameSetupLock; // LAME fills shared tables when it first sets up

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

struct LameHandle {
    lame_global_flags* g = nullptr;
    LameHandle() = default;
    LameHandle(const LameHandle&) = delete;
    LameHandle& operator=(const LameHandle&) = delete;
    ~LameHandle() { reset(); }
    void reset()
    {
        if (g)
            lame_close(g);
        g = nullptr;
    }
};

bool setupLame(LameHandle& h, int kbps)
{
    h.g = lame_init();
    if (!h.g)
        return false;
    lame_set_in_samplerate(h.g, 8000);
    lame_set_out_samplerate(h.g, 8000);
    lame_set_num_channels(h.g, 1);
    lame_set_mode(h.g, MONO);
    lame_set_VBR(h.g, vbr_off);
    lame_set_brate(h.g, kbps);
    lame_set_bWriteVbrTag(h.g, 0);
    lame_set_write_id3tag_automatic(h.g, 0);
    lame_set_quality(h.g, 7);
    std::lock_guard<std::mutex> lock(lameSetupLock);
    return lame_init_params(h.g) >= 0;
}

struct MemSource {
    const unsigned char* data = nullptr;
    qint64 size = 0;
    qint64 pos = 0;
};

mpg123_ssize_t memRead(void* handle, void* buf, size_t count)
{
    auto* m = static_cast<MemSource*>(handle);
    const qint64 n = qBound<qint64>(0, m->size - m->pos, qint64(count));
    if (n > 0)
        std::memcpy(buf, m->data + m->pos, size_t(n));
    m->pos += n;
    return mpg123_ssize_t(n);
}

off_t memSeek(void* handle, off_t offset, int whence)
{
    auto* m = static_cast<MemSource*>(handle);
    const qint64 base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    const qint64 to = base + offset;
    if (to < 0 || to > m->size)
        return -1;
    m->pos = to;
    return off_t(to);
}

mpg123_handle* newMpg123()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h)
        return nullptr;
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(h);
    if (mpg123_format(h, 8000, MPG123_MONO, MPG123_ENC_SIGNED_16) != MPG123_OK
        || mpg123_replace_reader_handle(h, memRead, memSeek, nullptr) != MPG123_OK) {
        mpg123_delete(h);
        return nullptr;
    }
    return h;
}

} // namespace

namespace Mp3Codec {

// ---- coding ---------------------------------------------------------------------------------------------------
//
// A kept encoder codes each piece as the stream a fresh one would make: LAME starts a stream with a fixed number
// of buffered silent samples in front of the sound (its delay, less the MDCT look-back); a kept encoder still
// holds the silent tail of the previous piece instead. When that tail is at least as long as the fresh start and
// the new piece begins with silence (the padding around every block), the surplus is taken off the piece's
// silent front: the encoder then sees exactly the samples a fresh one would. Every piece ends as LAME's own
// flush ends it (the same number of frames) and with the bit reservoir drained, so its first frame refers to
// nothing before it and the piece decodes alone, aligned as before.

struct Encoder::State {
    LameHandle lame;
    int kbps = 0;
    qint64 fed = 0; // samples given to LAME since it was set up
    qint64 trailingSilence = 0; // silent samples at the end of what it was given
    int pieces = 0;

    void reset()
    {
        lame.reset();
        kbps = 0;
        fed = 0;
        trailingSilence = 0;
        pieces = 0;
    }
};

namespace {

// LAME's MDCT look-back: of its delay, this many samples are not buffered in front of a fresh stream.
constexpr int LameMdctDelay = 48;
// A kept encoder is set up anew after this many pieces, so its frame counter never runs out in a years-long run.
constexpr int PiecesPerSetup = 4096;

qint64 leadingSilence(const quint8* pcm, qint64 count)
{
    qint64 n = 0;
    while (n < count && AcmCodecs::To16(pcm[n]) == 0)
        ++n;
    return n;
}

} // namespace

Encoder::Encoder()
    : state_(std::make_unique<State>())
{
}
Encoder::~Encoder() = default;

bool Encoder::Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error,
                     const std::function<bool(qint64 done)>& goOn)
{
    State& s = *state_;
    coded.clear();
    qint64 skip = 0;
    bool kept = s.lame.g && s.kbps == kbps && s.pieces < PiecesPerSetup;
    if (kept) {
        const qint64 freshStart = lame_get_encoder_delay(s.lame.g) - LameMdctDelay;
        const qint64 buffered = freshStart + s.fed - qint64(lame_get_framesize(s.lame.g)) * lame_get_frameNum(s.lame.g);
        skip = buffered - freshStart;
        kept = skip >= 0 && buffered <= s.trailingSilence && skip <= leadingSilence(pcm, count);
    }
    if (!kept) {
        s.reset();
        if (!setupLame(s.lame, kbps))
            return fail(error, QStringLiteral("LAME cannot code 8 kHz mono at %1 kbit/s").arg(kbps));
        s.kbps = kbps;
        skip = 0;
    }
    const int frameSize = lame_get_framesize(s.lame.g);
    const int firstFrame = lame_get_frameNum(s.lame.g);
    std::vector<short> in(8192);
    std::vector<unsigned char> out(size_t(1.25 * double(in.size())) + 7200);
    auto feed = [&](const short* samples, int n) {
        const int w = lame_encode_buffer(s.lame.g, samples, samples, n, out.data(), int(out.size()));
        if (w < 0)
            return false;
        coded.append(reinterpret_cast<const char*>(out.data()), w);
        s.fed += n;
        return true;
    };
    for (qint64 done = skip; done < count;) {
        if (goOn && !goOn(done)) {
            s.reset(); // the stream is left unfinished: the next piece starts on a fresh encoder
            return fail(error, QStringLiteral("stopped"));
        }
        const int n = int(qMin<qint64>(qint64(in.size()), count - done));
        for (int i = 0; i < n; ++i)
            in[size_t(i)] = AcmCodecs::To16(pcm[done + i]);
        if (!feed(in.data(), n)) {
            s.reset();
            return fail(error, QStringLiteral("LAME failed while coding"));
        }
        done += n;
    }
    qint64 tail = 0;
    while (tail < count - skip && AcmCodecs::To16(pcm[count - 1 - tail]) == 0)
        ++tail;
    s.trailingSilence = tail == count - skip ? s.trailingSilence + tail : tail;

    // As many frames as LAME's flush makes for a piece of this length: the delay, the piece, and the end padding
    // (up to the next frame boundary, at least one frame's worth).
    const qint64 rem = count % frameSize;
    const qint64 endPadding = rem == 0 ? frameSize : 2 * qint64(frameSize) - rem;
    const qint64 frames = (lame_get_encoder_delay(s.lame.g) + count + endPadding) / frameSize;
    const std::vector<short> silence(size_t(frameSize), 0);
    while (lame_get_frameNum(s.lame.g) - firstFrame < frames) {
        if (!feed(silence.data(), frameSize)) {
            s.reset();
            return fail(error, QStringLiteral("LAME failed at the end"));
        }
        s.trailingSilence += frameSize;
    }
    const int w = lame_encode_flush_nogap(s.lame.g, out.data(), int(out.size()));
    if (w < 0) {
        s.reset();
        return fail(error, QStringLiteral("LAME failed at the end (%1)").arg(w));
    }
    coded.append(reinterpret_cast<const char*>(out.data()), w);
    ++s.pieces;
    return true;
}

bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error)
{
    return Encode(kbps, pcm, count, coded, error, {});
}

bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error,
            const std::function<bool(qint64 done)>& goOn)
{
    Encoder encoder;
    return encoder.Encode(kbps, pcm, count, coded, error, goOn);
}

// ---- decoding -------------------------------------------------------------------------------------------------

struct Decoder::Handle {
    mpg123_handle* h = nullptr;
    bool failed = false; // set-up failed once: not tried again
    ~Handle()
    {
        if (h)
            mpg123_delete(h);
    }
};

Decoder::Decoder()
    : handle_(std::make_unique<Handle>())
{
}
Decoder::~Decoder() = default;

bool Decoder::Decode(const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error)
{
    Handle& m = *handle_;
    if (!m.h && !m.failed) {
        m.h = newMpg123();
        m.failed = !m.h;
    }
    if (!m.h)
        return fail(error, QStringLiteral("mpg123 cannot be set up"));
    MemSource src{coded, count, 0};
    // Opening a stream resets the decoder: nothing of the previous piece is carried into this one.
    if (mpg123_open_handle(m.h, &src) != MPG123_OK)
        return fail(error, QStringLiteral("mpg123 cannot open the coded data"));
    struct Closer {
        mpg123_handle* h;
        ~Closer() { mpg123_close(h); }
    } closer{m.h};
    pcm.clear();
    qint64 skip = TotalDelay();
    std::vector<short> buf(4608);
    for (;;) {
        size_t got = 0;
        const int rc = mpg123_read(m.h, buf.data(), buf.size() * sizeof(short), &got);
        const qint64 n = qint64(got / sizeof(short));
        const qint64 from = qMin(skip, n);
        skip -= from;
        if (n > from) {
            if (pcm.size() + (n - from) > maxSamples)
                return fail(error, QStringLiteral("coded data decode to more samples than allowed"));
            const qsizetype at = pcm.size();
            pcm.resize(at + qsizetype(n - from));
            auto* out = reinterpret_cast<quint8*>(pcm.data()) + at;
            for (qint64 i = from; i < n; ++i)
                out[i - from] = AcmCodecs::To8(buf[size_t(i)]);
        }
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT)
            continue;
        if (rc == MPG123_DONE)
            break;
        if (pcm.isEmpty())
            return fail(error, QStringLiteral("mpg123: %1").arg(QString::fromUtf8(mpg123_strerror(m.h))));
        break;
    }
    return true;
}

bool Decode(const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error)
{
    Decoder decoder;
    return decoder.Decode(coded, count, maxSamples, pcm, error);
}

bool Available()
{
    // Asked before every block is coded or decoded: the answer cannot change while the program runs.
    static const bool available = [] {
        LameHandle lame;
        mpg123_handle* m = newMpg123();
        const bool ok = setupLame(lame, 8) && m;
        if (m)
            mpg123_delete(m);
        return ok;
    }();
    return available;
}

int TotalDelay()
{
    static const int delay = [] {
        LameHandle lame;
        return setupLame(lame, 8) ? lame_get_encoder_delay(lame.g) + DecoderDelay : DecoderDelay + 576;
    }();
    return delay;
}

FrameInfo FrameHeader(const quint8 h[4])
{
    // Bitrates in kbit/s by index: MPEG 1 Layer III, then MPEG 2 and 2.5 Layer III.
    static constexpr int kRates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static constexpr int kSampleRates[3] = {44100, 48000, 32000};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return {};
    const int version = (h[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layer = (h[1] >> 1) & 3; // 1: Layer III
    const int rateIndex = h[2] >> 4;
    const int srIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || srIndex == 3)
        return {};
    const bool mpeg1 = version == 3;
    const int kbps = kRates[mpeg1 ? 0 : 1][rateIndex];
    if (kbps == 0)
        return {};
    const int sampleRate = kSampleRates[srIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int samples = mpeg1 ? 1152 : 576;
    const int padding = (h[2] >> 1) & 1;
    return FrameInfo{samples / 8 * kbps * 1000 / sampleRate + padding, samples};
}

} // namespace Mp3Codec
