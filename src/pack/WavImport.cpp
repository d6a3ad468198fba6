#include "pack/WavImport.h"

#include "platform/audio/TWavFileDevice.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <cmath>
#include <samplerate.h>
#include <sndfile.h>
#include <vector>

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Silence is 128: 0.0 gives 128, 0.5 gives 192 and -1.0 gives 0. Full scale 1.0 gives 256, which
// is held at 255 because the cast to a byte would wrap it to 0.
void appendSamples(QByteArray& out, const float* in, long n)
{
    const qsizetype at = out.size();
    out.resize(at + n);
    auto* d = reinterpret_cast<quint8*>(out.data()) + at;
    for (long i = 0; i < n; ++i) {
        const long v = std::lround(double(in[i]) * 128.0) + 128;
        d[i] = quint8(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

} // namespace

namespace WavImport {

bool ReadAs8kMono8(const QString& fileName, QByteArray& samples, QString* error)
{
    samples.clear();
    if (!QFile::exists(fileName))
        return fail(error, QStringLiteral("\"%1\" does not exist").arg(fileName));
    if (const QString odd = OddFileText(fileName); !odd.isEmpty())
        return fail(error, odd);
    SF_INFO info{};
    QString why;
    SNDFILE* sf = OpenSoundFile(fileName, &info, &why);
    if (!sf)
        return fail(error, QStringLiteral("\"%1\" is not a WAV file (%2)").arg(fileName, why));
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if ((type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64) || info.channels < 1
        || info.samplerate < 1) {
        sf_close(sf);
        return fail(error, QStringLiteral("\"%1\" is not a WAV file").arg(fileName));
    }
    const double ratio = 8000.0 / info.samplerate;
    int srcError = 0;
    SRC_STATE* src = ratio == 1.0 ? nullptr : src_new(SRC_SINC_MEDIUM_QUALITY, 1, &srcError);
    if (ratio != 1.0 && !src) {
        sf_close(sf);
        return fail(error, QStringLiteral("cannot resample: %1").arg(QString::fromUtf8(src_strerror(srcError))));
    }
    const sf_count_t chunk = 16384;
    std::vector<float> frames(size_t(chunk) * size_t(info.channels));
    std::vector<float> mono(static_cast<size_t>(chunk));
    std::vector<float> out(size_t(std::ceil(double(chunk) * ratio)) + 64);
    bool ok = true;
    bool end = false;
    qint64 framesIn = 0;
    while (!end && ok) {
        const sf_count_t n = sf_readf_float(sf, frames.data(), chunk);
        end = n < chunk;
        framesIn += n;
        for (sf_count_t i = 0; i < n; ++i) {
            double sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += frames[size_t(i) * size_t(info.channels) + size_t(c)];
            mono[size_t(i)] = float(sum / info.channels);
        }
        if (!src) {
            appendSamples(samples, mono.data(), long(n));
            continue;
        }
        SRC_DATA d{};
        d.data_in = mono.data();
        d.input_frames = long(n);
        d.src_ratio = ratio;
        d.end_of_input = end ? 1 : 0;
        // The converter may hold samples back: run it until it has taken all input (and, at the end, given all).
        for (;;) {
            d.data_out = out.data();
            d.output_frames = long(out.size());
            if (const int e = src_process(src, &d)) {
                ok = fail(error, QStringLiteral("cannot resample: %1").arg(QString::fromUtf8(src_strerror(e))));
                break;
            }
            appendSamples(samples, out.data(), d.output_frames_gen);
            d.data_in += d.input_frames_used;
            d.input_frames -= d.input_frames_used;
            if (d.input_frames <= 0 && (!end || d.output_frames_gen == 0))
                break;
        }
        if (samples.size() > 0x7FFFFFF0)
            ok = fail(error, QStringLiteral("\"%1\" is too long").arg(fileName));
    }
    if (ok && sf_error(sf) != SF_ERR_NO_ERROR)
        ok = fail(error, QStringLiteral("\"%1\" is damaged: %2").arg(fileName, QString::fromUtf8(sf_strerror(sf))));
    if (src) {
        src_delete(src);
        // The converter may keep the last sample or two back: the sound keeps its duration.
        const qint64 expected = qint64(std::llround(double(framesIn) * ratio));
        if (ok && samples.size() < expected && expected - samples.size() < 64)
            samples.append(
                QByteArray(qsizetype(expected - samples.size()), char(samples.isEmpty() ? 128 : samples.back())));
    }
    sf_close(sf);
    if (ok && samples.isEmpty())
        return fail(error, QStringLiteral("\"%1\" holds no sound").arg(fileName));
    return ok;
}

} // namespace WavImport
