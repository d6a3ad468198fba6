#pragma once
// IRecordingReader: what a reader of the recordings may ask of the recording store, without a window: the
// database window, the maintenance runs, the player, and later the cross-day index and the web service.
//
// Threads: every call is thread-safe and returns a value of the moment; none blocks on the pack thread for
// longer than one row's append.

#include "config/RunMode.h"

#include <QDate>
#include <QtGlobal>

class IRecordingReader {
public:
    virtual ~IRecordingReader() = default;

    // The next write position of channel ch's packed ring, in records of 1024 bytes (0 for a channel never
    // packed or out of range); -1 when unknown (no pack pipeline works on the store and its pack state was
    // never read), which a reader takes as "every record still has its sound". A record whose sound starts
    // fewer than the ring's records before the position still has its sound in the ring.
    virtual qint64 RingWritePos(int ch) const = 0;
    // The start of the channel's last packed record (days since 30.12.1899), 0 when none is known.
    virtual double LastPacked(int ch) const = 0;
    // The day whose table takes the rows now (invalid before the first day opens).
    virtual QDate RecordingDay() const = 0;
    // Records listed by capture and not yet written down by the pack pipeline (all channels).
    virtual int WaitingRecords() const = 0;
    // Recording here, or browsing another recorder's recordings (client mode).
    virtual TRunModeKind RunModeKind() const = 0;
};
