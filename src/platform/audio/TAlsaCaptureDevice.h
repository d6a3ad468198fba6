#pragma once
// A sound card's capture device through ALSA. A capture thread reads quarter-second blocks and hands each one
// to the thread that owns this object through a queued call, in order.

#include "platform/audio/TWaveDevice.h"

#include <atomic>
#include <thread>

// NOLINTNEXTLINE(bugprone-reserved-identifier): ALSA's own name, declared to keep its header out
typedef struct _snd_pcm snd_pcm_t;

class TAlsaCaptureDevice : public TWaveDevice {
    Q_OBJECT
public:
    // pcmName is an ALSA device name ("plughw:0,0", "default", "null").
    explicit TAlsaCaptureDevice(const QString& pcmName, const QString& description = QString(),
                                QObject* parent = nullptr);
    ~TAlsaCaptureDevice() override;

    int Open(const TWaveFormat& format, int blockBytes) override;
    QByteArray Close() override;
    bool IsOpen() const override { return pcm_ != nullptr; }
    QString Description() const override { return description_; }

private:
    void CaptureLoop(quint64 generation);
    void Deliver(quint64 generation, const QByteArray& block);
    void Finish(quint64 generation, const QString& reason);

    QString pcmName_;
    QString description_;
    snd_pcm_t* pcm_ = nullptr;
    int blockBytes_ = 0;
    int frameBytes_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<quint64> generation_{0};
    QByteArray partial_; // bytes of the block in progress; read once the thread has ended
};
