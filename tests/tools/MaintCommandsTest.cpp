// sorvactl backup, archive, revise and stats run as processes on an application home of their own.

#include "SorvactlProcess.h"

#include "db/RecordSchema.h"
#include "kernel/TZnIniFile.h"
#include "signal/RecordingTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs sorvactl as a child process against a temporary application home and checks its exit code,
// its output and the files it leaves. Before each test the fixture lays out a configuration for
// three channels, a ring file for each and the packing state. A test then writes day tables into
// the database folder and starts a command that finds them through SORVA_HOME. The packing
// position and the ring size settle which rows still have sound, so the record numbers in the rows
// decide what a command counts, keeps or deletes.
class MaintCommands : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Both end in a slash, so file names are appended to them directly.
    QString home, db;
    const QDate today = QDate::currentDate();

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1Char('/');
        db = home + QStringLiteral("db/");
        QDir().mkpath(db);
        QDir().mkpath(home + QStringLiteral("rings"));
        TZnIniFile cfg(home + QStringLiteral("Sorva_VX.CFQ"));
        cfg.WriteString(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("DB_Dir"), db);
        cfg.WriteString(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("nChnl"), QStringLiteral("3"));
        setBackupRoot(home + QStringLiteral("BkUp/"));
        cfg.WriteString(QStringLiteral("Cfg.BackUp"), QStringLiteral("ArcDir"), home + QStringLiteral("Arc/"));
        // The configured ring length and the file size have to agree: 100 records of 1024 bytes.
        // Each ring is filled with its own channel digit.
        for (int ch = 1; ch <= 3; ++ch) {
            const QString ring = home + QStringLiteral("rings/%1.pkc").arg(ch);
            cfg.WriteString(QStringLiteral("Cfg.smpCBPath"), QString::number(ch), ring);
            cfg.WriteString(QStringLiteral("Cfg.smpCBRecs"), QString::number(ch), QStringLiteral("100"));
            QFile f(ring);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100 * 1024, char('0' + ch)));
        }
        // Packing has come to record 150 of every ring: records below 50 are overwritten.
        TZnIniFile state(db + QStringLiteral("Pack.PAR"), TZnIniFile::Kind::Generated);
        // The position keeps counting past the ring's 100 records, so 150 leaves records 50 to 149
        // in the ring. Rows that start at 60, 70 or 100 in the tests therefore have sound, and
        // rows that start at 1, 10 or 20 have lost it.
        for (int ch = 1; ch <= 3; ++ch) {
            state.WriteString(QStringLiteral("packPos"), QStringLiteral("Chnl%1").arg(ch), QStringLiteral("150"));
            state.WriteDateTime(QStringLiteral("lastPack"), QStringLiteral("Chnl%1").arg(ch), 46000.5);
        }
    }
    void setBackupRoot(const QString& folder)
    {
        TZnIniFile(home + QStringLiteral("Sorva_VX.CFQ"))
            .WriteString(QStringLiteral("Cfg.BackUp"), QStringLiteral("BkUpDir"), folder);
    }
    void writeTable(const QDate& day, const std::vector<TRecordingRow>& rows)
    {
        WriteRecordingTable(db, RecordSchema::DayTableName(day), rows);
    }
    // The result counts in days, which is why row lengths are written as minutes over 1440: 10 /
    // 1440.0 is ten minutes.
    static double at(const QDate& day, int h, int m) { return OleDateAt(day, h, m); }
    // Only SORVA_HOME is replaced; the rest of the environment is passed on. A test that needs
    // another variable set, such as the locale, has to build its own environment.
    SorvactlResult run(const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORVA_HOME"), home);
        return RunSorvactl(args, env);
    }
};

