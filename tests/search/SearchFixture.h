/*
 * Gives each search test its own folders on disk and the means to fill them. A test builds rows
 * with Call(), writes them with write() to a path from dayTable(), backupTable() or
 * archiveTable(), syncs an index against the folders, and compares results through Names(). SetUp
 * also points the handshake lock file and the journal into the temporary folder, so it must run
 * before any table is written.
 */
#pragma once
// The search tests' world: a main database, a backup root and an archive folder in a temporary folder, day
// tables written from lists of rows, and the journal lines the index writes.

#include "db/DbHandshake.h"
#include "search/CallSources.h"
#include "search/TCallStore.h"
#include "kernel/Journal.h"
#include "signal/RecordingTable.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

using TRow = TRecordingRow;

inline TRow Call(int channel, const QDate& day, int h, int m, int lenSeconds, const QString& comment = {},
                 const QString& telNo = {})
{
    TRow r;
    r.channel = channel;
    r.startTime = OleDateAt(day, h, m);
    // Lengths are fractions of a day; with a whole-number divisor every call under a day would get
    // length 0.
    r.lenTime = lenSeconds / 86400.0;
    r.comment = comment;
    r.telNo = telNo;
    return r;
}

class SearchTest : public ::testing::Test {
protected:
    // Deleted with all its contents when the fixture goes. A store in a derived fixture is
    // destroyed before it.
    QTemporaryDir tmp;
    QString root;
    TCallFolders folders;
    std::mutex linesMutex;
    QStringList lines;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QLatin1Char('/');
        folders.database = root + QStringLiteral("db/");
        folders.backup = root + QStringLiteral("BkUp/");
        folders.archive = root + QStringLiteral("Arc/");
        for (const QString& f : {folders.database, folders.backup, folders.archive})
            ASSERT_TRUE(QDir().mkpath(f));
        DbHandshake::SetLockFilePath(root + QStringLiteral("handshake.lock"));
        SetJournalFolder(root + QStringLiteral("SJ/"));
    }
    // The journal setting outlives the fixture, so it must not keep pointing into the deleted
    // folder.
    void TearDown() override { SetJournalFolder(QString()); }

    QString dayTable(const QDate& day) const { return folders.database + RecordSchema::DayTableName(day); }
    QString backupTable(const QDate& day) const
    {
        return RecordSchema::BackupDayFolder(folders.backup, day) + RecordSchema::DayTableName(day);
    }
    QString archiveTable() const { return folders.archive + RecordSchema::ArchiveTableName(); }

    // The path is split because the writer takes folder and name apart; absolutePath() drops the
    // closing slash, so it is put back.
    static void write(const QString& path, const std::vector<TRow>& rows)
    {
        const QFileInfo info(path);
        WriteRecordingTable(info.absolutePath() + QLatin1Char('/'), info.fileName(), rows);
    }
    // The callback holds the fixture's address and must not be called after the test ends.
    std::function<void(const QString&)> journal()
    {
        return [this](const QString& line) {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines << line;
        };
    }
    QStringList journalLines()
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        return lines;
    }
};

// "M|B|A table#recNo" of every hit (main database, backup day, archive), in the order found, for
// comparisons that show what differs.
inline QStringList Names(const TCallResult& r)
{
    // Indexed by the kind's value, so the kinds must count from 0 in this order.
    static const char kinds[] = "MBA";
    QStringList out;
    for (const TCallHit& h : r.hits)
        out << QStringLiteral("%1 %2#%3")
                   .arg(QLatin1Char(kinds[int(h.table.kind)]))
                   .arg(QFileInfo(h.table.path).completeBaseName())
                   .arg(h.row.recNo);
    return out;
}
