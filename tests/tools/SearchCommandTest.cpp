// sorvactl search and sorvactl index run as processes on an application home of their own: the options, the
// formats, the exit codes, a damaged index, and a rebuild killed half-way.

#include "SorvactlProcess.h"
#include "search/SearchFixture.h"

#include "db/RecordSchema.h"
#include "kernel/TZnIniFile.h"
#include "signal/RecordingTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

namespace {

// Runs the sorvactl binary as a child process on a temporary application home and checks what its
// search and index commands print and return. SetUp lays out the folders and the configuration, a
// test then writes recording tables into them, and run() points the child at that home through
// SORVA_HOME. found() turns the JSON answer into short strings that can be compared with a list.
// Test and child share nothing but files, so the index one run leaves on disk is what the next run
// starts from. The tables are dated relative to the fixed day kDay.
const QDate kDay(2026, 4, 20);

class SearchCommand : public ::testing::Test {
protected:
    // Removed with its content when the fixture goes. GoogleTest makes a new fixture for each
    // test, so no table or index passes from one test to the next.
    QTemporaryDir tmp;
    // Full paths that end in a slash, because file names are appended to them directly.
    QString home, db, backup, archive;

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works on paths
        // built from an invalid folder.
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1Char('/');
        db = home + QStringLiteral("db/");
        backup = home + QStringLiteral("BkUp/");
        archive = home + QStringLiteral("Arc/");
        for (const QString& f : {db, backup, archive})
            QDir().mkpath(f);
        // cfg goes out of scope at the end of SetUp, before a test starts its first child. The
        // section name holds a single backslash; the second one is the C++ escape.
        TZnIniFile cfg(home + QStringLiteral("Sorva_VX.CFQ"));
        cfg.WriteString(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("DB_Dir"), db);
        cfg.WriteString(QStringLiteral("Cfg.BackUp"), QStringLiteral("BkUpDir"), backup);
        cfg.WriteString(QStringLiteral("Cfg.BackUp"), QStringLiteral("ArcDir"), archive);
    }
    SorvactlResult run(const QStringList& args) const
    {
        // Starts from the test's own environment so that the child keeps its search paths. The
        // insert replaces a SORVA_HOME already set on the machine, which would otherwise lead the
        // child to another home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORVA_HOME"), home);
        return RunSorvactl(args, env);
    }
    // The "Table#RecNo" of every call a JSON search prints, and the total.
    QStringList found(const QStringList& args, qint64* total = nullptr) const
    {
        const SorvactlResult r =
            run(QStringList{QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("json")} + args);
        // EXPECT rather than ASSERT, since ASSERT needs a void function. After a failed run the
        // output usually does not parse, and the caller gets an empty list and a total of 0.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
        if (total)
            *total = qint64(doc.value(QStringLiteral("total")).toDouble());
        QStringList out;
        for (const QJsonValue& v : doc.value(QStringLiteral("calls")).toArray()) {
            const QJsonObject o = v.toObject();
            // The first arg() fills %1 and %2 in one pass, the second fills %3. completeBaseName
            // cuts only the last suffix, so the dots inside a day's name stay: record 1 of
            // 12.14.26.cds from main becomes "main 12.14.26#1".
            out << QStringLiteral("%1 %2#%3")
                       .arg(o.value(QStringLiteral("Source")).toString(),
                            QFileInfo(o.value(QStringLiteral("Table")).toString()).completeBaseName())
                       .arg(o.value(QStringLiteral("RecNo")).toInt());
        }
        return out;
    }
};

