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

bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error)
{
    return Encode(kbps, pcm, count, coded, error, {});
}

bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error,
            const std::function<bool(qint64 done)>& goOn)
{
    LameHandle lame;
    if (!setupLame(lame, kbps))
        return fail(error, QStringLiteral("LAME cannot code 8 kHz mono at %1 kbit/s").arg(kbps));
    coded.clear();
    std::vector<short> in(8192);
    std::vector<unsigned char> out(size_t(1.25 * double(in.size())) + 7200);
    qint64 done = 0;
    while (done < count) {
        if (goOn && !goOn(done))
            return fail(error, QStringLiteral("stopped"));
        const int n = int(qMin<qint64>(qint64(in.size()), count - done));
        for (int i = 0; i < n; ++i)
            in[size_t(i)] = AcmCodecs::To16(pcm[done + i]);
        const int w = lame_encode_buffer(lame.g, in.data(), in.data(), n, out.data(), int(out.size()));
        if (w < 0)
            return fail(error, QStringLiteral("LAME failed while coding (%1)").arg(w));
        coded.append(reinterpret_cast<const char*>(out.data()), w);
        done += n;
    }
    const int w = lame_encode_flush(lame.g, out.data(), int(out.size()));
    if (w < 0)
        return fail(error, QStringLiteral("LAME failed at the end (%1)").arg(w));
    coded.append(reinterpret_cast<const char*>(out.data()), w);
    return true;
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

Decoder::Decoder() : m_handle(std::make_unique<Handle>()) {}
Decoder::~Decoder() = default;

bool Decoder::Decode(const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error)
{
    Handle& m = *m_handle;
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

} // namespace Mp3Codec
