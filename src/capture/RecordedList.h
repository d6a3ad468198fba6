#pragma once
// The recorded list of a channel (".PAR"): a small INI file listing the records of the channel buffer that are
// complete and not yet packed.
//
//   [General]   Recorded = records listed since the list was reset; Packed = records the packer has taken
//               (both ten decimal digits, zero-padded, so they are rewritten in place); RingSize = the size in
//               bytes of the buffer ring the positions refer to
//   [Record<k>] Pos = logical start in the buffer (decimal, 64-bit), Size = bytes,
//               StartTime = local date and time the record began (the locale's short date, a blank, its long
//               time), LenTime = the record's duration as the locale's long time text (whole seconds)
//
// Listing a record appends its section at the end of the file and then rewrites the "Recorded" digits in place:
// the cost does not depend on how many records wait. A reader that sees a counter therefore also sees the
// complete section it counts (the section's bytes reached the file before the counter's), in this process and
// after a crash of it. Taking a record rewrites the "Packed" digits in place; the sections of taken records stay
// until the list has been drained, when the file is cut back to its [General] section (or, for a list that
// never drains, rewritten without them once they make up most of it). Missing keys read as 0.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

struct TRecordEntry {
    qint64 pos = 0;
    qint64 size = 0;
    QDateTime startTime; // local time, whole seconds in the file
    qint64 lenSeconds = 0; // whole seconds
};

namespace RecordedList {

// Whether a listed record can have sound: a position and a size that a buffer can hold (a negative or zero size,
// or a number no buffer reaches, is damage; the packer drops such a record).
bool HasSound(const TRecordEntry& entry);

// The texts of "StartTime" and "LenTime" and their parsers (an invalid date-time or -1 on a bad text).
// The year is always written with four digits, so a text read back is never placed in the wrong century.
QString StartTimeText(const QDateTime& when);
QDateTime ParseStartTime(const QString& text);
QString LenTimeText(qint64 seconds);
qint64 ParseLenTime(const QString& text);

// The [General] section with both counters and the ring size, and the section of record k (starting with a
// blank line). Their lengths never depend on the counters' values.
QByteArray HeaderBytes(quint32 recorded, quint32 packed, qint64 ringSize);
QByteArray SectionBytes(quint32 k, const TRecordEntry& entry);

// One listed record as read back.
struct TListedRecord {
    quint32 index = 0;
    TRecordEntry entry;
};

// What a list file holds: both counters, the ring size and the records Packed + 1 .. Recorded whose sections
// exist (in order). False when the file is missing or is not a regular file (error says why); a damaged file
// reads as far as it makes sense (missing keys are 0, a missing section is skipped and counted in missing).
// The records are the sections the file holds: a Recorded counter that is no count, or counts more records
// than the file holds, is taken as the highest record there; a record without sound (a negative position,
// a size of 0 or less) is named (the packer drops it). Each such finding is one line in problems.
struct TListContent {
    quint32 recorded = 0;
    quint32 packed = 0;
    qint64 ringSize = 0;
    std::vector<TListedRecord> waiting;
    quint32 missing = 0;
    QStringList problems;
};
bool Read(const QString& listFile, TListContent& content, QString* error = nullptr);

// "General" "Recorded" and "Packed" (0 when missing).
quint32 RecordedCount(const QString& listFile);
quint32 PackedCount(const QString& listFile);
// The entry "Record" + k; false when its section does not exist.
bool ReadRecord(const QString& listFile, quint32 k, TRecordEntry& entry);

// A list file as the hand-over writes it. Every operation opens and closes the file (never through a symbolic
// link, never anything but a regular file); false with LastError() set when it failed.
class TListFile {
public:
    explicit TListFile(const QString& fileName)
        : fileName_(fileName)
    {
    }

    // Replaces the file by one with the header and the given waiting records (written under a temporary name
    // and renamed over it).
    bool Rewrite(quint32 recorded, quint32 packed, qint64 ringSize, const std::vector<TListedRecord>& waiting);
    // Appends the section of record k at the end and then sets "Recorded" = k in place. False when the file
    // does not have the layout this class writes (the caller rewrites it) or a write failed.
    bool Append(quint32 k, const TRecordEntry& entry);
    // Sets "Packed" in place.
    bool SetPacked(quint32 packed);
    // Cuts the file back to its [General] section.
    bool CutToHeader();

    // Bytes this object has written to the file (the cost of the hand-over, for tests and benchmarks).
    quint64 BytesWritten() const { return bytesWritten_; }
    QString LastError() const { return lastError_; }

private:
    int openForWrite();
    bool writeCounter(int fd, qint64 offset, quint32 value);
    bool fail(const QString& what);

    QString fileName_;
    quint64 bytesWritten_ = 0;
    QString lastError_;
};

} // namespace RecordedList
