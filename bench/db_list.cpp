// `sorvactl db list` of a day table against the `sqlite3` command line on the same rows, in one run.
//
// The table holds ROWS calls (default 100000) on 16 channels, each with a comment and a caller's number; the same
// rows go into an SQLite file with an index on StartTime and one on Chanel. Both programs write CSV of every
// field with dates and times as text ("2026-12-14 09:00:00", "00:02:30"), to /dev/null:
//  - filtered: the rows of one channel;
//  - sorted: every row by start time, newest first.
// Each pair runs RUNS times (default 5) in turns, the file cache warm for both; the best time of each counts.
// Printed: both times and the ratio sorvactl / sqlite3 (goal: at most 1.0), wall clock and processor time (on a
// shared machine the processor time is the steadier figure), and the peak memory of a whole list.
//
//   bench_db_list [ROWS [RUNS [FOLDER]]]     (FOLDER: where the files are made and kept, for a closer look)

#include "db/RecordSchema.h"
#include "signal/RecordingTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Channels = 16;

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

std::vector<TRecordingRow> makeRows(int count)
{
    QRandomGenerator rng(7);
    std::vector<TRecordingRow> rows;
    rows.reserve(size_t(count));
    const double day = double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 14)));
    std::vector<qint64> ringEnd(Channels + 1, 0);
    for (int i = 0; i < count; ++i) {
        const int ch = 1 + int(rng.bounded(Channels));
        const int seconds = 5 + int(rng.bounded(600));
        TRecordingRow r{ch, day + (double(i) * 0.8 + rng.bounded(0.5)) / 86400.0, seconds / 86400.0,
                        ringEnd[size_t(ch)], seconds};
        ringEnd[size_t(ch)] += seconds;
        r.comment = i % 3 ? QStringLiteral("call %1 from the front desk").arg(i) : QString();
        rows.push_back(r);
    }
    return rows;
}

void writeSqlite(const QString& file, const std::vector<TRecordingRow>& rows)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db,
                       "CREATE TABLE recs(RecNo INTEGER PRIMARY KEY, Chanel INTEGER, StartTime REAL, LenTime REAL, "
                       "Comment TEXT, StartPos INTEGER, LenPos INTEGER, TelNo TEXT, Smp TEXT);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO recs VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db, "prepare");
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRecordingRow& r = rows[i];
        const QByteArray comment = r.comment.toUtf8();
        sqlite3_bind_int64(ins, 1, sqlite3_int64(i));
        sqlite3_bind_int(ins, 2, r.channel);
        sqlite3_bind_double(ins, 3, r.startTime);
        sqlite3_bind_double(ins, 4, r.lenTime);
        sqlite3_bind_text(ins, 5, comment.constData(), int(comment.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 6, r.startPos);
        sqlite3_bind_int64(ins, 7, r.lenPos);
        sqlite3_bind_text(ins, 8, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(ins, 9, "", 0, SQLITE_STATIC);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "COMMIT; CREATE INDEX byStart ON recs(StartTime); CREATE INDEX byChanel ON recs(Chanel);",
                       nullptr, nullptr, nullptr),
          db, "index");
    sqlite3_close(db);
}

struct Run {
    double ms = 0;
    double cpuMs = 0; // the child's processor time, user and system
    long peakKb = 0; // the child's peak resident memory
};

// Runs the program with its output to /dev/null and waits for it.
Run runOnce(const QString& program, const QStringList& args)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage u{};
    ::wait4(pid, &status, 0, &u);
    Run r;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = u.ru_maxrss;
    r.cpuMs = (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec))
        / 1000.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir tmp;
    const QString root = argc > 3 ? QDir(QString::fromLocal8Bit(argv[3])).absolutePath() + QLatin1Char('/')
                                  : tmp.path() + QLatin1Char('/');
    QDir().mkpath(root);
    QFile::remove(root + QStringLiteral("day.sqlite"));
    const QString table = root + RecordSchema::DayTableName(QDate(2026, 12, 14));
    const QString sqliteFile = root + QStringLiteral("day.sqlite");
    const std::vector<TRecordingRow> rows = makeRows(count);
    WriteRecordingTable(root, QFileInfo(table).fileName(), rows);
    writeSqlite(sqliteFile, rows);

    const QString sorvactl = QCoreApplication::applicationDirPath() + QStringLiteral("/sorvactl");
    const QString columns = QStringLiteral(
        "SELECT RecNo, Chanel, strftime('%Y-%m-%d %H:%M:%S', (StartTime - 25569) * 86400, 'unixepoch'), "
        "strftime('%H:%M:%S', LenTime * 86400, 'unixepoch'), Comment, StartPos, LenPos, TelNo, Smp FROM recs ");
    struct Case {
        const char* name;
        QStringList ours;
        QString sql;
    };
    const Case cases[] = {
        {"filtered (one channel)",
         {QStringLiteral("db"), QStringLiteral("list"), table, QStringLiteral("--format"), QStringLiteral("csv"),
          QStringLiteral("--filter"), QStringLiteral("Chanel=3")},
         columns + QStringLiteral("WHERE Chanel = 3 ORDER BY RecNo")},
        {"sorted (start time, newest first)",
         {QStringLiteral("db"), QStringLiteral("list"), table, QStringLiteral("--format"), QStringLiteral("csv"),
          QStringLiteral("--sort"), QStringLiteral("StartTime"), QStringLiteral("--desc")},
         columns + QStringLiteral("ORDER BY StartTime DESC")},
    };
    std::printf("db list of %d rows on %d channels, CSV to /dev/null, best of %d runs\n", count, Channels, runs);
    for (const Case& c : cases) {
        double ours = 1e300, theirs = 1e300, oursCpu = 1e300, theirsCpu = 1e300;
        for (int i = 0; i < runs; ++i) {
            const Run a = runOnce(sorvactl, c.ours);
            const Run b = runOnce(QStringLiteral("sqlite3"),
                                  {QStringLiteral("-csv"), QStringLiteral("-header"), sqliteFile, c.sql});
            ours = std::min(ours, a.ms);
            oursCpu = std::min(oursCpu, a.cpuMs);
            theirs = std::min(theirs, b.ms);
            theirsCpu = std::min(theirsCpu, b.cpuMs);
        }
        std::printf("  %-34s sorvactl %7.1f ms (CPU %7.1f)   sqlite3 %7.1f ms (CPU %7.1f)   ratio %.2f (CPU %.2f)"
                    "  (goal: at most 1.0)\n",
                    c.name, ours, oursCpu, theirs, theirsCpu, ours / theirs, oursCpu / theirsCpu);
    }
    std::printf("  table file %.1f MB; peak memory of the whole list:", double(QFileInfo(table).size()) / 1048576.0);
    for (const char* format : {"table", "csv", "json"})
        std::printf("  %s %.1f MB", format,
                    double(runOnce(sorvactl,
                                   {QStringLiteral("db"), QStringLiteral("list"), table, QStringLiteral("--format"),
                                    QLatin1String(format)})
                               .peakKb)
                        / 1024.0);
    std::printf("\n");
    return 0;
}
