#pragma once
// Where the sound of a row of a backup day or of the archive lies, for unpacking (UnpackToWav(file,
// ringRecords, pos)).
//
// A backup day's "<channel>.pkc" and an archived ".smp" are plain copies of a stretch of a packed ring. The
// packer starts every block on a whole ring record, so such a copy is read as a ring of its own size in records
// (which it never runs round): a row's blocks are then found where the packer put them.

#include <QString>
#include <QtGlobal>

struct TRowSound {
    QString file;
    qint64 ringRecords = 0; // the file's size in 1024-byte records
    qint64 pos = 0;         // bytes: the row's first block header
};

// A backup day row: day folder + channel + ".pkc", at its (relative) StartPos.
TRowSound BackupRowSound(const QString& dayFolder, int channel, qint64 startPos);
// The sound files of a backup day as rings for the archive: a row's relative StartPos addresses its channel's
// file directly (every row counts as present).
class TRingState;
TRingState BackupDayRings(const QString& dayFolder);
// An archive row: archive folder + its Smp, from the start; no file (empty) for a name that would leave the
// folder (the table is read from disk, its texts are not trusted).
TRowSound ArchiveRowSound(const QString& archiveFolder, const QString& smp);

