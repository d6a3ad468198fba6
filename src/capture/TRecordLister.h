#pragma once
// Lists finished records in the channels' recorded lists: the recorder's side of the hand-over to the packer.
// The headless recorder and the main window both use it.
//
// A record's start time is the moment its channel switched on, or the moment the previous record of the same
// conversation ended (a record cut at the section size). Times come from the clock of the channel's card slot,
// so a virtual card played as fast as possible lists the times of its sound, not of the run.

#include <QDateTime>

#include <array>

class TClock;
class THandOver;

class TRecordLister {
public:
    // Lists into the hand-over it is given (none: every record is reported as an error).
    explicit TRecordLister(THandOver* handOver = nullptr, TClock* clock = nullptr);
    void SetHandOver(THandOver* handOver) { handOver_ = handOver; }

    // The channel switched on or off; on starts its record now.
    void ChannelSwitched(int ch, bool on);
    // The switch finished a record: increment the channel's record counter n and write "Record" + n and
    // "Recorded" = n into its list. Errors go to the error notifier (a box, or the journal line when headless).
    void BufferReady(int ch, qint64 blockPos, qint64 blockSize);

    qint64 RecordStartMs(int ch) const;

private:
    qint64 Now(int ch) const;

    THandOver* handOver_;
    TClock* clock_;
    std::array<qint64, 17> recordStartMs_{};
};
