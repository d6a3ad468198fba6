// The record database against SQLite on the same workloads, in one run. SQLite is set up as a user would
// pick it instead: WAL, synchronous=NORMAL, prepared statements, indexes on StartTime and Chanel.
// Prints each pair and its ratio (ours / SQLite; at most 1.0 means ours is at least as fast).
//
//   bench_db_engine [ROWS]        (default 100000)

#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "platform/memory/ProcessMemory.h"
#include "kernel/Channels.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

// Runs the work once and returns its wall time in milliseconds. The clock is steady, so a change
// of the system time cannot bend a result. Whatever a caller leaves outside the lambda is not
// timed.
double millis(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Ends the benchmark on an SQLite error, since a ratio against a failed statement would mean
// nothing. SQLITE_ROW and SQLITE_DONE pass beside SQLITE_OK because sqlite3_step answers with them
// on success.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// The caller owns the statement and must finalize it before sqlite3_close, which refuses to close
// a connection that still has statements. The length -1 makes SQLite read up to the terminating
// zero.
sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
    return s;
}

// One generated record, fed unchanged to both engines. Both times are in days, so one second is
// 1/86400.
struct Row {
    int chanel;
    double start;
    double length;
    QByteArray comment;
};

// Builds the same rows on every run: the seed is fixed and the 32-bit unsigned arithmetic wraps in
// a defined way. Row 0 gets the seed 87628868, hence channel 1 and a length of 68 s.
std::vector<Row> makeRows(int n)
{
    std::vector<Row> rows;
    rows.reserve(size_t(n));
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top four bits give 0..15, shifted to 1..16. They are taken because the low bits of
        // such a generator repeat after short periods.
        const int chanel = int(seed >> 28) + 1; // 1..16
        // Starts rise by 0.8 s per row, so no two are equal, and 100000 rows span 80000 s, less
        // than one day. Lengths run from 0 to 599 s.
        rows.push_back({chanel, 37987.0 + i * (1.0 / 86400.0) * 0.8, double(seed % 600) / 86400.0,
                        QByteArray("note ") + QByteArray::number(i)});
    }
    // The one comment that contains "needle", as the others read "note" and a number. With 100000
    // rows it is row 2000, near the start, so a search in descending time passes 97999 rows before
    // it.
    rows[size_t(n / 50)].comment = "call the needle back";
    return rows;
}

// One line of the printed result, with both times in milliseconds. The name is not owned: it must
// outlive the workload that returns it, which the string literals do.
struct Line {
    const char* name;
    double ours;
    double sqlite;
};

// What every workload works on: the rows, and the folder with our table "day.cds" and the SQLite file.
struct Bench {
    int n = 0;
    // Ends with a slash, because file names are appended to it directly.
    QString dir;
    std::vector<Row> rows;
    QByteArray sqlitePath;
};

// Our table, opened for writing, with a cursor over it.
struct OurTable {
    // Declared before the cursor and therefore destroyed after it, so the view never outlives its
    // source.
    TPVXDataSource ds;
    TPVXTable view;
    explicit OurTable(const Bench& b)
    {
        ds.SetDatabaseName(b.dir);
        ds.SetTableName(QStringLiteral("day.cds"));
        ds.Open();
        view.SetDataSource(&ds);
        view.SetActive(true);
    }
    ~OurTable()
    {
        // The cursor lets go of the source before the source is closed.
        view.SetDataSource(nullptr);
        ds.Close();
    }
};

sqlite3* openSqlite(const Bench& b)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(b.sqlitePath.constData(), &db), db, "open");
    // This setting belongs to the connection and must be made again after each open. WAL mode is
    // stored in the database file, so setting it once in appendRows is enough.
    exec(db, "PRAGMA synchronous=NORMAL");
    return db;
}

