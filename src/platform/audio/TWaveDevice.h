#pragma once
// One stereo wave-input line: a sound card capture device or a virtual card playing a WAV file.
//
// A device delivers its samples in blocks of the size given to Open, on the thread that owns the device object
// (the user-interface thread), strictly in order: first Opened, then BlockReady for every block, and Ended when
// the device stops on its own (end of a file, a device that went away). Close stops delivery at once: after it
// returns, nothing of that opening arrives any more. Closing from inside a handler of one of these signals is
// allowed; deleting the device there is not (use deleteLater).

#include "platform/audio/WaveFormat.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TWaveDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TWaveDevice() override = default;

    // Opens the line with the format and starts capturing; blocks hold blockBytes bytes (whole frames) except
    // a last short block before Ended. Returns 0 or a TWaveResult code; ErrorText() then says why.
    virtual int Open(const TWaveFormat& format, int blockBytes) = 0;
    // Stops capturing and closes the line. Returns the bytes captured for the block in progress (whole
    // frames), which were not delivered. Closing a closed device does nothing.
    virtual QByteArray Close() = 0;
    virtual bool IsOpen() const = 0;
    // A readable name of the line for journal lines ("USB Audio: capture 0", "virtual card calls.wav").
    virtual QString Description() const = 0;

    // Why the last Open failed or the device ended.
    QString ErrorText() const { return errorText_; }
    // The last Ended came because the sound was over (a virtual card that played its file to its end, the file
    // still in its place); any other end is a line that was lost.
    bool SoundEnded() const { return soundEnded_; }

Q_SIGNALS:
    void Opened();
    // One block of captured bytes. The array may be reused for the next block: a receiver that keeps the bytes
    // keeps its own copy (QByteArray does that on its own when it is stored).
    void BlockReady(const QByteArray& block);
    void Ended(const QString& reason);

protected:
    void SetErrorText(const QString& text) { errorText_ = text; }
    void SetSoundEnded(bool ended) { soundEnded_ = ended; }

private:
    QString errorText_;
    bool soundEnded_ = false;
};
