#pragma once
// The recorded list of a channel (".PAR"): a small INI file listing the records of the channel buffer that are
// complete and not yet packed.
//
//   [General]  Recorded = records listed since the list was reset; Packed = records the packer has taken
//   [Record<k>] Pos = logical start in the buffer (decimal, 64-bit), Size = bytes,
//               StartTime = local date and time the record began (the locale's short date, a blank, its long
//               time), LenTime = the record's duration as the locale's long time text (whole seconds)
//
// The recorder writes a record's section and the counter that publishes it in one atomic rewrite of the file;
// the packer reads the counter first and then the section, so it never takes an incomplete entry. Missing keys
// read as 0.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

struct TRecordEntry {
    qint64 pos = 0;
    qint64 size = 0;
    QDateTime startTime;   // local time, whole seconds in the file
    qint64 lenSeconds = 0; // whole seconds
};

namespace RecordedList {

// The texts of "StartTime" and "LenTime" and their parsers (an invalid date-time or -1 on a bad text).
// The year is always written with four digits, so a text read back is never placed in the wrong century.
QString StartTimeText(const QDateTime& when);
QDateTime ParseStartTime(const QString& text);
QString LenTimeText(qint64 seconds);
qint64 ParseLenTime(const QString& text);

// Writes "Record" + n with the entry and "General" "Recorded" = n in one rewrite of the file (the section
// before the counter when both are new). False when the write failed.
bool WriteRecord(const QString& listFile, quint32 n, const TRecordEntry& entry);

// "General" "Recorded" and "Packed" (0 when missing).
quint32 RecordedCount(const QString& listFile);
quint32 PackedCount(const QString& listFile);
// The entry "Record" + k; false when its section does not exist.
bool ReadRecord(const QString& listFile, quint32 k, TRecordEntry& entry);

// The packer's side: when Packed < Recorded, reads "Record" + (Packed + 1) into entry, writes Packed + 1 and
// erases the section (the record is consumed whatever happens next). False when there is nothing to take.
bool TakeRecord(const QString& listFile, TRecordEntry& entry, quint32* index = nullptr);

} // namespace RecordedList
