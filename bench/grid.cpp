// The data grid over a day of calls against the same grid over SQLite, in one run. Both sides are a
// QAbstractTableModel that keeps the record numbers of its rows and reads each cell from its table when asked:
// ours over a cursor of the record database, the anchor over SQLite (WAL, synchronous=NORMAL, an index per
// sortable column, prepared statements; the row list from "SELECT rowid ... ORDER BY", each cell by rowid).
// Cells are formatted the same way on both sides. Prints each pair and its ratio (ours / SQLite), and the
// memory of the open grid against the size of the table file.
//
//   bench_grid [ROWS [RUNS]]      (default 100000 rows, 7 runs of each operation; the medians are printed)

#include "browser/Tfrm_SvDbGr.h"
#include "config/Cfg.h"
#include "db/DateTimeFormat.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXGridModel.h"
#include "db/TPVXTable.h"
#include "platform/memory/ProcessMemory.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenRows = 40;
const char* const kColumns[] = {"StartTime", "LenTime", "Chanel", "TelNo", "Comment"};
const char* const kFormats[] = {"dd.mm.yy  hh:mm:ss", "hh:mm:ss", "", "", ""};

// What one run of an operation cost: the processor time of this thread (what the work itself took, whatever
// else the machine runs meanwhile) and the time on the clock.
struct Cost {
    double cpu = 0, wall = 0;
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

Cost measure(const std::function<void()>& work)
{
    const double cpu = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {threadCpuMs() - cpu,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()};
}

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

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

sqlite3_stmt* prepare(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr), db, sql.constData());
    return s;
}

// A day of calls: sixteen channels, starts spread over the day in order, lengths up to 15 minutes, a number
// on a third of them and a comment on a fifth; one comment near the end holds the text the find looks for.
struct Call {
    int chanel;
    double start, length;
    QByteArray telNo, comment;
};

std::vector<Call> makeCalls(int n)
{
    static const char* const notes[] = {"Callback tomorrow",  "order confirmed", "no answer",
                                        "complaint",          "wrong number",    "Сверка счёта",
                                        "delivery on Friday", "call the manager"};
    std::vector<Call> calls;
    calls.reserve(size_t(n));
    uint32_t seed = 4242;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < n; ++i) {
        Call c;
        c.chanel = int(next() >> 28) + 1;
        c.start = 37987.0 + (double(i) + (next() % 100) / 100.0) / n;
        c.length = double(next() % 900 + 3) / 86400.0;
        if (next() % 3 == 0)
            c.telNo = QByteArray::number(1000000 + next() % 9000000);
        if (next() % 5 == 0)
            c.comment = notes[next() % 8];
        calls.push_back(c);
    }
    calls[size_t(n - n / 20)].comment = "the needle";
    return calls;
}

// ---- the anchor: a grid model over SQLite ---------------------------------------------------------------

class SqliteGridModel : public QAbstractTableModel {
public:
    explicit SqliteGridModel(sqlite3* db)
        : db_(db)
    {
        row_ = prepare(db, "SELECT StartTime, LenTime, Chanel, TelNo, Comment FROM rec WHERE rowid=?");
    }
    ~SqliteGridModel() override { sqlite3_finalize(row_); }

