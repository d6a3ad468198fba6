#pragma once
// Playback through ALSA: signed 16-bit interleaved frames to a PCM device ("default", "hw:1,0", ...) with a
// queue of about LatencyUs. An underrun is recovered (the gap is silence); any other failure is reported.

#include "platform/audio/TPlaybackDevice.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): ALSA's own name, declared to keep its header out
typedef struct _snd_pcm snd_pcm_t;

class TAlsaPlaybackDevice : public TPlaybackDevice {
public:
    static constexpr unsigned LatencyUs = 100000;

    explicit TAlsaPlaybackDevice(const QString& pcmName);
    ~TAlsaPlaybackDevice() override;

    bool Open(int rate, int channels) override;
    bool Write(const qint16* frames, qint64 count) override;
    qint64 Heard() override;
    void Drop() override;
    void Drain() override;
    void Close() override;
    QString Name() const override { return QStringLiteral("ALSA ") + pcmName_; }

private:
    QString pcmName_;
    snd_pcm_t* pcm_ = nullptr;
    int channels_ = 0;
    qint64 written_ = 0; // frames written since Open or Drop
};
