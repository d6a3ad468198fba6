#pragma once
// A recording straight out of a packed ring (or an archived recording's own file) as a play source: its length
// and rate come from the first block header, Open decodes the first block, and a decoding thread unpacks the
// others one after the other into memory while the output already plays the first ones. A read of frames that are not decoded yet
// waits for them; decoding runs many times faster than real time, so playback never waits after the first block.
//
// A damaged block ends the sound where it is: the frames before it play, Read then returns fewer frames, and
// Error() tells why.

#include "player/TPlaySource.h"

#include <QDateTime>

class TWavUnPack;

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Where a recording lies and what the player shows of it.
struct TPackedRecord {
    QString source; // the packed ring, or the archived recording's file
    qint64 ringRecords = 0; // capacity of the ring in 1024-byte records; 0 or less: a plain file
    qint64 position = 0; // byte position of the first block header (StartPos x 1024)
    int channel = 0;
    QDateTime start; // when the recording began
};

class TPackedRecordSource : public TPlaySource {
public:
    TPackedRecordSource() = default;
    ~TPackedRecordSource() override;
    TPackedRecordSource(const TPackedRecordSource&) = delete;
    TPackedRecordSource& operator=(const TPackedRecordSource&) = delete;

    // Reads the first block header, decodes the first block and starts decoding the others; false with Error()
    // when no recording starts there.
    bool Open(const TPackedRecord& record);

    int Rate() const override { return rate_; }
    int Channels() const override { return 1; }
    qint64 Frames() const override { return frames_; }
    qint64 Read(qint64 at, qint16* out, qint64 count) override;
    QString Error() const override;
    QByteArray Samples8() const override;

    // Waits until every block is decoded (or decoding failed); true when the whole recording is there.
    bool WaitDecoded();

private:
    // Decodes the next block into the samples; false once decoding has ended (complete or failed).
    bool DecodeNext(TWavUnPack& unpack);

    int rate_ = 0;
    qint64 frames_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable more_;
    std::vector<quint8> samples_; // decoded 8-bit samples so far
    bool done_ = false; // decoding has ended (complete or failed)
    QString error_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};