TEST_F(SearchCommand, OptionsNarrowTheCallsOfEveryDay)
{
    // Call takes channel, day, hour, minute, length in seconds, comment and number. The second
    // call starts at 23:50 and lasts 700 s, so it ends after midnight but still belongs to the day
    // on which it started.
    const QDate next = kDay.addDays(1);
    WriteRecordingTable(db, RecordSchema::DayTableName(kDay),
                        {Call(1, kDay, 8, 0, 30, QStringLiteral("check the needle valve"), QStringLiteral("+7495123")),
                         Call(2, kDay, 23, 50, 700, QStringLiteral("Авария"), QStringLiteral("8800"))});
    // The one call without a comment, which is what "--comment no" has to find.
    WriteRecordingTable(db, RecordSchema::DayTableName(next),
                        {Call(3, next, 0, 5, 90, QString(), QStringLiteral("8800"))});
    // Record numbers start at 0 in each table, so the source and the table name are needed to tell
    // this call from the others numbered 0.
    WriteRecordingTable(RecordSchema::BackupDayFolder(backup, kDay.addDays(-30)),
                        RecordSchema::DayTableName(kDay.addDays(-30)),
                        {Call(1, kDay.addDays(-30), 9, 0, 20, QStringLiteral("old valve"))});
    WriteRecordingTable(archive, RecordSchema::ArchiveTableName(),
                        {Call(4, kDay.addDays(-400), 9, 0, 20, QStringLiteral("kept"))});
    // chopped(4) takes off the dot and the three-letter extension, to match the base names that
    // found() returns.
    const QString d1 = QStringLiteral("main ") + RecordSchema::DayTableName(kDay).chopped(4),
                  d2 = QStringLiteral("main ") + RecordSchema::DayTableName(next).chopped(4),
                  b = QStringLiteral("backup ") + RecordSchema::DayTableName(kDay.addDays(-30)).chopped(4);
    // The values sit on the edges. A bare date for --to ends at its midnight, so the call at 00:05
    // on the next day is out. The length limits include their ends: 1:30 is the 90 s of one call
    // and 00:11:40 the 700 s of another. "the check" finds nothing as a phrase because the comment
    // has these words the other way round.
    const struct {
        QStringList args;
        // In printed order, since the lists are compared element by element: oldest start first,
        // newest first with --desc. Three calls have a number, so limit 1 with offset 1 leaves the
        // second of them, the one at 23:50.
        QStringList expected;
    } cases[] = {
        {{},
         {QStringLiteral("archive SvArc#0"), b + QStringLiteral("#0"), d1 + QStringLiteral("#0"),
          d1 + QStringLiteral("#1"), d2 + QStringLiteral("#0")}},
        {{QStringLiteral("--from"), kDay.toString(Qt::ISODate) + QStringLiteral(" 23:00"), QStringLiteral("--to"),
          next.toString(Qt::ISODate)},
         {d1 + QStringLiteral("#1")}},
        {{QStringLiteral("--channel"), QStringLiteral("1,3")},
         {b + QStringLiteral("#0"), d1 + QStringLiteral("#0"), d2 + QStringLiteral("#0")}},
        {{QStringLiteral("--min-len"), QStringLiteral("1:30"), QStringLiteral("--max-len"), QStringLiteral("00:11:40")},
         {d1 + QStringLiteral("#1"), d2 + QStringLiteral("#0")}},
        {{QStringLiteral("--telno"), QStringLiteral("8800"), QStringLiteral("--desc")},
         {d2 + QStringLiteral("#0"), d1 + QStringLiteral("#1")}},
        {{QStringLiteral("--telno-prefix"), QStringLiteral("+74")}, {d1 + QStringLiteral("#0")}},
        {{QStringLiteral("--text"), QStringLiteral("VALVE")}, {b + QStringLiteral("#0"), d1 + QStringLiteral("#0")}},
        {{QStringLiteral("--text"), QStringLiteral("needle val"), QStringLiteral("--match"), QStringLiteral("prefix")},
         {d1 + QStringLiteral("#0")}},
        {{QStringLiteral("--text"), QStringLiteral("the check"), QStringLiteral("--match"), QStringLiteral("phrase")},
         {}},
        {{QStringLiteral("--text"), QStringLiteral("авария")}, {d1 + QStringLiteral("#1")}},
        {{QStringLiteral("--comment"), QStringLiteral("no")}, {d2 + QStringLiteral("#0")}},
        {{QStringLiteral("--number"), QStringLiteral("yes"), QStringLiteral("--limit"), QStringLiteral("1"),
          QStringLiteral("--offset"), QStringLiteral("1")},
         {d1 + QStringLiteral("#1")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(c.args), c.expected) << c.args.join(QLatin1Char(' ')).toStdString();

    qint64 total = 0;
    // The total counts the matches before the limit cuts them, so a search that prints no call
    // still reports all five.
    found({QStringLiteral("--limit"), QStringLiteral("0")}, &total);
    EXPECT_EQ(total, 5);
    const SorvactlResult table = run({QStringLiteral("search"), QStringLiteral("--text"), QStringLiteral("valve")});
    EXPECT_EQ(table.code, 0);
    EXPECT_TRUE(table.out.contains(QStringLiteral("check the needle valve")));
    EXPECT_TRUE(table.out.endsWith(QStringLiteral("2 of 2 calls\n"))) << table.out.toStdString();
    // Three line ends: the heading and the two calls with number 8800.
    const SorvactlResult csv = run({QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("csv"),
                                    QStringLiteral("--telno"), QStringLiteral("8800")});
    EXPECT_TRUE(csv.out.startsWith(QStringLiteral("StartTime,Chanel,LenTime,TelNo,Comment,Source,Table,RecNo\r\n")));
    EXPECT_EQ(csv.out.count(QStringLiteral("\r\n")), 3);
}

TEST_F(SearchCommand, BadUsageExitsTwoAndNamesTheProblem)
{
    const struct {
        QStringList args;
        // Text that standard error must contain, so that the message points at the option or word
        // that was wrong.
        const char* says;
    } cases[] = {
        {{QStringLiteral("search"), QStringLiteral("--from"), QStringLiteral("yesterday")}, "--from"},
        {{QStringLiteral("search"), QStringLiteral("--channel"), QStringLiteral("17")}, "--channel"},
        {{QStringLiteral("search"), QStringLiteral("--min-len"), QStringLiteral("ten")}, "--min-len"},
        {{QStringLiteral("search"), QStringLiteral("--match"), QStringLiteral("fuzzy"), QStringLiteral("--text"),
          QStringLiteral("x")},
         "--match"},
        {{QStringLiteral("search"), QStringLiteral("--comment"), QStringLiteral("maybe")}, "--comment"},
        {{QStringLiteral("search"), QStringLiteral("--telno"), QStringLiteral("1"), QStringLiteral("--telno-prefix"),
          QStringLiteral("2")},
         "--telno"},
        {{QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("xml")}, "xml"},
        {{QStringLiteral("search"), QStringLiteral("stray")}, "stray"},
        {{QStringLiteral("index")}, "status"},
        {{QStringLiteral("index"), QStringLiteral("fix")}, "fix"},
    };
    // No tables are written in this test, so the refusals depend on the arguments alone. The two
    // number options are each given a plain value, which leaves their combination as the thing
    // refused.
    for (const auto& c : cases) {
        const SorvactlResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

// The steps build on each other: no index, one made by a search, one older than its table, and one
// overwritten with rubbish. Moving a step changes the exit code the next check should give.
TEST_F(SearchCommand, ADamagedIndexIsBuiltAgainAndChecksReportWhatTheyFind)
{
    WriteRecordingTable(db, RecordSchema::DayTableName(kDay), {Call(1, kDay, 8, 0, 30, QStringLiteral("pump"))});
    EXPECT_EQ(run({QStringLiteral("index"), QStringLiteral("check")}).code, 1); // missing
    EXPECT_EQ(found({}).size(), 1);
    EXPECT_EQ(run({QStringLiteral("index"), QStringLiteral("check")}).code, 0);

    // A table changed by another program: check says so, the next search reads it again.
    WriteRecordingTable(db, RecordSchema::DayTableName(kDay), {Call(2, kDay, 9, 0, 30, QStringLiteral("pump"))});
    const SorvactlResult stale = run({QStringLiteral("index"), QStringLiteral("check")});
    EXPECT_EQ(stale.code, 1);
    EXPECT_TRUE(stale.err.contains(QStringLiteral("changed since it was read"))) << stale.err.toStdString();
    // Writing to the same day a second time added a record to the table, so two calls are expected
    // here, not one.
    EXPECT_EQ(found({QStringLiteral("--text"), QStringLiteral("pump")}).size(), 2);

    {
        // The inner block destroys f, which flushes and closes the file before the child opens it.
        // The filler does not begin with SQLite's file header, so SQLite will not take the file
        // for a database.
        QFile f(db + QStringLiteral("SvCalls.idx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(5000, 'z'));
    }
    // A write-ahead log left beside the file could give SQLite good pages again and hide the
    // damage. The result is ignored because the log need not exist.
    QFile::remove(db + QStringLiteral("SvCalls.idx-wal"));
    // Called through run() because the notice on standard error and the closing line of the table
    // both matter. The damage costs the user a notice, not the result: the exit code stays 0 and
    // both calls are listed.
    const SorvactlResult r = run({QStringLiteral("search"), QStringLiteral("--text"), QStringLiteral("pump")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the index is being rebuilt"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2 of 2 calls\n"))) << r.out.toStdString();
    EXPECT_EQ(run({QStringLiteral("index"), QStringLiteral("check")}).code, 0);
    const SorvactlResult status = run({QStringLiteral("index"), QStringLiteral("status")});
    EXPECT_TRUE(status.out.contains(QStringLiteral("state:           complete"))) << status.out.toStdString();
}

// Killed while it builds the index, the next run finds every call, none twice.
TEST_F(SearchCommand, ARebuildKilledHalfWayLeavesAnIndexThatMissesNothing)
{
    // 100 days of 300 calls make 30000 rows, to keep the rebuild busy long enough to be caught in
    // the middle.
    constexpr int kDays = 100, kRows = 300; // more than one batch of tables
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kDay.addDays(-d);
        std::vector<TRecordingRow> rows;
        // The divisor 16 keeps the hour below 24, as 299 / 16 is 18. Row 17 gets channel 2, 01:59
        // and 27 s, and its comment names both row and day, so a phrase can pick out a single
        // call.
        for (int i = 0; i < kRows; ++i)
            rows.push_back(
                Call(1 + i % 16, day, i / 16, (i * 7) % 60, 10 + i, QStringLiteral("call %1 of day %2").arg(i).arg(d)));
        WriteRecordingTable(db, RecordSchema::DayTableName(day), rows);
    }
    // Started here rather than through RunSorvactl, which returns only after the child has ended
    // or timed out; this test needs the process id while it runs.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVA_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORVA_BIN_DIR "/sorvactl"), {QStringLiteral("index"), QStringLiteral("rebuild")});
    ASSERT_TRUE(p.waitForStarted());
    // Wait until some tables are in, then kill it.
    const QByteArray index = QFile::encodeName(db + QStringLiteral("SvCalls.idx"));
    // Bounds the wait at a minute. If too few tables were seen by then, the assertion after the
    // kill fails instead of the loop running on.
    QDeadlineTimer deadline(60000);
    qint64 tables = 0;
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        // Opened anew in each round and read-only, so that looking at the index can neither create
        // nor change it.
        sqlite3* c = nullptr;
        if (QFileInfo::exists(db + QStringLiteral("SvCalls.idx"))
            && sqlite3_open_v2(index.constData(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            // Counts the sources with a non-empty stamp, which the test takes as tables already
            // read in. If the query cannot run yet, the previous count stays.
            if (sqlite3_prepare_v2(c, "SELECT count(*) FROM sources WHERE stamp <> ''", -1, &s, nullptr) == SQLITE_OK
                && sqlite3_step(s) == SQLITE_ROW)
                tables = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        // SQLite accepts a null pointer here and in sqlite3_finalize, so both calls also suit a
        // round in which nothing was opened or prepared. A handle from a failed open has to be
        // closed too.
        sqlite3_close(c);
        if (tables >= 3)
            break;
        QThread::msleep(5);
    }
    ::kill(pid_t(p.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the child does no tidying up. Waiting for its end makes sure it
    // is gone before the next child opens the same index.
    p.waitForFinished();
    // The two bounds prove that the kill fell in the middle. A rebuild that had finished between
    // two looks would show 100 tables and fail the second one.
    ASSERT_GE(tables, 3) << "killed before any table was in";
    ASSERT_LT(tables, kDays) << "killed after the rebuild was through";

    qint64 total = 0;
    found({QStringLiteral("--limit"), QStringLiteral("0")}, &total);
    // 30000: fewer would mean calls lost with the killed run, more would mean tables read in
    // twice.
    EXPECT_EQ(total, kDays * kRows);
    qint64 one = 0;
    EXPECT_EQ(found({QStringLiteral("--text"), QStringLiteral("call 17 of day 42"), QStringLiteral("--match"),
                     QStringLiteral("phrase")},
                    &one)
                  .size(),
              1);
    // The searches above finished what the killed rebuild had left, so the index now passes its
    // own check.
    EXPECT_EQ(run({QStringLiteral("index"), QStringLiteral("check")}).code, 0);
}

} // namespace
