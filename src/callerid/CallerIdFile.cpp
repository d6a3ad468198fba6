/*
 * Streams the start of a sound file into a TCallerIdDecoder as 16-bit mono. A file already at the
 * decoder's rate is read as shorts and averaged in place; any other goes as floats through
 * libsamplerate. Either loop ends at the time limit, the end of the data, a set stop flag, or as
 * soon as the decoder reports Complete. The id is cleared first and filled only at the very end,
 * so a failure leaves it empty.
 */
#include "callerid/CallerIdFile.h"

#include "callerid/TCallerIdDecoder.h"

#include <QFile>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace CallerIdFile {

namespace {

// Always returns false, so a caller can set the reason and leave in one statement; error may be
// null.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SrcDeleter {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

void FeedFloats(TCallerIdDecoder& decoder, const float* samples, long count, std::vector<int16_t>& scratch)
{
    // The caller owns scratch so that its memory is reused from chunk to chunk.
    scratch.resize(size_t(count));
    for (long i = 0; i < count; ++i)
        scratch[size_t(i)] = int16_t(std::clamp(std::lround(samples[i] * 32767.0f), -32768L, 32767L));
    decoder.Feed(scratch.data(), int(count));
}

} // namespace

bool Decode(const QString& fileName, TCallerId* id, QString* error, const std::atomic<bool>* stop)
{
    *id = TCallerId();
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> sf(sf_open(QFile::encodeName(fileName).constData(), SFM_READ, &info));
    if (!sf)
        return Fail(error,
                    QStringLiteral("cannot read \"%1\": %2").arg(fileName, QString::fromUtf8(sf_strerror(nullptr))));
    // The lower bound on the rate also keeps ratio at 8 or less, and with it the size of the
    // resampling buffer.
    if (info.channels < 1 || info.samplerate < 1000)
        return Fail(error, QStringLiteral("\"%1\" has no usable sound").arg(fileName));

    const double ratio = double(TCallerIdDecoder::kSampleRate) / info.samplerate;
    std::unique_ptr<SRC_STATE, SrcDeleter> src;
    if (info.samplerate != TCallerIdDecoder::kSampleRate) {
        int e = 0;
        // The fast sinc keeps the tones clean up to 4 kHz at a fraction of the best converter's cost.
        src.reset(src_new(SRC_SINC_FASTEST, 1, &e));
        if (!src)
            return Fail(error, QStringLiteral("cannot resample: %1").arg(QString::fromUtf8(src_strerror(e))));
    }

    TCallerIdDecoder decoder;
    // Counted in frames at the file's own rate: 20 s at 44100 is 882000 frames.
    const sf_count_t limit = sf_count_t(kSignallingSeconds) * info.samplerate;
    const sf_count_t chunk = 4096;
    std::vector<float> frames(size_t(chunk * info.channels));
    std::vector<float> mono(static_cast<size_t>(chunk));
    // Room for one resampled chunk: from 44100 the ratio is about 0.1814, so 4096 frames become at
    // most 744, and 64 more allow for the converter giving out slightly more than a chunk's exact
    // share.
    std::vector<float> resampled(size_t(std::ceil(chunk * ratio)) + 64);
    std::vector<int16_t> scratch;
    sf_count_t done = 0;
    // No converter was made, so the rates are equal.
    if (!src) {
        // The recorder's own rate: 16-bit samples straight from the file, no float round trip (a float file's
        // samples beyond full scale are clipped, not wrapped).
        sf_command(sf.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        std::vector<int16_t> shorts(size_t(chunk * info.channels));
        while (done < limit && !decoder.Complete() && !(stop && stop->load())) {
            // The last read is shortened to end exactly at the limit: at 8000/s, 39 full chunks
            // make 159744 of 160000 frames, leaving 256.
            const sf_count_t n = sf_readf_short(sf.get(), shorts.data(), std::min(chunk, limit - done));
            if (n <= 0)
                break;
            done += n;
            if (info.channels > 1) {
                for (sf_count_t i = 0; i < n; ++i) {
                    // Summed as int, since two loud 16-bit samples already exceed the range of
                    // int16_t.
                    int sum = 0;
                    for (int c = 0; c < info.channels; ++c)
                        sum += shorts[size_t(i * info.channels + c)];
                    // Averaging in place works because index i never runs ahead of i * channels,
                    // so no unread sample is overwritten.
                    shorts[size_t(i)] = int16_t(sum / info.channels);
                }
            }
            decoder.Feed(shorts.data(), int(n));
        }
    }
    while (src && done < limit && !decoder.Complete() && !(stop && stop->load())) {
        const sf_count_t n = sf_readf_float(sf.get(), frames.data(), std::min(chunk, limit - done));
        if (n <= 0)
            break;
        done += n;
        for (sf_count_t i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += frames[size_t(i * info.channels + c)];
            mono[size_t(i)] = sum / float(info.channels);
        }
        SRC_DATA d{};
        d.data_in = mono.data();
        d.input_frames = long(n);
        d.data_out = resampled.data();
        d.output_frames = long(resampled.size());
        d.src_ratio = ratio;
        d.end_of_input = done >= limit ? 1 : 0;
        if (const int e = src_process(src.get(), &d))
            return Fail(error, QStringLiteral("cannot resample: %1").arg(QString::fromUtf8(src_strerror(e))));
        FeedFloats(decoder, resampled.data(), d.output_frames_gen, scratch);
    }
    // A read that returns nothing means either the end of the file or an error; only sf_error
    // tells them apart. On an error, anything already decoded is dropped.
    if (sf_error(sf.get()) != SF_ERR_NO_ERROR)
        return Fail(error,
                    QStringLiteral("\"%1\" is damaged: %2").arg(fileName, QString::fromUtf8(sf_strerror(sf.get()))));
    *id = decoder.Result();
    return true;
}

} // namespace CallerIdFile
