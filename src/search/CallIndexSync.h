#pragma once
// Brings the index in step with the tables: a table the index has not read, or whose stamp changed since it
// was read, is read again whole; a table that is gone takes its rows with it. A table that does not read is
// left out (its rows go) with one journal line naming it, and tried again once it changes.

#include "search/CallSources.h"

#include <QStringList>

#include <functional>

class TCallStore;

struct TCallSyncReport {
    int tablesRead = 0;
    int tablesGone = 0;
    qint64 rowsRead = 0;
    QStringList damaged; // "path: reason" of the tables that did not read this time
    bool stopped = false;
};

struct TCallSyncHooks {
    std::function<bool()> stop; // true: end early (the index stays usable)
    std::function<void(const QString&)> journal; // one line per table that does not read
    std::function<void(int done, int total)> progress;
};

// Reads the stale tables of folders into the store. ECallIndexError when the index itself fails.
TCallSyncReport SyncCallIndex(TCallStore& store, const TCallFolders& folders, const TCallSyncHooks& hooks = {});

// Reads one table again (or drops it when it is gone), whatever its stamp.
void ReadCallTable(TCallStore& store, const TCallTable& table, const TCallSyncHooks& hooks, TCallSyncReport& report);

// Opens the index file for writing; a file that is damaged, cut short or not ours is removed and made anew
// (*rebuiltBecause then says why, "" otherwise). ECallIndexError when no index can be opened there.
void OpenCallIndex(TCallStore& store, const QString& path, QString* rebuiltBecause);

// Empties the index so that the next SyncCallIndex reads every table (a new file when this one is damaged).
void ClearCallIndex(TCallStore& store);

// SyncCallIndex, with one process at a time building an index that is not complete (a lock file beside the
// index): false, and nothing done, while another process builds it.
bool CatchUpCallIndex(TCallStore& store, const TCallFolders& folders, const TCallSyncHooks& hooks,
                      TCallSyncReport* report = nullptr);