TEST_F(MaintCommands, StatsOfTenAndTwentyMinutesOnChannelThree)
{
    // A row holds the channel, the start, the length in days, the first ring record and the number
    // of records.
    writeTable(today,
               {{3, at(today, 9, 0), 10 / 1440.0, 60, 10},
                {3, at(today, 10, 0), 20 / 1440.0, 70, 20},
                {1, at(today, 8, 0), 5 / 1440.0, 10, 5}}); // sound gone: not counted
    const SorvactlResult r = run({QStringLiteral("stats"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray channels =
        QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("channels")).toArray();
    ASSERT_EQ(channels.size(), 3);
    // Channels without calls have an entry too and the array counts from 0, so channel 3 is at
    // index 2.
    const QJsonObject three = channels[2].toObject();
    EXPECT_EQ(three.value(QStringLiteral("records")).toInt(), 2);
    EXPECT_NEAR(three.value(QStringLiteral("hours")).toDouble(), 0.5, 1e-9);
    EXPECT_EQ(three.value(QStringLiteral("longest")).toString(), QStringLiteral("00:20:00"));
    EXPECT_EQ(channels[0].toObject().value(QStringLiteral("records")).toInt(), 0);
    EXPECT_EQ(channels[1].toObject().value(QStringLiteral("records")).toInt(), 0);

    const SorvactlResult table = run({QStringLiteral("stats"), QStringLiteral("--from"), today.toString(Qt::ISODate),
                                      QStringLiteral("--to"), today.toString(Qt::ISODate)});
    ASSERT_EQ(table.code, 0) << table.err.toStdString();
    // The leading newline ties the match to the start of a line, so the 3 is the channel and not
    // the end of another number.
    EXPECT_TRUE(table.out.contains(QStringLiteral("\n3\t2\t0.500\t"))) << table.out.toStdString();
    EXPECT_TRUE(table.out.contains(QStringLiteral("( 00:20:00 )")));
    EXPECT_TRUE(table.out.contains(QStringLiteral("\n2\t0\t----\t----\t----\t----\n"))) << table.out.toStdString();
}

TEST_F(MaintCommands, BackupOfADayAndItsFailures)
{
    const QDate day = today.addDays(-1);
    // The first row starts at record 20, which is overwritten; the second covers records 60 to 71,
    // still in the ring. That leaves 12 records of 1024 bytes for the backup.
    writeTable(day, {{2, at(day, 9, 0), 1 / 1440.0, 20, 4}, {2, at(day, 9, 30), 1 / 1440.0, 60, 12}});
    SorvactlResult r = run({QStringLiteral("backup"), day.toString(Qt::ISODate)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString folder = home + QStringLiteral("BkUp/") + day.toString(QStringLiteral("MM.dd.yy")) + QLatin1Char('/');
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("2.pkc")).size(), 12 * 1024);
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 rows kept, 1 rows without sound left out"))) << r.out.toStdString();

    // Exit code 1 stands for a run that failed, 2 for arguments that cannot be used, such as month
    // 13 or a missing day.
    EXPECT_EQ(run({QStringLiteral("backup"), today.addDays(-5).toString(Qt::ISODate)}).code, 1); // no table
    EXPECT_EQ(run({QStringLiteral("backup"), QStringLiteral("2026-13-01")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("backup")}).code, 2);

    setBackupRoot(QStringLiteral("/no-such-drive-of-sorva/BkUp/"));
    r = run({QStringLiteral("backup"), day.toString(Qt::ISODate)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not ready!"))) << r.err.toStdString();
    // The refusal has to come before any folder is made, so the missing root must still be
    // missing.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/no-such-drive-of-sorva")));
}

TEST_F(MaintCommands, ArchiveRowsOfADayTable)
{
    // Rows 2 and 3 are later calls of channel 2 (over the same ring records, which is all the test needs).
    writeTable(today,
               {{1, at(today, 9, 0), 1 / 1440.0, 60, 3},
                {2, at(today, 9, 5), 1 / 1440.0, 70, 2},
                {2, at(today, 9, 10), 1 / 1440.0, 70, 2},
                {2, at(today, 9, 15), 1 / 1440.0, 70, 2}});
    const QString table = RecordSchema::DayTableName(today);
    // Row numbers count from 0: these are the calls of 3 and 2 records, which gives the 5 * 1024
    // bytes below.
    const SorvactlResult r = run({QStringLiteral("archive"), table, QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList files =
        QDir(home + QStringLiteral("Arc/")).entryList({QStringLiteral("*.smp")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(home + QStringLiteral("Arc/") + files[0]).size()
                  + QFileInfo(home + QStringLiteral("Arc/") + files[1]).size(),
              5 * 1024);
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("Arc/SvArc.cds")));
    // The archive table is there now (as the recorder leaves it at every start): the next run adds to it.
    const SorvactlResult again = run({QStringLiteral("archive"), table, QStringLiteral("2")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(QDir(home + QStringLiteral("Arc/")).entryList({QStringLiteral("*.smp")}, QDir::Files).size(), 3);
    // A call archived already is said and left alone.
    const SorvactlResult twice = run({QStringLiteral("archive"), table, QStringLiteral("1")});
    EXPECT_EQ(twice.code, 0) << twice.err.toStdString();
    EXPECT_TRUE(twice.out.contains(QStringLiteral("record 1: The call is in the archive already")))
        << twice.out.toStdString();
    EXPECT_EQ(QDir(home + QStringLiteral("Arc/")).entryList({QStringLiteral("*.smp")}, QDir::Files).size(), 3);
    // A row whose ring file is gone fails with the ring it could not read, and adds nothing.
    ASSERT_TRUE(QFile::remove(home + QStringLiteral("rings/2.pkc")));
    // Row 3 is the one row not archived yet; any other could be answered as archived already
    // without its ring being read.
    const SorvactlResult lost = run({QStringLiteral("archive"), table, QStringLiteral("3")});
    EXPECT_EQ(lost.code, 1);
    EXPECT_TRUE(lost.err.contains(QStringLiteral("Cannot read \"") + home + QStringLiteral("rings/2.pkc\"")))
        << lost.err.toStdString();
    EXPECT_EQ(QDir(home + QStringLiteral("Arc/")).entryList({QStringLiteral("*.smp")}, QDir::Files).size(), 3);
    // The table has rows 0 to 3, so row 7 fails with 1, while leaving out the row number is a
    // usage error.
    EXPECT_EQ(run({QStringLiteral("archive"), table, QStringLiteral("7")}).code, 1);
    EXPECT_EQ(run({QStringLiteral("archive"), table}).code, 2);
}

TEST_F(MaintCommands, ReviseDryRunThenForReal)
{
    const QDate gone = today.addDays(-1), kept = today.addDays(-2);
    writeTable(gone, {{1, at(gone, 9, 0), 1 / 1440.0, 10, 5}});
    // One row with sound is enough to keep the table: record 10 is gone, but record 100 lies
    // within 50 to 149.
    writeTable(kept, {{1, at(kept, 9, 0), 1 / 1440.0, 10, 5}, {2, at(kept, 9, 0), 1 / 1440.0, 100, 5}});
    // The sound of record 1 is gone as well, yet the table of the current day has to survive.
    writeTable(today, {{1, at(today, 9, 0), 1 / 1440.0, 1, 1}});
    SorvactlResult r = run({QStringLiteral("revise"), QStringLiteral("--dry-run")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("would delete ") + RecordSchema::DayTableName(gone)))
        << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(db + RecordSchema::DayTableName(gone)));
    // The journal names its day files after the locale's short date, which is not the table's name here.
    const QString journal = home + QStringLiteral("SJ/")
        + QLocale(QStringLiteral("en_GB"))
              .toString(gone, QLocale::ShortFormat)
              .replace(QLatin1Char('/'), QLatin1Char('.'))
        + QStringLiteral(".jrn");
    // With equal names, the removal of the journal would not show that the tool works out the
    // locale's form of the date.
    ASSERT_NE(QFileInfo(journal).completeBaseName(), QFileInfo(RecordSchema::DayTableName(gone)).completeBaseName());
    QDir().mkpath(home + QStringLiteral("SJ"));
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment british = QProcessEnvironment::systemEnvironment();
    british.insert(QStringLiteral("SORVA_HOME"), home);
    // LC_ALL outranks LANG and the other LC_ variables, so the inherited locale cannot change the
    // date format.
    british.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    r = RunSorvactl({QStringLiteral("revise")}, british);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_FALSE(QFileInfo::exists(db + RecordSchema::DayTableName(gone)));
    EXPECT_TRUE(QFileInfo::exists(db + RecordSchema::DayTableName(kept)));
    EXPECT_TRUE(QFileInfo::exists(db + RecordSchema::DayTableName(today)));
}

} // namespace