    // The rows of a view: WHERE and ORDER BY as the window would ask for them.
    void Select(const QByteArray& where, const QByteArray& orderBy)
    {
        beginResetModel();
        where_ = where;
        orderBy_ = orderBy;
        rows_.clear();
        sqlite3_stmt* s = prepare(db_,
                                  "SELECT rowid FROM rec" + (where.isEmpty() ? QByteArray() : " WHERE " + where)
                                      + " ORDER BY " + (orderBy.isEmpty() ? QByteArray("rowid") : orderBy + ", rowid"));
        while (sqlite3_step(s) == SQLITE_ROW)
            rows_.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        cached_ = -1;
        endResetModel();
    }
    // The next row after "from" whose comment holds the text (the order of the view), -1 when none.
    int FindComment(const QByteArray& text, int from)
    {
        std::vector<sqlite3_int64> hits;
        sqlite3_stmt* s = prepare(db_,
                                  "SELECT rowid FROM rec WHERE instr(Comment, ?) > 0"
                                      + (where_.isEmpty() ? QByteArray() : " AND " + where_) + " ORDER BY rowid");
        sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            hits.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        const int count = int(rows_.size());
        for (int i = 1; i <= count && !hits.empty(); ++i) {
            const int row = (from + i) % count;
            if (std::binary_search(hits.begin(), hits.end(), rows_[size_t(row)]))
                return row;
        }
        return -1;
    }

    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.column() == 0)
            return {};
        const sqlite3_int64 rowid = rows_[size_t(index.row())];
        if (rowid != cached_) {
            sqlite3_bind_int64(row_, 1, rowid);
            if (sqlite3_step(row_) != SQLITE_ROW) {
                sqlite3_reset(row_);
                return {};
            }
            cached_ = rowid;
        }
        const int c = index.column() - 1;
        if (c < 2)
            return DateTimeFormat::Format(QString::fromLatin1(kFormats[c]), sqlite3_column_double(row_, c));
        if (c == 2)
            return QString::number(sqlite3_column_int(row_, c));
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row_, c)));
    }
    // Called before the statement's row may go stale (every cell of one row is read from one step).
    void Release() const
    {
        sqlite3_reset(row_);
        cached_ = -1;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* row_ = nullptr;
    std::vector<sqlite3_int64> rows_;
    QByteArray where_, orderBy_;
    mutable sqlite3_int64 cached_ = -1;
};

// ---- what both sides do ---------------------------------------------------------------------------------

// Reads every cell of rows [from, from + count) as a view paints them; returns the characters read.
template <typename Model> qint64 paint(const Model& m, int from, int count)
{
    qint64 chars = 0;
    const int end = std::min(m.rowCount(), from + count);
    for (int r = from; r < end; ++r) {
        for (int c = 1; c < 6; ++c)
            chars += m.data(m.index(r, c), Qt::DisplayRole).toString().size();
        if constexpr (std::is_same_v<Model, SqliteGridModel>)
            m.Release();
    }
    return chars;
}

std::vector<TColumn> gridColumns()
{
    std::vector<TColumn> columns;
    for (int i = 0; i < 5; ++i) {
        TColumn c;
        c.FieldName = QString::fromLatin1(kColumns[i]);
        c.DisplayFormat = QString::fromLatin1(kFormats[i]);
        c.ReadOnly = i < 4;
        columns.push_back(c);
    }
    return columns;
}

