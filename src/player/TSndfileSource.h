#pragma once
// A sound file as a play source, read through libsndfile (WAV of any coding it knows, MP3, FLAC, ...).

#include "player/TPlaySource.h"

typedef struct sf_private_tag SNDFILE;

class TSndfileSource : public TPlaySource {
public:
    TSndfileSource() = default;
    ~TSndfileSource() override;
    TSndfileSource(const TSndfileSource&) = delete;
    TSndfileSource& operator=(const TSndfileSource&) = delete;

    // Opens the file; false with Error() when it is missing, not a regular file or not a sound file.
    bool Open(const QString& file);

    int Rate() const override { return rate_; }
    int Channels() const override { return channels_; }
    qint64 Frames() const override { return frames_; }
    qint64 Read(qint64 at, qint16* out, qint64 count) override;
    QString Error() const override { return error_; }

private:
    SNDFILE* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    qint64 frames_ = 0;
    qint64 at_ = -1; // where the file stands after the last read
    QString error_;
};
