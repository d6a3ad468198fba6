// sorvactl cache init|delete run as processes on an application home of their own: the cache at its full size
// or gone, the channel's rows removed from the kept days only; a drive that is not ready, a full disk (a
// file-size limit on the process) and a running recorder change nothing.

#include "SorvactlProcess.h"

#include "db/RecordSchema.h"
#include "maint/RecordRows.h"
#include "platform/instance/InstanceLock.h"
#include "kernel/TZnIniFile.h"
#include "signal/RecordingTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Gives each test a new home with a configuration, an old cache file for channel 3 and three day
// tables. The command runs as a separate process and finds all of this through the environment
// that env() builds, so what a test changes on disk is what the next run sees.
class CacheCommand : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString home, db, ring;
    const QDate today = QDate::currentDate();
    // At 102400 bytes it is half the configured size and holds no zero byte, so both length and
    // content show whether init has replaced it.
    const QByteArray oldCache = QByteArray(100 * 1024, 'o');

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1Char('/');
        db = home + QStringLiteral("db/");
        ring = home + QStringLiteral("rings/03.pkc");
        QDir().mkpath(db);
        QDir().mkpath(home + QStringLiteral("rings"));
        QDir().mkpath(home + QStringLiteral("run"));
        TZnIniFile cfg(home + QStringLiteral("Sorva_VX.CFQ"));
        cfg.WriteString(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("DB_Dir"), db);
        cfg.WriteString(QStringLiteral("Cfg.DB_Revision"), QStringLiteral("RevDeep"), QStringLiteral("5"));
        setCache(ring, 200);
        QFile f(ring);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldCache);
        f.close();
        // Channels 1..3 on today, yesterday and the first day the revision no longer keeps (5 days back).
        for (int back : {0, 1, 5}) {
            const QDate day = today.addDays(-back);
            std::vector<TRecordingRow> rows;
            // Channel 3 has three of the five rows, mixed with the others, so a removal has to
            // pick row by row. The minute is the row count before the push: the rows start at
            // 9:00, 9:01 and so on to 9:04, and last a minute each (1/1440 day).
            for (int ch : {3, 1, 3, 2, 3})
                rows.push_back({ch, OleDateAt(day, 9, int(rows.size())), 1 / 1440.0, 0, 1});
            WriteRecordingTable(db, RecordSchema::DayTableName(day), rows);
        }
    }
    // Points channel 3 at a file and a size in 1024-byte records. A test may call it between runs,
    // as every run reads the configuration anew.
    void setCache(const QString& file, int records)
    {
        TZnIniFile cfg(home + QStringLiteral("Sorva_VX.CFQ"));
        cfg.WriteString(QStringLiteral("Cfg.smpCBPath"), QStringLiteral("3"), file);
        cfg.WriteString(QStringLiteral("Cfg.smpCBRecs"), QStringLiteral("3"), QString::number(records));
    }
    // The runtime folder is private too, so a recorder running on the same machine does not get in
    // the way, while a lock taken by the test in this folder is seen by the command.
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("SORVA_HOME"), home);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("run"));
        return e;
    }
    SorvactlResult run(const QStringList& args) const { return RunSorvactl(args, env()); }
    // Rows per channel of the day `back` days ago.
    std::map<int, int> rowsOf(int back) const
    {
        std::vector<TRecordRow> rows;
        QString error;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(ReadTableRows(db, RecordSchema::DayTableName(today.addDays(-back)), rows, &error))
            << error.toStdString();
        std::map<int, int> count;
        // A channel without rows gets no key at all, so comparing with {1, 2} also proves that
        // channel 3 is gone.
        for (const TRecordRow& r : rows)
            ++count[r.channel];
        return count;
    }
    // A missing or unreadable file gives an empty array, which can never equal oldCache.
    QByteArray cacheBytes() const
    {
        QFile f(ring);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void expectNothingChanged() const
    {
        EXPECT_EQ(cacheBytes(), oldCache);
        for (int back : {0, 1, 5})
            EXPECT_EQ(rowsOf(back), (std::map<int, int>{{1, 1}, {2, 1}, {3, 3}})) << back;
        // The listing includes hidden files, so a partly written or temporary file left beside the
        // cache is caught as well.
        EXPECT_EQ(QDir(home + QStringLiteral("rings")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("03.pkc")});
    }
};

