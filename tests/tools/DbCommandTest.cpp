// sorvactl db as administrators and scripts use it: run as a process against tables in a private folder.

#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "SorvactlProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Result = SorvactlResult;

// Puts "db" in front, so the tests name just the action and its arguments. Every call is a new
// process: nothing but the files on disk carries over from one call to the next.
Result sorvactl(const QStringList& args)
{
    return RunSorvactl(QStringList{QStringLiteral("db")} + args);
}

// Starts each test with a table of three rows, numbered 0 to 2, that the command itself has
// created and filled. A fault in create or append therefore stops every test in SetUp.
class DbCommandTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString table;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        table = tmp.path() + QStringLiteral("/t.cds");
        ASSERT_EQ(sorvactl({QStringLiteral("create"), table}).code, 0);
        // The start times are 37987.5, 37987.25 and 37987.75, so the stored order differs from the
        // order in time and a sort is visible. Channel 3 occurs twice for the filter, and the
        // first comment holds a comma and quotes for the CSV output.
        for (const QStringList& row :
             {QStringList{QStringLiteral("Chanel=3"), QStringLiteral("StartTime=2004-01-01 12:00:00"),
                          QStringLiteral("Comment=first, \"quoted\"")},
              QStringList{QStringLiteral("Chanel=1"), QStringLiteral("StartTime=37987.25")},
              QStringList{QStringLiteral("Chanel=3"), QStringLiteral("StartTime=37987.75"),
                          QStringLiteral("LenTime=00:00:30")}}) {
            const Result r = sorvactl(QStringList{QStringLiteral("append"), table} + row);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
        }
    }

    // Opens the fixture's table for writing in this process, as another program (the recorder) holds it.
    void openForWriting(TPVXDataSource& ds)
    {
        // Set before Open, so that this process keeps its lock file in the test's own folder.
        DbHandshake::SetLockFilePath(tmp.path() + QStringLiteral("/lock"));
        ds.SetDatabaseName(tmp.path() + QLatin1Char('/'));
        ds.SetTableName(QStringLiteral("t.cds"));
        ds.Open();
    }

    // Output that is not a JSON array comes back as an empty array, so callers should check the
    // size before they index into it.
    QJsonArray listJson(const QStringList& extra)
    {
        const Result r = sorvactl(
            QStringList{QStringLiteral("list"), table, QStringLiteral("--format"), QStringLiteral("json")} + extra);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    }
};

// RecNo is the row's number in the table and stays with the row through filters and sorting, which
// lets one short list prove both choice and order. A row without the field would read as 0.
std::vector<int> recNos(const QJsonArray& rows)
{
    std::vector<int> out;
    for (const auto& r : rows)
        out.push_back(r.toObject().value(QStringLiteral("RecNo")).toInt());
    return out;
}

} // namespace

TEST_F(DbCommandTest, ListsInCursorOrderWithFilterAndSort)
{
    const QJsonArray all = listJson({});
    ASSERT_EQ(all.size(), 3);
    const QJsonObject first = all[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("Chanel")).toInt(), 3);
    // Dates are days with the time as a fraction: 2004-01-01 is day 37987 and noon adds 0.5.
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("StartTime")).toDouble(), 37987.5);
    EXPECT_EQ(first.value(QStringLiteral("Comment")).toString(), QStringLiteral("first, \"quoted\""));
    // Thirty seconds are 30/86400 of a day, about 0.000347; the tolerance allows for the way
    // through decimal text.
    EXPECT_NEAR(all[2].toObject().value(QStringLiteral("LenTime")).toDouble(), 30.0 / 86400, 1e-12);

    // The filter spells the field in lower case and puts spaces round the sign; both must be
    // accepted.
    EXPECT_EQ(recNos(listJson({QStringLiteral("--filter"), QStringLiteral("chanel = 3")})), (std::vector<int>{0, 2}));
    EXPECT_EQ(recNos(listJson({QStringLiteral("--sort"), QStringLiteral("StartTime")})), (std::vector<int>{1, 0, 2}));
    // As full dates all three rows are far above 0.5, yet row 1 is expected to drop out: a bare
    // fraction is matched against the time of day, where 0.25 fails and 0.5 and 0.75 pass.
    EXPECT_EQ(recNos(listJson({QStringLiteral("--sort"), QStringLiteral("StartTime"), QStringLiteral("--desc"),
                               QStringLiteral("--filter"), QStringLiteral("StartTime>=0.5")})),
              (std::vector<int>{2, 0}));

    const Result csv = sorvactl({QStringLiteral("list"), table, QStringLiteral("--format"), QStringLiteral("csv")});
    EXPECT_TRUE(csv.out.startsWith(QStringLiteral("RecNo,Chanel,StartTime,LenTime,Comment,")));
    // A value with a comma or quotes is put in quotes with its own quotes doubled, and rows end in
    // CR LF, as CSV readers expect.
    EXPECT_TRUE(
        csv.out.contains(QStringLiteral("0,3,2004-01-01 12:00:00,00:00:00,\"first, \"\"quoted\"\"\",0,0,,\r\n")))
        << csv.out.toStdString();
    const Result text = sorvactl({QStringLiteral("list"), table});
    // One heading line and three rows.
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 4);
}

