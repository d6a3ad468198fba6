// The call index on a recorder's years of day tables: build speed, size, and every query class (first page of
// 100 and the total count), against two anchors measured in the same run: the loop over the day tables
// through the record database (what a search costs without the index), and hand-written SQLite with the best
// indexes on the same rows. Also the cost of keeping the index in step per packed row.
//
//   bench_call_index [--rows N] [--cache DIR] [--runs K]
//
// N rows (default 10,000,000: about 5 years of 16 channels at 340 calls a day per channel) are written as day
// tables into DIR (default: a temporary folder, removed afterwards); a later run with the same DIR and N reuses
// them. Ratios are "index / anchor" (below 1 the index is faster).

#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "search/CallIndexSync.h"
#include "search/CallQueryText.h"
#include "search/TCallIndexer.h"
#include "search/TCallStore.h"
#include "kernel/OleDate.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The comment vocabulary, also asked for by the word queries as kWords[i % kWordCount]. With 35
// words and the default 20 runs these are "valve" to "route"; the Cyrillic ones are asked for from
// run 31 on.
const char* const kWords[] = {"valve",     "pump",      "pressure", "driver", "needle",   "call",     "back",
                              "check",     "order",     "delivery", "late",   "invoice",  "repair",   "leak",
                              "station",   "shift",     "alarm",    "gate",   "truck",    "route",    "client",
                              "complaint", "meter",     "tank",     "fuel",   "signal",   "brake",    "urgent",
                              "office",    "warehouse", "авария",   "насос",  "давление", "водитель", "заявка"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));
const char* const kPrefixes[] = {"+7495", "+7499", "+7812", "8800", "+7383", "+7343", "+7831", "+7846"};

// A xorshift generator with a fixed seed, so the generated rows and the values asked for are the
// same on every run of the benchmark. The state must not be zero, because the shifts would then
// keep it at zero.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    // Gives 0 to n - 1. n must be above zero because it is the divisor, so callers whose range may
    // shrink to nothing pass std::max(1, ...).
    int below(int n) { return int(next() % uint32_t(n)); }
};

// The shape of the generated data: each day table holds 16 channels times perDayPerChannel calls,
// 5440 rows with the default.
struct Gen {
    QDate first{2021, 1, 1};
    int days = 0;
    int perDayPerChannel = 340;
};

// Writes one day table in bulk through the record database (appends without a cursor, one flush).
void writeDay(const QString& folder, const QDate& day, int perChannel, Rng& rng)
{
    TPVXDataSource ds;
    RecordSchema::Define(ds.DefFields());
    ds.SetDatabaseName(folder);
    ds.SetTableName(RecordSchema::DayTableName(day));
    ds.Open();
    TTableFields& f = ds.StoredFields();
    f.AutoWrite = false;
    TField* chanel = f.FieldByName(QStringLiteral("Chanel"));
    TField* start = f.FieldByName(QStringLiteral("StartTime"));
    TField* len = f.FieldByName(QStringLiteral("LenTime"));
    TField* comment = f.FieldByName(QStringLiteral("Comment"));
    TField* telNo = f.FieldByName(QStringLiteral("TelNo"));
    TField* pos = f.FieldByName(QStringLiteral("StartPos"));
    // Times are OLE dates, in days, so every number of seconds below is divided by 86400 before it
    // is added or stored.
    const double base = ToOleDate(day);
    {
        // The lock is held from the first append through the flush, so the table is filled in one
        // go.
        DataLock lock(ds.Mutex());
        // The rows go in channel by channel, so record order in a table is not start-time order
        // across channels.
        for (int ch = 1; ch <= 16; ++ch) {
            double t = base + rng.below(600) / 86400.0;
            for (int i = 0; i < perChannel; ++i) {
                // About 3 calls in 100 last 600 to 2399 s, the others 5 to 404 s. No short call
                // reaches 600 s, so the "over 10 min" class finds exactly the long ones.
                const int seconds = rng.below(100) < 3 ? 600 + rng.below(1800) : 5 + rng.below(400);
                ds.AppendBlank();
                const int64_t recNo = f.RecNo;
                chanel->SetValue(TVariant(int32_t(ch)));
                start->SetValue(TVariant(t));
                len->SetValue(TVariant(seconds / 86400.0));
                pos->SetValue(TVariant(int32_t(i * 8)));
                if (rng.below(100) < 30) {
                    QString c;
                    const int words = 1 + rng.below(4);
                    for (int w = 0; w < words; ++w)
                        c += (w ? QStringLiteral(" ") : QString()) + QString::fromUtf8(kWords[rng.below(kWordCount)]);
                    // Up to four words are cut to 20 characters, so the last word may be stored
                    // incomplete: "warehouse complaint pressure" keeps only its first two words.
                    comment->SetValue(TVariant(c.left(20)));
                }
                if (rng.below(100) < 60)
                    telNo->SetValue(TVariant(QString::fromLatin1(kPrefixes[rng.below(8)])
                                             + QString::number(1000000 + rng.below(8999999))));
                ds.WriteRecord(recNo, f.Buffer);
                // Comment and TelNo are set only on some rows. Without clearing the field bytes a
                // row that skips them would be stored with the values of an earlier row. The first
                // byte of the buffer is left as it is.
                std::memset(f.Buffer + 1, 0, ds.RecordLength());
                // The next call of the channel starts 10 to 129 s after this one ends, so the
                // calls of one channel in a table do not overlap.
                t += (seconds + 10 + rng.below(120)) / 86400.0;
            }
        }
        ds.Flush();
    }
    ds.Close();
}

