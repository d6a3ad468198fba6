#pragma once
// Where each channel's packed ring is and how far packing has come in it: what the maintenance runs need to
// tell whether a row's sound is still in the ring, and to copy it out.
//
// A record's sound is present while the ring has not come round to it: the channel's next pack position minus
// the record's StartPos (both in 1024-byte ring records, as a signed 64-bit difference) is below the ring's
// capacity. A StartPos beyond the next pack position counts as present too.

#include "config/Cfg.h"

#include <QString>
#include <QtGlobal>

class TRingState {
public:
    struct Channel {
        QString ring; // the packed ring file
        qint64 capacity = 0; // in 1024-byte records
        qint64 packPos = 0; // the next pack position, in 1024-byte records
    };
    static constexpr qint64 RecordBytes = 1024;

    // The rings of the settings record (Cfg) and the pack state file of its database folder, as they are now.
    static TRingState FromSettings();
    // A backup day's sound files "<channel>.pkc" as rings of their own size: a row's relative StartPos addresses
    // its channel's file directly, and every row counts as present (the archive takes backup rows so).
    static TRingState FromBackupDay(const QString& dayFolder);

    const Channel& Of(int ch) const { return channels_[size_t(ValidChannel(ch) ? ch : 0)]; }
    Channel& Of(int ch) { return channels_[size_t(ValidChannel(ch) ? ch : 0)]; }
    bool SoundPresent(int ch, qint64 startPos) const;
    // How many of `bytes` bytes from ring record startPos on the channel's ring file holds: all of them, unless the
    // ring has not come round yet and its file is still shorter than its capacity (the last record cut where the
    // last block ended, the rest never written). A range that wraps in a short file is a damaged ring: all (the
    // copy then fails and says so).
    qint64 ReadableBytes(int ch, qint64 startPos, qint64 bytes) const;

    // Copies the readable part of `bytes` bytes from ring record startPos on into the plain file dest, which
    // appears whole or not at all. `bytes` > 0 with nothing readable is a ring that lost the range (a missing or
    // shortened file): nothing is written.
    struct TCopy {
        bool ok = false;
        qint64 bytes = 0; // what was copied (the readable part)
        QString error; // why not: the ring that could not be read or the file that could not be written
    };
    TCopy CopyOut(int ch, qint64 startPos, qint64 bytes, const QString& dest) const;

    static bool ValidChannel(int ch) { return ch >= 1 && ch <= MaxChannels; }

private:
    ChannelArray<Channel> channels_{};
};
