#pragma once
// The output side of playback: a device that takes 16-bit interleaved frames and plays them at its rate.
//
// Contract: Open, then Write from one thread (the player's output thread) while the device paces it: Write
// returns once the frames are queued, which takes about as long as the queue needs to make room. Heard() is the
// number of frames played since Open or the last Drop, so "written - queued". Drop discards what is queued at
// once (pause, seek, stop); Drain waits until everything queued has been played. Every call comes from the
// thread that writes; the player publishes positions to other threads itself.
//
// Two devices: ALSA (a real card, the "default" device or one named in the settings) and a null output that
// consumes frames at the pace of a clock, so playback works, and is tested, on a machine without a sound card.
// A clock that jumps instead of sleeping makes the null output as fast as the decoder.

#include <QString>
#include <QtGlobal>

#include <memory>

class TPlaybackDevice {
public:
    virtual ~TPlaybackDevice() = default;

    // Opens the device for the rate and channel count; false with LastError. An open device is closed first.
    virtual bool Open(int rate, int channels) = 0;
    // Queues count frames; blocks while the queue is full. False with LastError when the device failed.
    virtual bool Write(const qint16* frames, qint64 count) = 0;
    // Frames played since Open or the last Drop.
    virtual qint64 Heard() = 0;
    // Discards the queued frames; Heard() restarts from 0.
    virtual void Drop() = 0;
    // Waits until the queued frames have been played.
    virtual void Drain() = 0;
    virtual void Close() = 0;
    // What the device is, for the journal and the settings ("ALSA default", "null output").
    virtual QString Name() const = 0;

    QString LastError;
};

// The device name of the settings: "" or "default" is ALSA's default device, "null" the null output on the
// wall clock, any other name an ALSA device ("hw:1,0", "plughw:1", "pulse"). Whoever opens it goes on with a
// null output when an ALSA device cannot be opened (no card), so the player still runs.
std::unique_ptr<TPlaybackDevice> MakePlaybackDevice(const QString& name);
