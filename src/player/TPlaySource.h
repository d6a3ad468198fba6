#pragma once
// What the player plays: a sound as 16-bit interleaved frames at a rate, read at any frame. Two kinds: a sound
// file (any format libsndfile reads) and a recording straight out of a packed ring, decoded block by block
// while it plays (TPackedRecordSource).
//
// Threads: the player's core opens a source on the main thread; from then on Read is called by the output
// thread only. Frames() is known once the source is open.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TPlaySource {
public:
    virtual ~TPlaySource() = default;

    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // Frames of the whole sound.
    virtual qint64 Frames() const = 0;
    // Reads up to count frames from frame `at` into out (count x Channels() values). Returns the frames read:
    // fewer than asked only at the end of the sound, -1 on a failure (Error() says which).
    virtual qint64 Read(qint64 at, qint16* out, qint64 count) = 0;
    virtual QString Error() const = 0;
    // The sound's 8-bit samples as far as they are known, for the oscillogram; empty when the source has none
    // in memory (files load theirs from the file).
    virtual QByteArray Samples8() const { return {}; }

    qint64 LengthMs() const { return Rate() > 0 ? Frames() * 1000 / Rate() : 0; }
};