TEST_F(CacheCommand, InitAndDeleteTakeOnlyTheChannelsRowsOfTheKeptDays)
{
    SorvactlResult r = run({QStringLiteral("cache"), QStringLiteral("init"), QStringLiteral("3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 200 records of 1024 bytes make 204800. The six rows are three of today and three of
    // yesterday; the day five back lies outside RevDeep and keeps its own three.
    EXPECT_EQ(r.out, QStringLiteral("%1: 204800 bytes reserved for channel 3, 6 rows removed\n").arg(ring));
    EXPECT_EQ(cacheBytes(), QByteArray(200 * 1024, '\0'));
    EXPECT_EQ(rowsOf(0), (std::map<int, int>{{1, 1}, {2, 1}}));
    EXPECT_EQ(rowsOf(1), (std::map<int, int>{{1, 1}, {2, 1}}));
    EXPECT_EQ(rowsOf(5), (std::map<int, int>{{1, 1}, {2, 1}, {3, 3}}));

    // After init no row of channel 3 is left today, so this single one is all that delete can
    // count.
    WriteRecordingTable(db, RecordSchema::DayTableName(today), {{3, OleDateAt(today, 12, 0), 1 / 1440.0, 0, 1}});
    r = run({QStringLiteral("cache"), QStringLiteral("delete"), QStringLiteral("3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("%1: deleted for channel 3, 1 rows removed\n").arg(ring));
    EXPECT_FALSE(QFileInfo::exists(ring));
    // A missing key would read as 0 here and fail the comparison.
    EXPECT_EQ(rowsOf(5)[3], 3);
}

TEST_F(CacheCommand, FailuresChangeNothing)
{
    // A file-size limit below the new cache: the allocation fails as on a full disk.
    QProcess p;
    p.setProcessEnvironment(env());
    // bash counts the limit in 1024-byte blocks: 150 gives 153600 bytes, more than the old cache
    // but less than the 204800 wanted. The ignored XFSZ signal stays ignored across exec, so the
    // write returns an error instead of killing the process. "$0" is the path that follows the
    // script, and exec makes the exit code sorvactl's own.
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 150; exec \"$0\" cache init 3"),
             QStringLiteral(SORVA_BIN_DIR "/sorvactl")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(
        err.startsWith(QStringLiteral("sorvactl: cache: channel 3: Cannot reserve the buffer file \"%1\": ").arg(ring)))
        << err.toStdString();
    expectNothingChanged();

    // A drive that is not there: said so, and no folder appears.
    setCache(QStringLiteral("/no-such-drive-of-sorva/buf/03.pkc"), 200);
    SorvactlResult r = run({QStringLiteral("cache"), QStringLiteral("init"), QStringLiteral("3")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("sorvactl: cache: channel 3: Drive \"/no-such-drive-of-sorva/\" is not ready!\n"));
    // The refusal must come before any attempt to create the path.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/no-such-drive-of-sorva")));
    // The real path has to be back before the lock is tried, or the runs below would stop at the
    // missing drive instead.
    setCache(ring, 200);

    // A running recorder holds the lock: both commands refuse.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // The lock is taken in this process, so its own environment must name the same folder that
    // env() gives the command. Whether the variable was set is kept apart, since qgetenv returns
    // an empty array for unset and for empty alike.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("run")));
    {
        // The lock lives to the end of the inner block, so it is released before the environment
        // is put back.
        const TInstanceLock recorder(QStringLiteral("Sorva_VX"));
        ASSERT_FALSE(recorder.AnotherInstance()) << recorder.ErrorText().toStdString();
        for (const char* action : {"init", "delete"}) {
            r = run({QStringLiteral("cache"), QString::fromLatin1(action), QStringLiteral("3")});
            EXPECT_EQ(r.code, 1) << action;
            EXPECT_TRUE(r.err.contains(QStringLiteral("the recorder is running"))) << r.err.toStdString();
        }
    }
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    expectNothingChanged();

    // What the command line cannot mean.
    for (const QStringList& args :
         {QStringList{QStringLiteral("cache")}, QStringList{QStringLiteral("cache"), QStringLiteral("init")},
          QStringList{QStringLiteral("cache"), QStringLiteral("wipe"), QStringLiteral("3")},
          QStringList{QStringLiteral("cache"), QStringLiteral("init"), QStringLiteral("17")},
          QStringList{QStringLiteral("cache"), QStringLiteral("init"), QStringLiteral("x")}})
        EXPECT_EQ(run(args).code, 2) << args.join(' ').toStdString();
    // Exit code 2 means the arguments were refused, so even "init" with a bad channel must leave
    // the cache and the rows alone.
    expectNothingChanged();
}

} // namespace
