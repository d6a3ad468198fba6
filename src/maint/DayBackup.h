#pragma once
// The backup of one day: a self-contained copy of the day's table and of the sound its rows point to, so the
// day still plays after the packed rings have been overwritten.
//
// A backup day folder (backup root + "mm.dd.yy/") holds the day table's three files, without the rows whose
// sound was already gone, every StartPos made relative to its channel's sound file, and per channel with rows a
// sound file "<channel>.pkc": the bytes of the channel's packed ring from the first kept row's start to the last
// row's end, as a plain file.
//
// All of it is written into a staging folder beside the day folders (hidden, named after the day) and renamed
// into place only when every file is complete, so a backup day folder is either whole or absent: a full disk, a
// target that cannot be written or a killed process leaves at most the staging folder, which the next run of the
// same day removes first (InterruptedBackups finds the days whose run was cut). The main database is only read
// (its day table through a file copy, the rings through ring reads).

#include "maint/TRingState.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

struct TBackupJob {
    QDate day;
    QString dbDir; // the main database folder, ending with '/'
    QString backupRoot; // ending with '/'
    TRingState rings; // rings and pack positions when the run starts
    // The pack positions after the sound was copied (rows overwritten meanwhile are dropped); none: no re-check.
    std::function<TRingState()> ringsAfterCopy;
};

struct TBackupOutcome {
    enum class Status { Done, NoTable, Failed };
    Status status = Status::Failed;
    QString message; // why it failed ("Drive \"/mnt/\" is not ready!", "Insufficient space on disk ...")
    QString folder; // the backup day folder
    int rowsKept = 0;
    int rowsDropped = 0; // rows whose sound was gone
    int channels = 0; // sound files written
    qint64 soundBytes = 0;
    qint64 tableBytes = 0;
};

TBackupOutcome BackupDay(const TBackupJob& job);

// The folder a run of the day writes into before it is complete.
QString BackupStagingFolder(const QString& backupRoot, const QDate& day);
// The days whose backup was cut before it completed (their staging folders are still there).
QList<QDate> InterruptedBackups(const QString& backupRoot);
