/*
 * Reads a sound file as 16-bit frames through libsndfile. Open fixes the format and length, and
 * Read remembers in at_ where the file stands.
 */
#include "player/TSndfileSource.h"

#include "platform/audio/TWavFileDevice.h"

#include <sndfile.h>

TSndfileSource::~TSndfileSource()
{
    if (file_)
        sf_close(file_);
}

bool TSndfileSource::Open(const QString& file)
{
    SF_INFO info{};
    file_ = OpenSoundFile(file, &info, &error_);
    if (!file_) {
        if (error_.isEmpty())
            error_ = QStringLiteral("cannot open \"%1\"").arg(file);
        return false;
    }
    // The file stays open after this refusal; the destructor closes it.
    if (info.samplerate <= 0 || info.channels <= 0 || info.channels > 8) {
        error_ = QStringLiteral("\"%1\" has %2 channels at %3 samples per second")
                     .arg(file)
                     .arg(info.channels)
                     .arg(info.samplerate);
        return false;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames;
    at_ = 0;
    return true;
}

qint64 TSndfileSource::Read(qint64 at, qint16* out, qint64 count)
{
    if (!file_)
        return -1;
    if (at >= frames_ || count <= 0)
        return 0;
    // Reads that follow one another need no seek; one is made when the place asked for differs
    // from at_.
    if (at != at_ && sf_seek(file_, at, SEEK_SET) < 0) {
        error_ = QString::fromUtf8(sf_strerror(file_));
        return -1;
    }
    // libsndfile counts frames here, not values: out must have room for count x channels_.
    const sf_count_t n = sf_readf_short(file_, out, qMin(count, frames_ - at));
    if (n < 0) {
        error_ = QString::fromUtf8(sf_strerror(file_));
        return -1;
    }
    at_ = at + n;
    return n;
}