// Adds up the files directly in the folder that match the filters. Subfolders are not entered, and
// no match gives 0.
qint64 folderBytes(const QString& folder, const QStringList& filters)
{
    qint64 n = 0;
    QDirIterator it(folder, filters, QDir::Files);
    while (it.hasNext()) {
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

// One query class: how to set a query for run i (each run asks for other values).
struct QueryClass {
    const char* name;
    // The lambdas stored here capture locals of main by reference, so a QueryClass must not
    // outlive them. Run 0 with a fresh Rng gives the same query each time, which lets the
    // day-table loop repeat it.
    std::function<void(TCallQuery&, int run, Rng&)> set;
};

// The nearest-rank percentile (p95 of 20 runs is the 19th, not the slowest).
double percentile(std::vector<double> v, double p)
{
    // v is a copy, so sorting leaves the caller's run order alone. For 20 runs p50 has rank 10 and
    // returns v[9]. v must not be empty, which main ensures by making at least one run.
    std::sort(v.begin(), v.end());
    const auto rank = size_t(std::ceil(double(v.size()) * p));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}
double p95(const std::vector<double>& v)
{
    return percentile(v, 0.95);
}

// ---- the hand-written SQLite anchor ----

void exec(sqlite3* db, const char* sql)
{
    // Runs all statements of the string in turn and ends the program at the first that fails, so
    // callers need no error check.
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, err);
        std::exit(1);
    }
}