// Changes one row and deletes another, then checks that listing, header counts and index agree on
// the result.
TEST_F(DbCommandTest, ChangesAndInfo)
{
    EXPECT_EQ(sorvactl({QStringLiteral("set"), table, QStringLiteral("1"), QStringLiteral("TelNo=5551234"),
                        QStringLiteral("Chanel=2")})
                  .code,
              0);
    EXPECT_EQ(sorvactl({QStringLiteral("delete"), table, QStringLiteral("0")}).code, 0);
    const QJsonArray rows = listJson({});
    // Row 0 is deleted, so the first row listed is the old row 1 with its new values.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("TelNo")).toString(), QStringLiteral("5551234"));
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("Chanel")).toInt(), 2);

    const Result info = sorvactl({QStringLiteral("info"), table});
    ASSERT_EQ(info.code, 0);
    // Deleting marks a row and leaves it in the file: the record count stays 3, made up of 2 live
    // and 1 deleted, while the index drops to 2 entries.
    EXPECT_TRUE(info.out.contains(QStringLiteral("record count:    3")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("(holds)")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("live records:    2")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("deleted records: 1")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("in step, 2 entries")));
    EXPECT_EQ(sorvactl({QStringLiteral("check"), table}).code, 0);
}

// Separates the two failure codes scripts depend on: 2 when the command line itself makes no
// sense, 1 when it is well formed but the table cannot satisfy it.
TEST_F(DbCommandTest, ExitCodesOfBadUsageAndBadData)
{
    const QString missing = tmp.path() + QStringLiteral("/none.cds");
    struct Case {
        QStringList args;
        int code;
    };
    // Row "x" is no number and gives 2, while row 9 is a number without a row and gives 1.
    // Deleting 0 and 7 together fails as a whole: row 0 exists, but must survive because 7 does
    // not. Creating over an existing table is refused too.
    const Case cases[] = {
        {{}, 2},
        {{QStringLiteral("frobnicate")}, 2},
        {{QStringLiteral("list")}, 2},
        {{QStringLiteral("list"), table, QStringLiteral("--format"), QStringLiteral("xml")}, 2},
        {{QStringLiteral("list"), table, QStringLiteral("--sort"), QStringLiteral("Nope")}, 2},
        {{QStringLiteral("list"), table, QStringLiteral("--filter"), QStringLiteral("Chanel=x")}, 2},
        {{QStringLiteral("append"), table, QStringLiteral("Nope=1")}, 2},
        {{QStringLiteral("append"), table, QStringLiteral("Chanel=abc")}, 2},
        {{QStringLiteral("append"), table, QStringLiteral("StartTime=someday")}, 2},
        {{QStringLiteral("set"), table, QStringLiteral("x"), QStringLiteral("Chanel=1")}, 2},
        {{QStringLiteral("set"), table, QStringLiteral("9"), QStringLiteral("Chanel=1")}, 1},
        {{QStringLiteral("delete"), table, QStringLiteral("0"), QStringLiteral("7")}, 1},
        {{QStringLiteral("list"), missing}, 1},
        {{QStringLiteral("check"), missing}, 1},
        {{QStringLiteral("create"), table}, 1},
    };
    for (const Case& c : cases) {
        const Result r = sorvactl(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // A failure is reported in exactly one line, so that scripts and logs can take it whole.
        if (c.code != 0) {
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
    // Nothing of the refused changes reached the table.
    EXPECT_EQ(listJson({}).size(), 3);
}

// Overwrites two bytes of the header and expects both commands to notice. They differ in output:
// check names the error on stderr, while info still prints what it found on stdout, but ends with
// code 1 as well.
TEST_F(DbCommandTest, DamagedTablesFailCheckAndInfo)
{
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(16);
    f.write("\x01\x02", 2);
    f.close();
    const Result check = sorvactl({QStringLiteral("check"), table});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(check.err.contains(QStringLiteral("Invalid file header"))) << check.err.toStdString();
    const Result info = sorvactl({QStringLiteral("info"), table});
    EXPECT_EQ(info.code, 1);
    EXPECT_TRUE(info.out.contains(QStringLiteral("does not hold")));

    QFile::remove(tmp.path() + QStringLiteral("/t.dnx"));
    EXPECT_EQ(sorvactl({QStringLiteral("check"), table}).code, 1);
}

// Here the test process plays the program that keeps the table open, and the command is the second
// one to arrive.
TEST_F(DbCommandTest, TableHeldByAnotherProcessIsReadButNotChanged)
{
    TPVXDataSource ds;
    openForWriting(ds);
    // Without the writer's role in this process the refusal below would prove nothing.
    ASSERT_FALSE(ds.ReadOnly());
    ds.AppendBlank();
    // The blank row has to be flushed before the other process can be expected to count it as the
    // fourth.
    ds.Flush();
    EXPECT_EQ(listJson({}).size(), 4);
    // The refusal is a failure of the moment, not of the usage, hence code 1; reading and checking
    // go on working while the table is held.
    const Result r = sorvactl({QStringLiteral("append"), table, QStringLiteral("Chanel=1")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("held for writing")));
    EXPECT_EQ(sorvactl({QStringLiteral("check"), table}).code, 0);
}

// While a writer that keeps the table open (as the recorder does) appends rows without a pause, append, set
// and delete each get their turn and succeed; the rows of both sides are in the table.
TEST_F(DbCommandTest, ChangesGetTheirTurnWhileTheRecorderAppends)
{
    TPVXDataSource ds;
    openForWriting(ds);
    ASSERT_FALSE(ds.ReadOnly());
    // Both are touched by two threads at once, so they must be atomic. The data source itself is
    // left to the writer thread until join.
    std::atomic<bool> stop{false};
    std::atomic<int> appended{0};
    std::thread recorder([&] {
        while (!stop) {
            ds.YieldTurn(); // as the packing thread does between two rows
            // The append is bracketed by BeginAppend and EndAppend and flushed in between; the
            // counter goes up after the whole step, so it never counts a row that is still being
            // written.
            ds.BeginAppend();
            ds.AppendBlank();
            ds.Flush();
            ds.EndAppend();
            ++appended;
        }
    });
    const struct {
        QStringList args;
        const char* what;
    } cases[] = {
        {{QStringLiteral("append"), table, QStringLiteral("Chanel=7")}, "append"},
        {{QStringLiteral("set"), table, QStringLiteral("1"), QStringLiteral("TelNo=5551234")}, "set"},
        {{QStringLiteral("delete"), table, QStringLiteral("2")}, "delete"},
    };
    // EXPECT, not ASSERT: an early return would destroy a thread that is still joinable, and that
    // ends the whole program. This way a failed command still reaches the stop and the join.
    for (const auto& c : cases) {
        const Result r = sorvactl(c.args);
        EXPECT_EQ(r.code, 0) << c.what << ": " << r.err.toStdString();
    }
    // The order matters: the thread must have ended before the source is closed and before the
    // counter is final.
    stop = true;
    recorder.join();
    ds.Close();
    const QJsonArray rows = listJson({});
    // The command's append and delete cancel out, so 50 rows from the writer would give 53 in all.
    EXPECT_EQ(rows.size(), 3 + appended.load()) << "3 rows of the fixture, the recorder's, one appended, one deleted";
    bool seven = false, telNo = false;
    for (const QJsonValue& row : rows) {
        // The writer adds blank rows only, so channel 7 and this number can come from nowhere but
        // the command; finding them shows that its changes were not overwritten.
        seven = seven || row.toObject().value(QStringLiteral("Chanel")).toInt() == 7;
        telNo = telNo || row.toObject().value(QStringLiteral("TelNo")).toString() == QStringLiteral("5551234");
    }
    EXPECT_TRUE(seven);
    EXPECT_TRUE(telNo);
    EXPECT_EQ(sorvactl({QStringLiteral("check"), table}).code, 0);
}

TEST_F(DbCommandTest, HelpEmptyNamesAndDashNamesChangeNothing)
{
    // A name that begins with a dash looks like an option. The bare "-t.cds" is refused with a
    // hint, and the table is created once the name follows "--".
    const QString dashTable = tmp.path() + QStringLiteral("/-t.cds");
    struct Case {
        QStringList args;
        int code;
        const char* message; // in stdout for code 0, else in stderr
    };
    // A help request wins over the action, even where the remaining arguments would be a valid
    // append or delete. An empty argument is refused before it can be taken for a name. The append
    // after "--" prints 3, the number of the new row after 0 to 2.
    const Case cases[] = {
        {{QStringLiteral("create"), QString()}, 2, "empty argument"},
        {{QStringLiteral("info"), QString()}, 2, "empty argument"},
        {{QStringLiteral("list"), QString()}, 2, "empty argument"},
        {{QStringLiteral("append"), QString(), QStringLiteral("Chanel=1")}, 2, "empty argument"},
        {{QStringLiteral("delete"), table, QString()}, 2, "empty argument"},
        {{QStringLiteral("check"), QString()}, 2, "empty argument"},
        {{QStringLiteral("create"), QStringLiteral("--help")}, 0, "Usage: sorvactl db"},
        {{QStringLiteral("append"), table, QStringLiteral("--help")}, 0, "Usage: sorvactl db"},
        {{QStringLiteral("delete"), table, QStringLiteral("0"), QStringLiteral("-h")}, 0, "Usage: sorvactl db"},
        {{QStringLiteral("append"), table}, 2, "Field=Value"},
        {{QStringLiteral("create"), dashTable.section(QLatin1Char('/'), -1)}, 2, "after \"--\""},
        {{QStringLiteral("append"), table, QStringLiteral("--"), QStringLiteral("Chanel=1")}, 0, "3"},
        {{QStringLiteral("create"), QStringLiteral("--"), dashTable}, 0, "created"},
    };
    for (const Case& c : cases) {
        const Result r = sorvactl(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE((c.code == 0 ? r.out : r.err).contains(QLatin1String(c.message)))
            << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.out.toStdString() << r.err.toStdString();
    }
    // Help was never taken for a table name, and only the append after "--" added a row.
    EXPECT_FALSE(QFile::exists(QStringLiteral("--help.cds")));
    // The name is looked for both in the working folder and beside the table, the two places where
    // a mistaken create might put it.
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/--help.cds")));
    EXPECT_TRUE(QFile::exists(dashTable));
    // Three rows from the fixture and the one appended; row 0 is still there, as its delete came
    // with -h.
    EXPECT_EQ(listJson({}).size(), 4);
}

TEST_F(DbCommandTest, ValuesAFieldCannotMeanAreRefusedBeforeAnythingIsWritten)
{
    // The lambda closes the file before the first command runs. Whole bytes are compared later,
    // because a listing would not show every change in the file.
    const QByteArray before = [&] {
        QFile f(table);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // One character more than the 40 that are accepted at the end of this test.
    const QString longComment(41, QLatin1Char('c'));
    // The values lie just or far outside what a field takes: 2147483648 is one above the largest
    // 32-bit integer, and a length must be at least 0 and below one day, so 1 is refused where
    // 23:59:59 passes.
    for (const QString& value :
         {QStringLiteral("StartTime=1e308"), QStringLiteral("StartTime=-1e9"), QStringLiteral("StartTime=inf"),
          QStringLiteral("LenTime=1e300"), QStringLiteral("LenTime=-0.5"), QStringLiteral("LenTime=1"),
          QStringLiteral("Chanel=2147483648"), QStringLiteral("Comment=") + longComment}) {
        // Each value is tried as a new row and on the existing row 0, since a late refusal would
        // damage the file in a different way for each.
        for (const QStringList& args : {QStringList{QStringLiteral("append"), table, value},
                                        QStringList{QStringLiteral("set"), table, QStringLiteral("0"), value}}) {
            const Result r = sorvactl(args);
            EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("is no value for the field"))) << r.err.toStdString();
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // The edges themselves are values.
    for (const QString& value :
         {QStringLiteral("StartTime=0100-01-01 00:00:00"), QStringLiteral("StartTime=9999-12-31 23:59:59"),
          QStringLiteral("LenTime=23:59:59"), QStringLiteral("Comment=") + longComment.left(40)}) {
        // These rows are really added, so the loop has to come after the comparison of the file's
        // bytes.
        const Result r = sorvactl({QStringLiteral("append"), table, value});
        EXPECT_EQ(r.code, 0) << value.toStdString() << ": " << r.err.toStdString();
    }
}

TEST_F(DbCommandTest, LineBreaksInAValueKeepEachRowOnOneLine)
{
    // The value holds a line feed, a carriage return and a real backslash, the three characters
    // that the line formats must escape.
    ASSERT_EQ(
        sorvactl({QStringLiteral("set"), table, QStringLiteral("1"), QStringLiteral("Comment=two\nlines\r\\x")}).code,
        0);
    for (const char* format : {"table", "csv"}) {
        const Result r = sorvactl({QStringLiteral("list"), table, QStringLiteral("--format"), QLatin1String(format)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Still a heading and three rows. Counting line feeds alone suits both formats, whatever
        // else ends their lines.
        EXPECT_EQ(r.out.count(QLatin1Char('\n')), 4) << format << ": " << r.out.toStdString();
        // The backslash is doubled as well; otherwise a typed backslash followed by n could not be
        // told from an escaped line feed.
        EXPECT_TRUE(r.out.contains(QStringLiteral("two\\nlines\\r\\\\x"))) << format << ": " << r.out.toStdString();
    }
    // json keeps the value as it is.
    EXPECT_EQ(listJson({})[1].toObject().value(QStringLiteral("Comment")).toString(),
              QStringLiteral("two\nlines\r\\x"));
}
