/*
 * Walks the day tables backwards from a given day, either deleting whole days whose sound has left
 * the rings or removing one channel's rows from each day. The revision reads a day's rows, asks
 * the ring state about each channel's last one, and then keeps the day or deletes its files. A day
 * whose table cannot be read is passed over, and the walk goes on with the next.
 */
#include "maint/DbRevision.h"

#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TZnEdTbl.h"
#include "i18n/TDict.h"
#include "maint/RecordRows.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <map>

bool DayKeepsSound(const std::vector<TRecordRow>& rows, const TRingState& rings)
{
    // Later rows overwrite earlier ones, so the rows must come in packing order; the last one
    // counts, not the highest position. Without rows the answer is false.
    std::map<int, qint64> newestStart;
    for (const TRecordRow& r : rows)
        newestStart[r.channel] = r.startPos;
    for (const auto& [ch, startPos] : newestStart)
        if (rings.SoundPresent(ch, startPos))
            return true;
    return false;
}

TRevisionOutcome ReviseDatabase(const TRevisionJob& job)
{
    TRevisionOutcome out;
    const auto progress = [&job](const QString& text) {
        if (job.progress)
            job.progress(text);
    };
    for (int i = 0; i < job.revDeep; ++i) {
        if (job.stopRequested && job.stopRequested()) {
            out.stopped = true;
            break;
        }
        const QDate day = job.newestDay.addDays(-i);
        const QString table = RecordSchema::DayTableName(day);
        progress(Dict().Translate(QStringLiteral("Checking ")) + DateText(day));
        // Runs on every way out of the iteration, so skipped and kept days count as progress too;
        // a stop breaks out before it is set up.
        const auto dayDone = qScopeGuard([&job, i] {
            if (job.daysDone)
                job.daysDone(i + 1, job.revDeep);
        });
        std::vector<TRecordRow> rows;
        QString error;
        if (!ReadTableRows(job.dbDir, table, rows, &error)) {
            // A failure without an error text is passed over silently; either way the day is
            // neither kept nor deleted.
            if (!error.isEmpty())
                out.unreadable << table + QStringLiteral(": ") + error;
            continue;
        }
        if (DayKeepsSound(rows, job.rings)) {
            out.kept << table;
            continue;
        }
        // Listed before the dry-run check, so a dry run names the days a real one would delete.
        out.deleted << table;
        if (job.dryRun)
            continue;
        TPVXDataSource ds;
        ds.SetDatabaseName(job.dbDir);
        ds.SetTableName(table);
        TZnEdTbl cursor;
        cursor.SetDataSource(&ds);
        cursor.ZnDelFiles = [&](TZnEdTbl*) {
            DeleteDayJournal(day);
            WriteLine(Dict().Translate(QStringLiteral("Database %s was deleted")).replace(QStringLiteral("%s"), table));
            progress(Dict().Translate(QStringLiteral("Deleting ")) + table);
        };
        cursor.DeleteDayFiles();
    }
    return out;
}

int DeleteChannelRecords(const QString& dbDir, const QDate& today, int revDeep, int channel,
                         const std::function<TPVXDataSource*(const QString& table)>& openSource, QStringList* problems)
{
    int deleted = 0;
    const auto deleteIn = [channel](TPVXDataSource& ds) {
        std::vector<int64_t> recNos;
        for (const TRecordRow& r : ReadRecordRows(ds))
            if (r.channel == channel)
                recNos.push_back(r.recNo);
        if (!recNos.empty())
            ds.DeleteRecords(recNos);
        return int(recNos.size());
    };
    for (int i = 0; i < revDeep; ++i) {
        const QString table = RecordSchema::DayTableName(today.addDays(-i));
        try {
            // A table the caller already has open is changed through that source, which is left
            // open here.
            if (TPVXDataSource* open = openSource ? openSource(table) : nullptr) {
                deleted += deleteIn(*open);
                continue;
            }
            if (!QFileInfo::exists(dbDir + table))
                continue;
            TPVXDataSource ds;
            RecordSchema::Define(ds.DefFields());
            ds.SetDatabaseName(dbDir);
            ds.SetTableName(table);
            ds.Open();
            // The throw lands in the catch below: the day goes into the problem list and the loop
            // continues.
            if (ds.ReadOnly())
                throw EDataWriteError(QStringLiteral("%1 is held by another writer").arg(ds.FullPath()));
            deleted += deleteIn(ds);
            ds.Close();
        } catch (const EDbError& e) {
            if (problems)
                *problems << table + QStringLiteral(": ") + e.Message();
        }
    }
    return deleted;
}