// The calls must come in this order: load for each table, then finish once, then run. The caller
// puts the transaction around the loads.
struct PlainSqlite {
    sqlite3* db = nullptr;
    explicit PlainSqlite(const QByteArray& path)
    {
        sqlite3_open(path.constData(), &db);
        // With synchronous off, the load does not wait for the disk. The full-text table ct takes
        // its text from c through content='c', and inserts into c do not reach it, so it finds
        // nothing until finish rebuilds it.
        exec(db,
             "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
             "CREATE TABLE IF NOT EXISTS c(id INTEGER PRIMARY KEY, chanel INT, start REAL, len INT, telno TEXT, "
             "comment TEXT);"
             "CREATE VIRTUAL TABLE IF NOT EXISTS ct USING fts5(comment, content='c', content_rowid='id');");
    }
    // sqlite3_close refuses to close while prepared statements are left, so load and run finalize
    // theirs before they return.
    ~PlainSqlite() { sqlite3_close(db); }
    void load(const std::vector<TCallRow>& rows)
    {
        sqlite3_stmt* s = nullptr;
        // One statement serves all rows of the call: it is reset after each step and every
        // parameter is bound again. The id is left out, so SQLite assigns it, and ct uses it as
        // its rowid.
        sqlite3_prepare_v2(db, "INSERT INTO c(chanel, start, len, telno, comment) VALUES (?,?,?,?,?)", -1, &s, nullptr);
        for (const TCallRow& r : rows) {
            sqlite3_bind_int(s, 1, r.channel);
            sqlite3_bind_double(s, 2, r.startTime);
            sqlite3_bind_int(s, 3, r.lenSeconds);
            const QByteArray t = r.telNo.toUtf8(), c = r.comment.toUtf8();
            sqlite3_bind_text(s, 4, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, c.constData(), int(c.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    void finish()
    {
        // The indexes are made once all rows are in, which is cheaper than updating them at each
        // insert. The rebuild fills ct from c, and ANALYZE gathers statistics for the query
        // planner. A second call would end the program, since the index names would already exist.
        exec(db,
             "CREATE INDEX c_cs ON c(chanel, start); CREATE INDEX c_s ON c(start); CREATE INDEX c_t ON c(telno);"
             "CREATE INDEX c_l ON c(len, start); INSERT INTO ct(ct) VALUES ('rebuild'); ANALYZE;");
    }
    // The same query by hand: first page and count.
    void run(const TCallQuery& q, double* pageMs, double* countMs)
    {
        // The always-true condition lets each filter append its own " AND ...", whichever of them
        // are set.
        QByteArray where = " WHERE 1";
        // One entry for each question mark, in the order they stand in the text: entry i is bound
        // to parameter i + 1. A new filter must add as many entries as question marks. The entries
        // hold their values by copy, because both statements below use them.
        std::vector<std::function<void(sqlite3_stmt*, int)>> binds;
        if (q.from > 0) {
            where += " AND start >= ?";
            binds.push_back([v = q.from](sqlite3_stmt* s, int i) { sqlite3_bind_double(s, i, v); });
        }
        if (q.to > 0) {
            where += " AND start < ?";
            binds.push_back([v = q.to](sqlite3_stmt* s, int i) { sqlite3_bind_double(s, i, v); });
        }
        if (!q.channels.isEmpty()) {
            where += " AND chanel = ?";
            // Only the first channel is compared, which is enough for the classes here: none asks
            // for more than one.
            binds.push_back([v = q.channels[0]](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, v); });
        }
        if (q.minLenSeconds >= 0) {
            where += " AND len >= ?";
            binds.push_back([v = q.minLenSeconds](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, v); });
        }
        if (!q.telNo.isEmpty()) {
            where += " AND telno >= ? AND telno < ?";
            // A prefix is searched as the half-open range from the prefix to its end, which lets
            // SQLite seek in the index on telno. It takes two parameters and so two entries.
            const QByteArray lo = q.telNo.toUtf8(), hi = CallQueryText::PrefixEnd(q.telNo).toUtf8();
            binds.push_back([lo](sqlite3_stmt* s, int i) {
                sqlite3_bind_text(s, i, lo.constData(), int(lo.size()), SQLITE_TRANSIENT);
            });
            binds.push_back([hi](sqlite3_stmt* s, int i) {
                sqlite3_bind_text(s, i, hi.constData(), int(hi.size()), SQLITE_TRANSIENT);
            });
        }
        if (!q.text.isEmpty()) {
            where += " AND id IN (SELECT rowid FROM ct WHERE ct MATCH ?)";
            const QByteArray m = CallQueryText::FtsMatch(q.text, q.textMode, nullptr).toUtf8();
            binds.push_back([m](sqlite3_stmt* s, int i) {
                sqlite3_bind_text(s, i, m.constData(), int(m.size()), SQLITE_TRANSIENT);
            });
        }
        // The time covers preparing, binding, fetching and finalizing, so each query also pays for
        // the parsing of its text.
        const auto timed = [&](const QByteArray& sql) {
            const auto t0 = Clock::now();
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
            for (size_t i = 0; i < binds.size(); ++i)
                binds[i](s, int(i) + 1);
            // Steps through the whole result, because SQLite computes rows only as they are asked
            // for. The column values are not read.
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
            sqlite3_finalize(s);
            return msSince(t0);
        };
        *pageMs = timed("SELECT id, chanel, start, len, telno, comment FROM c" + where + " ORDER BY start LIMIT 100");
        *countMs = timed("SELECT count(*) FROM c" + where);
    }
};

// The day-table loop: every table read through the record database, each row tested.
bool matches(const TCallQuery& q, const TCallRow& r)
{
    // The period is half open: a call starting exactly at q.to is outside. Zero means no limit for
    // from and to, and a negative value means none for the length, as in PlainSqlite::run.
    if (q.from > 0 && r.startTime < q.from)
        return false;
    if (q.to > 0 && r.startTime >= q.to)
        return false;
    if (!q.channels.isEmpty() && !q.channels.contains(r.channel))
        return false;
    if (q.minLenSeconds >= 0 && r.lenSeconds < q.minLenSeconds)
        return false;
    // The number is always taken as a prefix here; the classes that set telNo also set
    // telNoPrefix.
    if (!q.telNo.isEmpty() && !r.telNo.startsWith(q.telNo))
        return false;
    // This is a plain substring test, so it also finds the text inside a longer word.
    if (!q.text.isEmpty() && !r.comment.contains(q.text, Qt::CaseInsensitive))
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 10000000;
    QString cache;
    int runs = 20;
    // Options are read as name and value pairs. An unknown pair is skipped, and so is a last name
    // without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--cache"))
            cache = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // Declared before the store and the SQLite anchor, so it is destroyed after them and the
    // folder is removed only once their files are closed.
    QTemporaryDir tmp;
    const QString root = (cache.isEmpty() ? tmp.path() : cache) + QLatin1Char('/');
    TCallFolders folders{root + QStringLiteral("db/"), QString(), QString()};
    QDir().mkpath(folders.database);
    DbHandshake::SetLockFilePath(root + QStringLiteral("handshake.lock"));

    Gen gen;
    // 10,000,000 rows / 5440 a day gives 1838 whole days, which is 9,998,720 rows; the report
    // prints this real count. Fewer than 5440 rows still give one day.
    gen.days = int(std::max<qint64>(1, rows / (16 * gen.perDayPerChannel)));
    // The marker carries the number of days, so two row counts that round to the same number of
    // days share the tables.
    const QString marker = folders.database + QStringLiteral("generated-%1").arg(gen.days);
    if (!QFile::exists(marker)) {
        const auto t0 = Clock::now();
        Rng rng;
        for (int d = 0; d < gen.days; ++d)
            writeDay(folders.database, gen.first.addDays(d), gen.perDayPerChannel, rng);
        // Created only after the last table is written, so a generation that was broken off does
        // not pass for a complete one.
        QFile(marker).open(QIODevice::WriteOnly);
        std::printf("generated %d day tables (%lld rows) in %.1f s\n", gen.days,
                    qint64(gen.days) * 16 * gen.perDayPerChannel, msSince(t0) / 1000);
    }
    const qint64 totalRows = qint64(gen.days) * 16 * gen.perDayPerChannel;
    const QDate last = gen.first.addDays(gen.days - 1);

    // Build.
    TCallStore::RemoveFiles(folders.IndexPath());
    TCallStore store;
    store.Open(folders.IndexPath());
    auto t0 = Clock::now();
    // The index files were removed above, so this is a full build even when the day tables come
    // from the cache. Opening and closing the store stay outside the time.
    const TCallSyncReport built = SyncCallIndex(store, folders);
    const double buildMs = msSince(t0);
    store.Close();
    store.Open(folders.IndexPath());
    // The anchor load: the same rows read through the record database into plain SQLite.
    const QByteArray plainPath = QFile::encodeName(root + QStringLiteral("plain.sqlite"));
    QFile::remove(QString::fromLocal8Bit(plainPath));
    // The write-ahead log goes together with its database: a log left from an earlier run must not
    // lie beside a new file of the same name.
    QFile::remove(QString::fromLocal8Bit(plainPath) + QStringLiteral("-wal"));
    PlainSqlite plain(plainPath);
    double loopReadMs = 0;
    std::vector<std::vector<TCallRow>> byDay;
    t0 = Clock::now();
    // One transaction spans all tables; otherwise every insert would be a commit of its own and
    // the anchor would look far slower than it has to be.
    exec(plain.db, "BEGIN");
    for (const TCallTable& t : CallSources::List(folders)) {
        // The rows live for one table only, so memory stays at a day's rows however many years are
        // loaded.
        std::vector<TCallRow> r;
        CallSources::ReadRows(t.path, r, nullptr);
        plain.load(r);
    }
    exec(plain.db, "COMMIT");
    plain.finish();
    // This time includes reading the day tables and making the indexes, as the build of the call
    // index also starts from the tables.
    const double plainBuildMs = msSince(t0);

    const qint64 tableBytes =
        folderBytes(folders.database, {QStringLiteral("*.cds"), QStringLiteral("*.dnx"), QStringLiteral("*.cdc")});
    // Pages may still be in the write-ahead log, so it is counted too. A log that does not exist
    // has size 0.
    const qint64 indexBytes =
        QFileInfo(folders.IndexPath()).size() + QFileInfo(folders.IndexPath() + QStringLiteral("-wal")).size();
    std::printf("rows %lld in %d day tables (%.0f MB)\n", totalRows, gen.days, tableBytes / 1e6);
    std::printf("build: %.1f s, %.0f rows/s (goal 300000); plain SQLite load and indexes %.1f s (ratio %.2f)\n",
                buildMs / 1000, built.rowsRead / (buildMs / 1000), plainBuildMs / 1000, buildMs / plainBuildMs);
    std::printf("index size: %.0f MB = %.1f %% of the day tables (goal under 40 %%)\n", indexBytes / 1e6,
                100.0 * double(indexBytes) / double(tableBytes));

    const double firstOle = ToOleDate(gen.first);
    // 1838 days give 61 blocks of 30 days, and run i takes block i % 61. At least one block is
    // kept, so the remainder is defined for short data.
    const int months = std::max(1, gen.days / 30);
    const QueryClass classes[] = {
        {"channel + month",
         [&](TCallQuery& q, int i, Rng& r) {
             q.channels = {1 + r.below(16)};
             q.from = firstOle + 30.0 * (i % months);
             q.to = q.from + 30;
         }},
        {"word over all years",
         [&](TCallQuery& q, int i, Rng&) { q.text = QString::fromUtf8(kWords[i % kWordCount]); }},
        {"number prefix",
         [&](TCallQuery& q, int i, Rng& r) {
             // The two digits run from 10 to 98, which fits the generated numbers: their seven
             // digits after the prefix start at 1000000. An example is "+7495" followed by "49".
             q.telNo = QString::fromLatin1(kPrefixes[i % 8]) + QString::number(10 + r.below(89));
             q.telNoPrefix = true;
         }},
        {"area code prefix",
         [&](TCallQuery& q, int i, Rng&) {
             q.telNo = QString::fromLatin1(kPrefixes[i % 8]);
             q.telNoPrefix = true;
         }},
        {"over 10 min in a week",
         [&](TCallQuery& q, int i, Rng& r) {
             q.minLenSeconds = 600;
             // The start is drawn so that the week ends within the generated days: for 1838 days
             // the offset is 0 to 1830. With a week or less of data it is 0.
             q.from = firstOle + r.below(std::max(1, gen.days - 7));
             q.to = q.from + 7;
         }},
        {"channel + word + year",
         [&](TCallQuery& q, int i, Rng& r) {
             q.channels = {1 + r.below(16)};
             q.text = QString::fromUtf8(kWords[i % kWordCount]);
             // 1838 days hold 5 whole years, so the runs go round these five.
             q.from = firstOle + 365.0 * (i % std::max(1, gen.days / 365));
             q.to = q.from + 365;
         }},
    };
    std::printf("\n%-24s %10s %10s %10s %10s | %10s %10s | %10s %8s\n", "query (ms)", "page p50", "page p95",
                "count p95", "hits", "plain page", "plain cnt", "loop", "ratio");
    for (const QueryClass& c : classes) {
        // A new generator for each class, so adding or reordering classes does not change the
        // values the others ask for.
        Rng rng;
        std::vector<double> page, count, plainPage, plainCount;
        qint64 hits = 0;
        for (int i = 0; i < runs; ++i) {
            TCallQuery q;
            c.set(q, i, rng);
            // The page is timed without the total, then the total with a limit of 0, so neither
            // figure contains the cost of the other.
            q.withTotal = false;
            auto t = Clock::now();
            store.Query(q);
            page.push_back(msSince(t));
            q.limit = 0;
            q.withTotal = true;
            t = Clock::now();
            // The hits column shows the total of the last run only, while the times cover all
            // runs.
            hits = store.Query(q).total;
            count.push_back(msSince(t));
            double pp = 0, pc = 0;
            // The anchor gets the same q after the limit was set to 0; this does not matter,
            // because its page query has its own LIMIT 100.
            plain.run(q, &pp, &pc);
            plainPage.push_back(pp);
            plainCount.push_back(pc);
        }
        // The loop over the day tables for one query of the class (what a search without the index costs).
        Rng once;
        TCallQuery q;
        // Run 0 with a fresh generator repeats the first query measured above. The loop is timed
        // once per class, so its figure is a single measurement and not a percentile.
        c.set(q, 0, once);
        t0 = Clock::now();
        qint64 loopHits = 0;
        for (const TCallTable& t : CallSources::List(folders)) {
            std::vector<TCallRow> r;
            CallSources::ReadRows(t.path, r, nullptr);
            for (const TCallRow& row : r)
                loopHits += matches(q, row) ? 1 : 0;
        }
        const double loopMs = msSince(t0);
        // Keeps the time of the last class for the per-table figure at the end; it includes
        // testing the rows as well as reading them.
        loopReadMs = loopMs;
        std::printf("%-24s %10.2f %10.2f %10.2f %10lld | %10.2f %10.2f | %10.0f %8.4f\n", c.name, percentile(page, 0.5),
                    p95(page), p95(count), hits, p95(plainPage), p95(plainCount), loopMs, p95(count) / loopMs);
    }
    std::printf("(ratio: index count p95 / day-table loop; goals: page p95 < 20 ms, count < 200 ms)\n");

    // Keeping it in step: the queue's cost on the pack thread, and the index thread's cost per row.
    {
        TCallIndexer indexer(folders);
        indexer.SetJournal({});
        indexer.SetCheckInterval(3600 * 1000);
        indexer.Start();
        // Waits until the indexer has nothing left to do from its start, so that work does not
        // count in the times below.
        indexer.WaitIdle(600000);
        const TCallTable table{TCallSourceKind::Main, folders.database + RecordSchema::DayTableName(last)};
        constexpr int kAdds = 5000;
        const auto t1 = Clock::now();
        for (int i = 0; i < kAdds; ++i) {
            TCallRow r;
            // A generated table has 5440 rows, so record numbers from 100000 on cannot meet those
            // already indexed for that day.
            r.recNo = uint32_t(100000 + i);
            r.channel = 1 + i % 16;
            // From noon, one call a second: the last of the 5000 starts at 13:23:19.
            r.startTime = ToOleDate(last) + 0.5 + i / 86400.0;
            r.lenSeconds = 30;
            indexer.Add(table, r);
        }
        // Taken before the wait, so it holds only what Add costs the calling thread. The second
        // time has the same start and therefore includes the queueing.
        const double queueMs = msSince(t1);
        indexer.WaitIdle(600000);
        const double appliedMs = msSince(t1);
        std::printf("\nin step: queueing a row %.2f us on the pack thread; applying it %.1f us on the index thread\n",
                    1000.0 * queueMs / kAdds, 1000.0 * appliedMs / kAdds);
        std::printf("(against the read of one day table through the record database: %.2f ms per table)\n",
                    loopReadMs / gen.days);
        indexer.Stop();
    }
    return 0;
}