// Append rows, each posted (twice, as the pack pipeline completes it) and flushed.
std::vector<Line> appendRows(Bench& b)
{
    const int n = b.n;
    const std::vector<Row>& rows = b.rows;
    const QString& dir = b.dir;
    const QByteArray& sqlitePath = b.sqlitePath;
    double oursAppend = millis([&] {
        TPVXDataSource ds;
        ds.SetDatabaseName(dir);
        ds.SetTableName(QStringLiteral("day.cds"));
        // The fields are defined before Open, since the table does not exist yet in the fresh
        // folder. The later workloads open it without defining anything.
        RecordSchema::Define(ds.DefFields());
        ds.Open();
        TPVXTable pack;
        pack.SetDataSource(&ds);
        pack.SetActive(true);
        for (int i = 0; i < n; ++i) {
            const Row& r = rows[size_t(i)];
            ds.BeginAppend();
            pack.Append();
            pack.SetFieldValue(QStringLiteral("Chanel"), int32_t(r.chanel));
            pack.SetFieldValue(QStringLiteral("StartTime"), r.start);
            pack.SetFieldValue(QStringLiteral("LenTime"), r.length);
            // The first post stores what is known when a record starts. The second one, on the
            // same row, adds the position and the comment, and the flush follows inside the append
            // bracket.
            pack.Post();
            pack.SetFieldValue(QStringLiteral("StartPos"), int32_t(i * 4));
            pack.SetFieldValue(QStringLiteral("LenPos"), int32_t(4));
            pack.SetFieldValue(QStringLiteral("Comment"), TVariant::FromUtf8(r.comment));
            pack.Post();
            ds.Flush();
            ds.EndAppend();
        }
        pack.SetDataSource(nullptr);
        ds.Close();
    });
    double sqliteAppend = millis([&] {
        sqlite3* db = nullptr;
        check(sqlite3_open(sqlitePath.constData(), &db), db, "open");
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        // The order of the columns matters: sortAndFind reads StartTime as column 1 of a SELECT *.
        exec(db,
             "CREATE TABLE rec(Chanel INTEGER, StartTime REAL, LenTime REAL, Comment TEXT, StartPos INTEGER,"
             " LenPos INTEGER, TelNo TEXT, Smp TEXT)");
        exec(db, "CREATE INDEX rec_start ON rec(StartTime)");
        exec(db, "CREATE INDEX rec_chanel ON rec(Chanel)");
        // The insert and the later update mirror the two posts above. No transaction is opened
        // around them, so each statement commits on its own.
        sqlite3_stmt* ins = prepare(db,
                                    "INSERT INTO rec(Chanel, StartTime, LenTime, Comment, StartPos, LenPos, TelNo,"
                                    " Smp) VALUES(?, ?, ?, '', 0, 0, '', '')");
        sqlite3_stmt* upd = prepare(db, "UPDATE rec SET StartPos=?, LenPos=?, Comment=? WHERE rowid=?");
        for (int i = 0; i < n; ++i) {
            const Row& r = rows[size_t(i)];
            sqlite3_bind_int(ins, 1, r.chanel);
            sqlite3_bind_double(ins, 2, r.start);
            sqlite3_bind_double(ins, 3, r.length);
            check(sqlite3_step(ins), db, "insert");
            // A statement must be reset before new values can be bound to it; SQLite refuses a
            // bind on one that has been stepped and not reset.
            sqlite3_reset(ins);
            // In this new table the row ids count from 1, so row i gets i + 1. The find and delete
            // workloads rely on that offset.
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            sqlite3_bind_int(upd, 1, i * 4);
            sqlite3_bind_int(upd, 2, 4);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text during the call.
            sqlite3_bind_text(upd, 3, r.comment.constData(), int(r.comment.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(upd, 4, id);
            check(sqlite3_step(upd), db, "update");
            sqlite3_reset(upd);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(upd);
        sqlite3_close(db);
    });
    return {{"append rows, post twice + flush each", oursAppend, sqliteAppend}};
}

// Open the table and count its rows (the average of several), with its record map and with the map rebuilt.
std::vector<Line> openTables(Bench& b)
{
    const int n = b.n;
    const QString& dir = b.dir;
    const QByteArray& sqlitePath = b.sqlitePath;
    const int opens = 10;
    auto oursOpen = [&](bool withMap) {
        double total = 0;
        for (int k = 0; k < opens; ++k) {
            // Removed before the clock starts, so the deletion is not part of the measured open.
            if (!withMap)
                QFile::remove(dir + QStringLiteral("day.dnx"));
            total += millis([&] {
                TPVXDataSource ds;
                ds.SetDatabaseName(dir);
                ds.SetTableName(QStringLiteral("day.cds"));
                ds.SetReadOnly(!withMap); // a rebuilt map stays in memory: every round rebuilds
                ds.Open();
                TPVXTable view;
                view.SetDataSource(&ds);
                view.SetActive(true);
                if (view.RecordCount() != n)
                    std::fprintf(stderr, "unexpected count %d\n", view.RecordCount());
                view.SetDataSource(nullptr);
            });
        }
        return total / opens;
    };
    // Measured before the other case, which deletes the map file that this one needs.
    const double oursOpenMap = oursOpen(true);
    const double oursOpenRebuild = oursOpen(false);
    {
        // Put the map back for the following workloads.
        TPVXDataSource ds;
        ds.SetDatabaseName(dir);
        ds.SetTableName(QStringLiteral("day.cds"));
        ds.Open();
        ds.Close();
    }
    double sqliteOpen = 0;
    for (int k = 0; k < opens; ++k)
        sqliteOpen += millis([&] {
            sqlite3* db = nullptr;
            // Without the CREATE flag a missing file is an error here, not a new empty database.
            check(sqlite3_open_v2(sqlitePath.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
            exec(db, "PRAGMA synchronous=NORMAL"); // a setting of the connection, as the user would make it
            // The count also makes the open real: SQLite reads the file and its schema when the
            // first statement needs them, not in sqlite3_open_v2.
            sqlite3_stmt* s = prepare(db, "SELECT COUNT(*) FROM rec");
            check(sqlite3_step(s), db, "count");
            if (sqlite3_column_int(s, 0) != n)
                std::fprintf(stderr, "unexpected sqlite count\n");
            sqlite3_finalize(s);
            sqlite3_close(db);
        });
    // The same SQLite average stands against both of our cases, as it has no counterpart to the
    // removed map.
    sqliteOpen /= opens;
    return {{"open table and count, with .dnx", oursOpenMap, sqliteOpen},
            {"open table and count, map rebuilt", oursOpenRebuild, sqliteOpen}};
}

// Filter each channel and count.
std::vector<Line> filterChannels(Bench& b)
{
    const QString& dir = b.dir;
    const QByteArray& sqlitePath = b.sqlitePath;
    // Each channel in turn, each on a table just opened (the open is not timed), the best of three tries on
    // each side: one filter takes a fraction of a millisecond, too little to time once.
    double oursFilter = 0, sqliteFilter = 0;
    for (int channel = 1; channel <= MaxChannels; ++channel) {
        const QString text = QStringLiteral("Chanel=%1").arg(channel);
        int oursCount = 0, sqliteCount = 0;
        // A start value in milliseconds far above any real try, so the first attempt replaces it.
        double oursBest = 1e9, sqliteBest = 1e9;
        for (int attempt = 0; attempt < 3; ++attempt) {
            {
                TPVXDataSource fresh;
                fresh.SetDatabaseName(dir);
                fresh.SetTableName(QStringLiteral("day.cds"));
                fresh.SetReadOnly(true);
                fresh.Open();
                TPVXTable cursor;
                cursor.SetDataSource(&fresh);
                cursor.SetActive(true);
                oursBest = std::min(oursBest, millis([&] {
                                        cursor.SetFilterText(text);
                                        cursor.SetFiltered(true);
                                        oursCount = cursor.RecordCount();
                                    }));
                cursor.SetDataSource(nullptr);
            }
            sqlite3* fresh = nullptr;
            check(sqlite3_open_v2(sqlitePath.constData(), &fresh, SQLITE_OPEN_READONLY, nullptr), fresh, "open");
            const QByteArray sql = "SELECT COUNT(*) FROM rec WHERE Chanel=" + QByteArray::number(channel);
            // Preparing and finalizing are timed too, since our side also has to take in its
            // filter text within the measured part.
            sqliteBest = std::min(sqliteBest, millis([&] {
                                      sqlite3_stmt* s = prepare(fresh, sql.constData());
                                      check(sqlite3_step(s), fresh, "count");
                                      sqliteCount = sqlite3_column_int(s, 0);
                                      sqlite3_finalize(s);
                                  }));
            sqlite3_close(fresh);
        }
        oursFilter += oursBest;
        sqliteFilter += sqliteBest;
        // A ratio counts only if both engines found the same rows. A difference is reported, but
        // the run goes on.
        if (oursCount != sqliteCount)
            std::fprintf(stderr, "filter counts differ for channel %d: %d %d\n", channel, oursCount, sqliteCount);
    }
    return {{"filter Chanel=k and count, k = 1..16", oursFilter, sqliteFilter}};
}

// Sort a filtered view and walk it; then find a comment in the whole table in the same order.
std::vector<Line> sortAndFind(Bench& b)
{
    OurTable t(b);
    TPVXTable& view = t.view;
    sqlite3* db = openSqlite(b);
    // The filter is set before the clock starts, so the first measurement covers the sort and the
    // walk alone.
    view.SetFilterText(QStringLiteral("Chanel=3"));
    view.SetFiltered(true);
    double oursSum = 0, sqliteSum = 0;
    const double oursSort = millis([&] {
        view.SetIndexName(QStringLiteral("StartTime"));
        view.SetSortDirection(sdDescending);
        for (view.First();; view.Next()) {
            // Reading the field makes the walk fetch the row's data, and the sum is compared with
            // SQLite's below. Field 1 must therefore be the start time, like column 1 there.
            oursSum += view.Fields()[1]->NumberIn(view.Fields().Buffer);
            if (view.Eof())
                break;
        }
    });
    const double sqliteSort = millis([&] {
        sqlite3_stmt* s = prepare(db, "SELECT * FROM rec WHERE Chanel=3 ORDER BY StartTime DESC, rowid DESC");
        while (sqlite3_step(s) == SQLITE_ROW)
            sqliteSum += sqlite3_column_double(s, 1);
        sqlite3_finalize(s);
    });
    // The tolerance is relative. With 100000 rows, about 6250 fall on channel 3 and their starts
    // add up to some 2.4e8, so a difference worth about six rows still passes.
    if (std::abs(oursSum - sqliteSum) > 1e-3 * std::abs(sqliteSum))
        std::fprintf(stderr, "walks differ\n");
    // Find the next comment with a text, from the first row of the whole table in StartTime order.
    view.SetFiltered(false);
    // Both results start at -1, which stands for not found, so two failed searches compare as
    // equal.
    int oursFound = -1;
    long long sqliteFound = -1;
    const double oursFind = millis([&] {
        // The search starts at -1, before the first position. It returns a position in the sorted
        // view, which has to be turned into a record number before it can be compared.
        const int pos = view.FindNext(QStringLiteral("Comment"), QStringLiteral("needle"), -1);
        oursFound = pos < 0 ? -1 : int(view.RecNoOfPosition(pos));
    });
    const double sqliteFind = millis([&] {
        sqlite3_stmt* s = prepare(
            db, "SELECT rowid FROM rec WHERE Comment LIKE '%needle%' ORDER BY StartTime DESC, rowid DESC LIMIT 1");
        // Row ids count from 1 and our record numbers from 0. With 100000 rows both sides should
        // give 2000.
        if (sqlite3_step(s) == SQLITE_ROW)
            sqliteFound = sqlite3_column_int64(s, 0) - 1;
        sqlite3_finalize(s);
    });
    if (oursFound != sqliteFound)
        std::fprintf(stderr, "find differs: %d %lld\n", oursFound, sqliteFound);
    sqlite3_close(db);
    return {{"sort filtered view by StartTime desc, walk", oursSort, sqliteSort},
            {"find next comment containing a text", oursFind, sqliteFind}};
}

// Delete 1000 marked rows.
std::vector<Line> deleteMarked(Bench& b)
{
    const int n = b.n;
    OurTable t(b);
    TPVXDataSource& ds = t.ds;
    sqlite3* db = openSqlite(b);
    std::vector<int64_t> marked;
    // Spreads the marks evenly over the table. With 100000 rows the step is 100 and the offset 7,
    // giving 7, 107 and so on up to 99907; the remainder keeps the offset below the step.
    for (int i = 0; i < 1000 && i * (n / 1000) < n; ++i)
        marked.push_back(int64_t(i) * (n / 1000) + 7 % std::max(1, n / 1000));
    const double oursDelete = millis([&] { ds.DeleteRecords(marked); });
    const double sqliteDelete = millis([&] {
        // One transaction around the 1000 deletes, to match our single call that takes the whole
        // list.
        exec(db, "BEGIN");
        sqlite3_stmt* s = prepare(db, "DELETE FROM rec WHERE rowid=?");
        for (int64_t r : marked) {
            sqlite3_bind_int64(s, 1, r + 1);
            check(sqlite3_step(s), db, "delete");
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        exec(db, "COMMIT");
    });
    sqlite3_close(db);
    return {{"delete 1000 marked rows", oursDelete, sqliteDelete}};
}

// The workloads in the order they run: each one leaves the tables as the next expects them.
using Workload = std::vector<Line> (*)(Bench&);
// appendRows creates both tables, and openTables puts back the map it removed. deleteMarked comes
// last because the earlier counts and the match between record numbers and row ids need the rows
// complete.
const Workload kWorkloads[] = {appendRows, openTables, filterChannels, sortAndFind, deleteMarked};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepFreedMemoryForReuse(); // as the recorder does: both engines run under the same heap setting
    // Holds both databases and the lock file, and is removed with its contents when main returns.
    QTemporaryDir tmp;
    Bench b;
    b.n = argc > 1 ? std::atoi(argv[1]) : 100000;
    b.dir = tmp.path() + QLatin1Char('/');
    // Set before the first table is opened, so the run keeps its lock file in its own folder.
    DbHandshake::SetLockFilePath(b.dir + QStringLiteral("lock"));
    b.rows = makeRows(b.n);
    b.sqlitePath = QFile::encodeName(b.dir + QStringLiteral("rec.sqlite"));

    // Results are collected first and printed after the last workload, so the table comes out in
    // one piece below any warnings.
    std::vector<Line> lines;
    for (const auto workload : kWorkloads)
        for (const Line& l : workload(b))
            lines.push_back(l);

    std::printf("%d rows\n%-46s %12s %12s %8s\n", b.n, "workload", "ours ms", "SQLite ms", "ratio");
    for (const Line& l : lines)
        std::printf("%-46s %12.2f %12.2f %8.2f\n", l.name, l.ours, l.sqlite, l.ours / l.sqlite);
    return 0;
}
