#pragma once
// The channel buffer ring (".BUF"): no header, a ring of R bytes of one channel's raw samples.
//
// Records are addressed by logical positions: byte counts that start at 0 when the switch opens the file and
// only grow (64-bit here). The file offset of logical position p is p mod R. Every record starts at a multiple
// of 1024 and lies contiguously in the file from that offset, never split by the end of the ring; the bytes
// between the end of a record and the next multiple of 1024 are skipped, not written.
//
// Sizes: the section size S is the bytes of SectionMinutes minutes of one channel rounded up to a whole
// 1024-byte unit, always one unit more when the raw size is already a multiple of 1024; R = S x SectionCount.

#include <QtGlobal>

constexpr qint64 RecordAlign = 1024;

// S = 1024 x ((bits div 8) x rate x 60 x minutes div 1024 + 1). Minutes below 1 count as 1.
qint64 SectionBytesFor(int bitsPerSample, quint32 sampleRate, int sectionMinutes);

// The record arithmetic of one channel's ring.
class TRecordRing {
public:
    // Sets S and R = S x count (a count below 1 counts as 1) and starts again at logical position 0.
    void Configure(qint64 sectionBytes, int sectionCount);
    // Starts again at logical position 0 (the switch opened the file).
    void Reset();
    // Goes on from logical position pos (the switch opened a file whose records still wait): the next record
    // starts where Close would put a record that ended there.
    void StartAt(qint64 pos);

    qint64 SectionBytes() const { return sectionBytes_; }
    qint64 RingSize() const { return ringSize_; }
    // Logical start of the record being written and its length so far.
    qint64 WritePos() const { return writePos_; }
    qint64 RecordBytes() const { return recordBytes_; }
    // File offset of the next byte of the record being written.
    qint64 FileOffset() const { return ringSize_ > 0 ? writePos_ % ringSize_ + recordBytes_ : recordBytes_; }

    // Counts n bytes written into the record; true when the record has reached the section size and must
    // be closed.
    bool Add(qint64 n);

    struct Record {
        qint64 pos = 0;
        qint64 size = 0;
    };
    // Closes the record being written: the next one starts at the next multiple of 1024, or at the start of
    // the ring when less than one section plus 1024 bytes of ring are left. Afterwards FileOffset() is the
    // next record's offset (always WritePos() mod R).
    Record Close();

private:
    // Moves writePos_ to where the next record starts.
    void placeNext();

    qint64 sectionBytes_ = 0;
    qint64 ringSize_ = 0;
    qint64 writePos_ = 0;
    qint64 recordBytes_ = 0;
};