struct Line {
    QByteArray name;
    Cost ours, sqlite;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Runs an operation of both sides `reps` times, the two sides taking turns, each run after its own preparation
// (not timed) that puts the state back to where the operation starts; keeps the medians.
struct Pair {
    std::function<void()> prepareOurs, ours, prepareSqlite, sqlite;
};

Line compare(const QByteArray& name, int reps, const Pair& p)
{
    std::vector<double> oc, ow, sc, sw;
    for (int i = 0; i < reps; ++i) {
        if (p.prepareOurs)
            p.prepareOurs();
        const Cost o = measure(p.ours);
        if (p.prepareSqlite)
            p.prepareSqlite();
        const Cost q = measure(p.sqlite);
        oc.push_back(o.cpu);
        ow.push_back(o.wall);
        sc.push_back(q.cpu);
        sw.push_back(q.wall);
    }
    return {name, {median(oc), median(ow)}, {median(sc), median(sw)}};
}

void writeTables(const QString& dir, const QByteArray& sqlitePath, const std::vector<Call>& calls)
{
    TPVXDataSource ds;
    ds.SetDatabaseName(dir);
    ds.SetTableName(QStringLiteral("day.cds"));
    RecordSchema::Define(ds.DefFields());
    ds.Open();
    TPVXTable t;
    t.SetDataSource(&ds);
    t.SetActive(true);
    sqlite3* db = nullptr;
    check(sqlite3_open(sqlitePath.constData(), &db), db, "open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db,
         "CREATE TABLE rec(Chanel INTEGER, StartTime REAL, LenTime REAL, Comment TEXT, StartPos INTEGER,"
         " LenPos INTEGER, TelNo TEXT, Smp TEXT)");
    for (const char* column : kColumns)
        exec(db,
             QByteArray("CREATE INDEX rec_").append(column).append(" ON rec(").append(column).append(")").constData());
    exec(db, "BEGIN");
    sqlite3_stmt* ins = prepare(db, "INSERT INTO rec VALUES(?, ?, ?, ?, 0, 0, ?, '')");
    for (const Call& c : calls) {
        t.Append();
        t.SetFieldValue(QStringLiteral("Chanel"), int32_t(c.chanel));
        t.SetFieldValue(QStringLiteral("StartTime"), c.start);
        t.SetFieldValue(QStringLiteral("LenTime"), c.length);
        t.SetFieldValue(QStringLiteral("TelNo"), TVariant::FromUtf8(c.telNo));
        t.SetFieldValue(QStringLiteral("Comment"), TVariant::FromUtf8(c.comment));
        t.Post();
        sqlite3_bind_int(ins, 1, c.chanel);
        sqlite3_bind_double(ins, 2, c.start);
        sqlite3_bind_double(ins, 3, c.length);
        sqlite3_bind_text(ins, 4, c.comment.constData(), int(c.comment.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, c.telNo.constData(), int(c.telNo.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    sqlite3_close(db);
    ds.Flush();
    t.SetDataSource(nullptr);
    ds.Close();
}

} // namespace

namespace {

// Our side of the window: the day's data source, the list cursor and the grid model on it.
struct OursGrid {
    TPVXDataSource ds;
    TPVXTable list;
    TPVXGridModel model;
    ~OursGrid()
    {
        model.SetTable(nullptr);
        list.SetDataSource(nullptr);
    }
    void Open(const QString& dir)
    {
        ds.SetDatabaseName(dir);
        ds.SetTableName(QStringLiteral("day.cds"));
        ds.Open();
        list.SetDataSource(&ds);
        list.SetActive(true);
        model.SetColumns(gridColumns());
        model.SetTable(&list);
    }
};

// The anchor's side: the database and its grid model.
struct SqliteGrid {
    sqlite3* db = nullptr;
    SqliteGridModel* model = nullptr;
    ~SqliteGrid()
    {
        delete model;
        sqlite3_close(db);
    }
    void Open(const QByteArray& path)
    {
        check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        exec(db, "PRAGMA synchronous=NORMAL");
        model = new SqliteGridModel(db);
        model->Select({}, {});
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepFreedMemoryForReuse(); // as the recorder does: both sides run under the same heap setting
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    DbHandshake::SetLockFilePath(dir + QStringLiteral("lock"));
    const QByteArray sqlitePath = QFile::encodeName(dir + QStringLiteral("rec.sqlite"));
    writeTables(dir, sqlitePath, makeCalls(n));

    std::vector<Line> lines;
    qint64 oursChars = 0, sqliteChars = 0;

    // Open the day and show the first screen, the grid closed again after each run (one grid at a time holds the
    // day, as in the window). The memory is that of the first opening of ours. Then each side opens the grid the
    // operations below use.
    const long rssBefore = residentKb();
    long rssOpen = 0;
    std::vector<double> oc, ow, sc, sw;
    for (int i = 0; i < reps; ++i) {
        const Cost o = measure([&] {
            OursGrid g;
            g.Open(dir);
            paint(g.model, 0, kScreenRows);
            if (i == 0)
                rssOpen = residentKb();
        });
        const Cost q = measure([&] {
            SqliteGrid g;
            g.Open(sqlitePath);
            paint(*g.model, 0, kScreenRows);
        });
        oc.push_back(o.cpu);
        ow.push_back(o.wall);
        sc.push_back(q.cpu);
        sw.push_back(q.wall);
    }
    lines.push_back({"open the day, first screen", {median(oc), median(ow)}, {median(sc), median(sw)}});
    auto keptOurs = std::make_unique<OursGrid>();
    keptOurs->Open(dir);
    oursChars += paint(keptOurs->model, 0, kScreenRows);
    auto keptSqlite = std::make_unique<SqliteGrid>();
    keptSqlite->Open(sqlitePath);
    sqliteChars += paint(*keptSqlite->model, 0, kScreenRows);
    TPVXTable& list = keptOurs->list;
    TPVXGridModel& ours = keptOurs->model;
    SqliteGridModel* anchor = keptSqlite->model;

    // One operation on each side, then the first screen of the model it changed: ours runs `step` (after
    // `prepare`), the anchor selects `where` in `order` (after selecting `fromWhere` in `fromOrder`).
    const auto screens = [&](const QByteArray& name, const std::function<void()>& prepare,
                             const std::function<void()>& step, const TPVXGridModel& model, const QByteArray& fromWhere,
                             const QByteArray& fromOrder, const QByteArray& where, const QByteArray& order) {
        lines.push_back(compare(name, reps,
                                {prepare,
                                 [&] {
                                     step();
                                     oursChars += paint(model, 0, kScreenRows);
                                 },
                                 [&] { anchor->Select(fromWhere, fromOrder); },
                                 [&] {
                                     anchor->Select(where, order);
                                     sqliteChars += paint(*anchor, 0, kScreenRows);
                                 }}));
        if (model.rowCount() != anchor->rowCount())
            std::fprintf(stderr, "%s: rows differ: %d %d\n", name.constData(), model.rowCount(), anchor->rowCount());
    };

    // Sort by each column (a header click), first screen. "first": our index of the column is built by the click
    // (every index is dropped before it), as on the first click after the day was opened or filtered; SQLite
    // keeps its indexes from the inserts on. "again": back to a column sorted before, from another one.
    for (int i = 0; i < 5; ++i) {
        const QString column = QString::fromLatin1(kColumns[i]);
        screens(
            QByteArray("sort by ") + kColumns[i] + " first",
            [&] {
                list.SetIndexName(QString());
                list.SetFiltered(false); // drops every index
            },
            [&] { list.SetIndexName(column); }, ours, {}, {}, {}, kColumns[i]);
    }
    for (int i = 0; i < 5; ++i) {
        const QString column = QString::fromLatin1(kColumns[i]);
        const QString other = QString::fromLatin1(kColumns[(i + 1) % 5]);
        list.SetIndexName(column);
        screens(
            QByteArray("sort by ") + kColumns[i] + " again", [&] { list.SetIndexName(other); },
            [&] { list.SetIndexName(column); }, ours, {}, kColumns[(i + 1) % 5], {}, kColumns[i]);
    }

    // Sorted by start time: filter by a channel, then by a time range, first screen each, from the whole day.
    list.SetIndexName(QStringLiteral("StartTime"));
    screens(
        "channel filter (Chanel=3)", [&] { list.SetFiltered(false); },
        [&] {
            list.SetFilterText(QStringLiteral("Chanel=3;"));
            list.SetFiltered(true);
        },
        ours, {}, "StartTime", "Chanel=3", "StartTime");
    const double from = 37987.0 + 9.0 / 24, to = 37987.0 + 12.5 / 24;
    // Time range in SQLite: on its index, to 12:30:00 and its second.
    const QByteArray sqliteTime = "StartTime>=" + QByteArray::number(from, 'f', 10) + " AND StartTime<"
        + QByteArray::number(to + 1.0 / 86400, 'f', 10);
    // Ours as the window filters: the time of day of each record, read from its column.
    screens(
        "time filter (09:00-12:30)",
        [&] {
            list.FieldCheck = {};
            list.SetFiltered(false);
        },
        [&] {
            list.FieldCheck = {QStringLiteral("StartTime"), Tfrm_SvDbGr::TimeOfDayCheck(QTime(9, 0), QTime(12, 30))};
            list.SetFilterText(QString());
            list.SetFiltered(true);
        },
        ours, {}, "StartTime", sqliteTime, "StartTime");
    list.FieldCheck = {};
    list.SetFiltered(false);

    // The same filters as the window runs them in main mode: each record's channel and ring position are checked
    // as well (all still in their rings here), and the all-records cursor is rebuilt for "All:".
    {
        EditRunFolders([&](TRunFolders& f) { f.channels = MaxChannels; });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords.fill(10240); });
        Tfrm_SvDbGr window;
        window.RingWritePos = [](int) { return qint64(0); };
        TPVXGridModel mainView;
        mainView.SetColumns(gridColumns());
        window.tbl_Gr.SetDataSource(&keptOurs->ds);
        window.tbl_Gr.SetActive(true);
        window.tbl_Gr.SetIndexName(QStringLiteral("StartTime"));
        mainView.SetTable(&window.tbl_Gr);
        window.SetChannelFilter(0);
        screens(
            "channel filter in main mode", [&] { window.SetChannelFilter(0); }, [&] { window.SetChannelFilter(3); },
            mainView, {}, "StartTime", "Chanel=3", "StartTime");
        screens(
            "all channels in main mode", [&] { window.SetChannelFilter(3); }, [&] { window.SetChannelFilter(0); },
            mainView, "Chanel=3", "StartTime", {}, "StartTime");
        screens(
            "time filter in main mode", [&] { window.SetTimeFilter(false, QTime(9, 0), QTime(12, 30)); },
            [&] { window.SetTimeFilter(true, QTime(9, 0), QTime(12, 30)); }, mainView, {}, "StartTime", sqliteTime,
            "StartTime");
        if (window.AllCount() != n)
            std::fprintf(stderr, "all-records count %d, not %d\n", window.AllCount(), n);
        mainView.SetTable(nullptr);
        window.tbl_Gr.SetDataSource(nullptr);
        window.tbl_All.SetDataSource(nullptr);
    }

    // The whole day, sorted by start time: find a comment from the top.
    anchor->Select({}, "StartTime");
    int oursFound = -1, sqliteFound = -1;
    lines.push_back(compare("find a comment", reps,
                            {[&] { ours.SetCurrentRow(0); },
                             [&] {
                                 oursFound = ours.FindValue(TVariant("needle"), QStringLiteral("Comment"), QString())
                                     ? ours.CurrentRow()
                                     : -1;
                                 oursChars += paint(ours, std::max(0, oursFound - kScreenRows / 2), kScreenRows);
                             },
                             nullptr,
                             [&] {
                                 sqliteFound = anchor->FindComment("needle", 0);
                                 sqliteChars += paint(*anchor, std::max(0, sqliteFound - kScreenRows / 2), kScreenRows);
                             }}));
    if (oursFound != sqliteFound)
        std::fprintf(stderr, "find differs: %d %d\n", oursFound, sqliteFound);
    // Scroll from the top to the bottom: every cell of every row (once: it takes seconds).
    const Cost oScroll = measure([&] { oursChars += paint(ours, 0, ours.rowCount()); });
    const long rssOursEnd = residentKb();
    const Cost sScroll = measure([&] { sqliteChars += paint(*anchor, 0, anchor->rowCount()); });
    lines.push_back({"scroll through every row", oScroll, sScroll});
    if (oursChars != sqliteChars)
        std::fprintf(stderr, "cells differ: %lld %lld characters\n", qlonglong(oursChars), qlonglong(sqliteChars));

    std::printf("%d rows, median of %d runs (processor time of the thread; clock time beside it)\n", n, reps);
    std::printf("%-32s %9s %9s %6s   %9s %9s %6s\n", "operation", "ours ms", "SQLite ms", "ratio", "ours wall",
                "SQL wall", "ratio");
    for (const Line& l : lines)
        std::printf("%-32s %9.2f %9.2f %6.2f   %9.2f %9.2f %6.2f\n", l.name.constData(), l.ours.cpu, l.sqlite.cpu,
                    l.ours.cpu / l.sqlite.cpu, l.ours.wall, l.sqlite.wall, l.ours.wall / l.sqlite.wall);
    const double fileMb = double(QFileInfo(dir + QStringLiteral("day.cds")).size()) / (1024 * 1024);
    const double openMb = double(rssOpen - rssBefore) / 1024, endMb = double(rssOursEnd - rssBefore) / 1024;
    std::printf("memory (resident growth, the mapped table included): our grid open %.1f MB; after its sorts, filters "
                "and scroll (the anchor open beside it) %.1f MB; table file %.1f MB; ratios %.2f and %.2f\n",
                openMb, endMb, fileMb, openMb / fileMb, endMb / fileMb);
    return 0;
}
