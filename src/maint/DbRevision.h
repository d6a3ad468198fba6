#pragma once
// The revision of the main database: the day tables of the last days whose recordings have all lost their sound
// to the rings' overwriting are deleted, with their safety copies and their journal files.
//
// A day stays as soon as one channel's newest row (the last of the channel in record map order) still has its
// sound in the channel's ring; a day table without rows goes. Today's table is never examined. A table that
// cannot be read is kept and named in the outcome (nothing is deleted on a guess).

#include "maint/TRingState.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

struct TRevisionJob {
    QString dbDir; // the main database folder, ending with '/'
    QDate newestDay; // yesterday: the first day examined
    int revDeep = 30; // days examined, newest first
    TRingState rings;
    bool dryRun = false; // only tell which tables would go
    std::function<bool()> stopRequested;
    // Progress texts ("Checking 12.30.03", "Deleting 12.30.03.cds").
    std::function<void(const QString& text)> progress;
    // After each day examined: days done of revDeep.
    std::function<void(int done, int total)> daysDone;
};

struct TRevisionOutcome {
    QStringList deleted; // day table names deleted (or, dry, to be deleted), newest first
    QStringList kept; // day tables that keep playable sound
    QStringList unreadable; // day tables that could not be read, with the reason
    bool stopped = false;
};

TRevisionOutcome ReviseDatabase(const TRevisionJob& job);

// Deletes every row of a channel from the day tables of today and the days before it (revDeep days in all), when
// the channel's ring was reset (its old sound is gone). openSource(table) gives the data source that already holds
// that day table open for writing (the database window's), so its cursors hear of the deletes; nullptr: the table
// is opened here. Days without a table are skipped. Returns the rows deleted; the tables that could not be
// changed are named in *problems.
class TPVXDataSource;
int DeleteChannelRecords(const QString& dbDir, const QDate& today, int revDeep, int channel,
                         const std::function<TPVXDataSource*(const QString& table)>& openSource,
                         QStringList* problems = nullptr);

// Whether a day keeps playable sound: some channel's newest row is still in its ring.
struct TRecordRow;
bool DayKeepsSound(const std::vector<TRecordRow>& rows, const TRingState& rings);
