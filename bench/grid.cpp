// The data grid over a day of calls against the same grid over SQLite, in one run. Both sides are a
// QAbstractTableModel that keeps the record numbers of its rows and reads each cell from its table when asked:
// ours over a cursor of the record database, the anchor over SQLite (WAL, synchronous=NORMAL, an index per
// sortable column, prepared statements; the row list from "SELECT rowid ... ORDER BY", each cell by rowid).
// Cells are formatted the same way on both sides. Prints each pair and its ratio (ours / SQLite), and the
// memory of the open grid against the size of the table file.
//
//   bench_grid [ROWS]        (default 100000)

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
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenRows = 40;
const char* const kColumns[] = {"StartTime", "LenTime", "Chanel", "TelNo", "Comment"};
const char* const kFormats[] = {"dd.mm.yy  hh:mm:ss", "hh:mm:ss", "", "", ""};

double millis(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
        : m_db(db)
    {
        m_row = prepare(db, "SELECT StartTime, LenTime, Chanel, TelNo, Comment FROM rec WHERE rowid=?");
    }
    ~SqliteGridModel() override { sqlite3_finalize(m_row); }

    // The rows of a view: WHERE and ORDER BY as the window would ask for them.
    void Select(const QByteArray& where, const QByteArray& orderBy)
    {
        beginResetModel();
        m_where = where;
        m_orderBy = orderBy;
        m_rows.clear();
        sqlite3_stmt* s = prepare(m_db,
                                  "SELECT rowid FROM rec" + (where.isEmpty() ? QByteArray() : " WHERE " + where)
                                      + " ORDER BY " + (orderBy.isEmpty() ? QByteArray("rowid") : orderBy + ", rowid"));
        while (sqlite3_step(s) == SQLITE_ROW)
            m_rows.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        m_cached = -1;
        endResetModel();
    }
    // The next row after "from" whose comment holds the text (the order of the view), -1 when none.
    int FindComment(const QByteArray& text, int from)
    {
        std::vector<sqlite3_int64> hits;
        sqlite3_stmt* s = prepare(m_db,
                                  "SELECT rowid FROM rec WHERE instr(Comment, ?) > 0"
                                      + (m_where.isEmpty() ? QByteArray() : " AND " + m_where) + " ORDER BY rowid");
        sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            hits.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        const int count = int(m_rows.size());
        for (int i = 1; i <= count && !hits.empty(); ++i) {
            const int row = (from + i) % count;
            if (std::binary_search(hits.begin(), hits.end(), m_rows[size_t(row)]))
                return row;
        }
        return -1;
    }

    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.column() == 0)
            return {};
        const sqlite3_int64 rowid = m_rows[size_t(index.row())];
        if (rowid != m_cached) {
            sqlite3_bind_int64(m_row, 1, rowid);
            if (sqlite3_step(m_row) != SQLITE_ROW) {
                sqlite3_reset(m_row);
                return {};
            }
            m_cached = rowid;
        }
        const int c = index.column() - 1;
        if (c < 2)
            return DateTimeFormat::Format(QString::fromLatin1(kFormats[c]), sqlite3_column_double(m_row, c));
        if (c == 2)
            return QString::number(sqlite3_column_int(m_row, c));
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_row, c)));
    }
    // Called before the statement's row may go stale (every cell of one row is read from one step).
    void Release() const
    {
        sqlite3_reset(m_row);
        m_cached = -1;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_row = nullptr;
    std::vector<sqlite3_int64> m_rows;
    QByteArray m_where, m_orderBy;
    mutable sqlite3_int64 m_cached = -1;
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
    double ours, sqlite;
};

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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepFreedMemoryForReuse(); // as the recorder does: both sides run under the same heap setting
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    DbHandshake::SetLockFilePath(dir + QStringLiteral("lock"));
    const QByteArray sqlitePath = QFile::encodeName(dir + QStringLiteral("rec.sqlite"));
    writeTables(dir, sqlitePath, makeCalls(n));

    std::vector<Line> lines;
    qint64 oursChars = 0, sqliteChars = 0;

    // Open the day and show the first screen.
    const long rssBefore = residentKb();
    TPVXDataSource ds;
    TPVXTable list;
    TPVXGridModel ours;
    const double oursOpen = millis([&] {
        ds.SetDatabaseName(dir);
        ds.SetTableName(QStringLiteral("day.cds"));
        ds.Open();
        list.SetDataSource(&ds);
        list.SetActive(true);
        ours.SetColumns(gridColumns());
        ours.SetTable(&list);
        oursChars += paint(ours, 0, kScreenRows);
    });
    const long rssOpen = residentKb();
    sqlite3* db = nullptr;
    SqliteGridModel* anchor = nullptr;
    const double sqliteOpen = millis([&] {
        check(sqlite3_open_v2(sqlitePath.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        exec(db, "PRAGMA synchronous=NORMAL");
        anchor = new SqliteGridModel(db);
        anchor->Select({}, {});
        sqliteChars += paint(*anchor, 0, kScreenRows);
    });
    lines.push_back({"open the day, first screen", oursOpen, sqliteOpen});

    // Sort by each column (a header click), first screen. Then the same clicks again: our indexes are built on a
    // column's first sort (SQLite keeps its indexes from the inserts on), so the second round shows the sort itself.
    for (const char* suffix : {"", " again"}) {
        for (const char* column : kColumns) {
            const double o = millis([&] {
                list.SetIndexName(QString::fromLatin1(column));
                oursChars += paint(ours, 0, kScreenRows);
            });
            const double s = millis([&] {
                anchor->Select({}, column);
                sqliteChars += paint(*anchor, 0, kScreenRows);
            });
            lines.push_back({QByteArray("sort by ") + column + suffix, o, s});
        }
    }
    // Sorted by start time: filter by a channel, then by a time range, first screen each.
    list.SetIndexName(QStringLiteral("StartTime"));
    anchor->Select({}, "StartTime");
    const double oChannel = millis([&] {
        list.SetFilterText(QStringLiteral("Chanel=3;"));
        list.SetFiltered(true);
        oursChars += paint(ours, 0, kScreenRows);
    });
    const double sChannel = millis([&] {
        anchor->Select("Chanel=3", "StartTime");
        sqliteChars += paint(*anchor, 0, kScreenRows);
    });
    lines.push_back({"channel filter (Chanel=3)", oChannel, sChannel});
    if (ours.rowCount() != anchor->rowCount())
        std::fprintf(stderr, "channel rows differ: %d %d\n", ours.rowCount(), anchor->rowCount());
    // The same channel as the window filters it in main mode: each record's channel and ring position are
    // checked as well (all still in their rings here), and the all-records cursor is rebuilt for "All:".
    {
        Cfg.nChnl = MaxChannels;
        Cfg.smpCBRecs.fill(10240);
        Tfrm_SvDbGr window;
        window.RingWritePos = [](int) { return qint64(0); };
        TPVXGridModel mainView;
        mainView.SetColumns(gridColumns());
        window.tbl_Gr.SetDataSource(&ds);
        window.tbl_Gr.SetActive(true);
        window.tbl_Gr.SetIndexName(QStringLiteral("StartTime"));
        mainView.SetTable(&window.tbl_Gr);
        const double oMain = millis([&] {
            window.SetChannelFilter(3);
            oursChars += paint(mainView, 0, kScreenRows);
        });
        const double sMain = millis([&] {
            anchor->Select("Chanel=3", "StartTime");
            sqliteChars += paint(*anchor, 0, kScreenRows);
        });
        lines.push_back({"channel filter in main mode", oMain, sMain});
        if (mainView.RowCount() != anchor->rowCount())
            std::fprintf(stderr, "main mode rows differ: %d %d\n", mainView.RowCount(), anchor->rowCount());
        mainView.SetTable(nullptr);
        window.tbl_Gr.SetDataSource(nullptr);
    }
    const double from = 37987.0 + 9.0 / 24, to = 37987.0 + 12.5 / 24;
    // Ours as the window filters: the time of day of each record, read from its column; the anchor with the
    // range on its index.
    const double oTime = millis([&] {
        list.FieldCheck = {QStringLiteral("StartTime"), Tfrm_SvDbGr::TimeOfDayCheck(QTime(9, 0), QTime(12, 30))};
        list.SetFilterText(QString());
        oursChars += paint(ours, 0, kScreenRows);
    });
    const double sTime = millis([&] {
        anchor->Select("StartTime>=" + QByteArray::number(from, 'f', 10) + " AND StartTime<"
                           + QByteArray::number(to + 1.0 / 86400, 'f', 10), // to 12:30:00 and its second
                       "StartTime");
        sqliteChars += paint(*anchor, 0, kScreenRows);
    });
    lines.push_back({"time filter (09:00-12:30)", oTime, sTime});
    if (ours.rowCount() != anchor->rowCount())
        std::fprintf(stderr, "time rows differ: %d %d\n", ours.rowCount(), anchor->rowCount());
    // The whole day again, sorted by start time: find a comment from the top.
    list.FieldCheck = {};
    list.SetFiltered(false);
    anchor->Select({}, "StartTime");
    ours.SetCurrentRow(0);
    int oursFound = -1, sqliteFound = -1;
    const double oFind = millis([&] {
        if (ours.FindValue(TVariant("needle"), QStringLiteral("Comment"), QString()))
            oursFound = ours.CurrentRow();
        oursChars += paint(ours, std::max(0, oursFound - kScreenRows / 2), kScreenRows);
    });
    const double sFind = millis([&] {
        sqliteFound = anchor->FindComment("needle", 0);
        sqliteChars += paint(*anchor, std::max(0, sqliteFound - kScreenRows / 2), kScreenRows);
    });
    lines.push_back({"find a comment", oFind, sFind});
    if (oursFound != sqliteFound)
        std::fprintf(stderr, "find differs: %d %d\n", oursFound, sqliteFound);
    // Scroll from the top to the bottom: every cell of every row.
    const double oScroll = millis([&] { oursChars += paint(ours, 0, ours.rowCount()); });
    const long rssOursEnd = residentKb();
    const double sScroll = millis([&] { sqliteChars += paint(*anchor, 0, anchor->rowCount()); });
    lines.push_back({"scroll through every row", oScroll, sScroll});
    if (oursChars != sqliteChars)
        std::fprintf(stderr, "cells differ: %lld %lld characters\n", qlonglong(oursChars), qlonglong(sqliteChars));

    std::printf("%d rows\n%-32s %10s %10s %7s\n", n, "operation", "ours ms", "SQLite ms", "ratio");
    for (const Line& l : lines)
        std::printf("%-32s %10.2f %10.2f %7.2f\n", l.name.constData(), l.ours, l.sqlite, l.ours / l.sqlite);
    const double fileMb = double(QFileInfo(dir + QStringLiteral("day.cds")).size()) / (1024 * 1024);
    const double openMb = double(rssOpen - rssBefore) / 1024, endMb = double(rssOursEnd - rssBefore) / 1024;
    std::printf("memory (resident growth, the mapped table included): our grid open %.1f MB; after its sorts, filters "
                "and scroll (the anchor open beside it) %.1f MB; table file %.1f MB; ratios %.2f and %.2f\n",
                openMb, endMb, fileMb, openMb / fileMb, endMb / fileMb);

    delete anchor;
    sqlite3_close(db);
    ours.SetTable(nullptr);
    list.SetDataSource(nullptr);
    return 0;
}
