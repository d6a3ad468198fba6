/*
 * Compares the stamp the store keeps for each table with the stamp on disk and reads again the
 * tables that differ. CatchUpCallIndex takes the build lock when the index is not complete and
 * calls SyncCallIndex, which drops the tables that are gone and passes the stale ones to
 * ReadCallTable inside batched transactions. The store is marked complete only after a pass that
 * was not stopped. OpenCallIndex and ClearCallIndex replace a damaged index file with a new one;
 * other errors go on to the caller.
 */
#include "search/CallIndexSync.h"

#include "search/TCallStore.h"
#include "platform/instance/InstanceLock.h"

#include <QFileInfo>
#include <QSet>

#include <optional>

void ReadCallTable(TCallStore& store, const TCallTable& table, const TCallSyncHooks& hooks, TCallSyncReport& report)
{
    // Taken before the rows are read and compared again afterwards. If the two differ, the table
    // is stored with an empty stamp, which SyncCallIndex counts as stale.
    const QString stamp = CallSources::Stamp(table.path);
    if (stamp.isEmpty()) {
        if (store.Sources().contains(table.path)) {
            store.RemoveTable(table.path);
            ++report.tablesGone;
        }
        return;
    }
    std::vector<TCallRow> rows;
    QString why;
    const bool read = CallSources::ReadRows(table.path, rows, &why);
    // A table written while it was read is read again at the next pass.
    const bool steady = CallSources::Stamp(table.path) == stamp;
    if (!read) {
        const TCallStore::TSourceInfo before = store.Sources().value(table.path);
        // A table already known as damaged under this same stamp was reported before, so it gets
        // no second journal line.
        if (steady && !(before.damaged && before.stamp == stamp)) {
            report.damaged << table.path + QStringLiteral(": ") + why;
            if (hooks.journal)
                hooks.journal(QStringLiteral("Call index - \"%1\" is left out: %2").arg(table.path, why));
        }
        store.ReplaceTable(table, {}, steady ? stamp : QString(), true);
        return;
    }
    store.ReplaceTable(table, rows, steady ? stamp : QString());
    ++report.tablesRead;
    report.rowsRead += qint64(rows.size());
}

TCallSyncReport SyncCallIndex(TCallStore& store, const TCallFolders& folders, const TCallSyncHooks& hooks)
{
    TCallSyncReport report;
    const std::vector<TCallTable> tables = CallSources::List(folders);
    const auto known = store.Sources();
    QSet<QString> present;
    std::vector<const TCallTable*> stale;
    for (const TCallTable& t : tables) {
        present.insert(t.path);
        const auto it = known.constFind(t.path);
        if (it == known.constEnd() || it->kind != t.kind || it->stamp.isEmpty()
            || it->stamp != CallSources::Stamp(t.path))
            stale.push_back(&t);
    }
    // known is a copy, so removing from the store does not disturb the loop. These removals come
    // before Begin and are not part of the batches.
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (!present.contains(it.key())) {
            store.RemoveTable(it.key());
            ++report.tablesGone;
        }
    }
    // Tables go in in batches of about kBatchRows rows, one transaction each: fewer commits, and a cut run
    // keeps every batch it finished.
    constexpr qint64 kBatchRows = 20000;
    // So many tables that the index of the numbers is made afresh at the end.
    constexpr size_t kManyTables = 20;
    int done = 0;
    qint64 batch = 0;
    const bool many = stale.size() > kManyTables;
    const bool fresh = many && store.CallCount() == 0 && store.CopyCount() == 0;
    if (many)
        store.SuspendNumberIndex();
    if (fresh)
        store.SuspendWordIndex();
    const auto resume = [&] {
        if (many)
            store.ResumeNumberIndex();
        if (fresh)
            store.ResumeWordIndex();
    };
    store.Begin();
    try {
        for (const TCallTable* t : stale) {
            // Asked between tables only; the tables read so far are still committed below.
            if (hooks.stop && hooks.stop()) {
                report.stopped = true;
                break;
            }
            const qint64 before = report.rowsRead;
            ReadCallTable(store, *t, hooks, report);
            // The extra 1 lets tables without rows count too. Tables of 300 rows add 301 each, so
            // the 67th brings the batch to 20167 and commits it.
            batch += report.rowsRead - before + 1;
            if (batch >= kBatchRows) {
                store.Commit();
                store.Begin();
                batch = 0;
            }
            if (hooks.progress)
                hooks.progress(++done, int(stale.size()));
        }
        store.Commit();
    } catch (...) {
        // Undoes the open batch only; the suspended indexes are resumed before the error goes on.
        store.Rollback();
        resume();
        throw;
    }
    resume();
    if (report.stopped)
        return report;
    if (!store.Complete())
        store.SetComplete(true);
    return report;
}

void OpenCallIndex(TCallStore& store, const QString& path, QString* rebuiltBecause)
{
    if (rebuiltBecause)
        rebuiltBecause->clear();
    try {
        store.Open(path);
        return;
    } catch (const ECallIndexError& e) {
        if (!e.damaged())
            throw;
        if (rebuiltBecause)
            *rebuiltBecause = QString::fromUtf8(e.what());
    }
    TCallStore::RemoveFiles(path);
    store.Open(path);
}

void ClearCallIndex(TCallStore& store)
{
    try {
        store.Clear();
    } catch (const ECallIndexError& e) {
        if (!e.damaged())
            throw;
        const QString path = store.Path();
        store.Close();
        TCallStore::RemoveFiles(path);
        store.Open(path);
    }
}

bool CatchUpCallIndex(TCallStore& store, const TCallFolders& folders, const TCallSyncHooks& hooks,
                      TCallSyncReport* report)
{
    // Declared outside the if so that the lock, once taken, is held until SyncCallIndex has
    // finished.
    std::optional<TInstanceLock> building;
    if (!store.Complete()) {
        building.emplace(QString(), store.Path() + QStringLiteral(".lock"));
        if (building->AnotherInstance())
            return false;
    }
    const TCallSyncReport r = SyncCallIndex(store, folders, hooks);
    if (report)
        *report = r;
    return true;
}
