// The revision: which day tables go (every channel's newest row lost its sound, or no rows at all) and which stay.

#include "MaintFixture.h"
#include "db/TableTriple.h"
#include "maint/DbRevision.h"

namespace {

class Revision : public MaintTest {
protected:
    const QDate yesterday{2003, 12, 30};

    void makeDay(const QDate& day, const std::vector<TRow>& rows)
    {
        const QString table = tableOf(day);
        writeTable(dbDir, table, rows);
        for (const char* copy : {"Safe/", "ReAnim/"})
            TableTriple::Copy(dbDir, table, dbDir + QLatin1String(copy), table);
        QFile journal(DayJournalFileName(day));
        QDir().mkpath(JournalFolder());
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write("a day\r");
    }
    bool dayFilesExist(const QDate& day) const
    {
        const QString table = tableOf(day);
        return QFileInfo::exists(dbDir + table) || QFileInfo::exists(dbDir + QStringLiteral("Safe/") + table)
            || QFileInfo::exists(dbDir + QStringLiteral("ReAnim/") + table)
            || QFileInfo::exists(DayJournalFileName(day));
    }
    TRevisionJob job(bool dryRun = false) const
    {
        TRevisionJob j;
        j.dbDir = dbDir;
        j.newestDay = yesterday;
        j.revDeep = 30;
        j.rings = rings;
        j.dryRun = dryRun;
        return j;
    }
};

TEST_F(Revision, DaysWhoseSoundIsAllGoneGoTheOthersStay)
{
    makeRing(1, 100, 500); // below 400 overwritten
    makeRing(2, 100, 500);
    const QDate gone = yesterday; // both channels' newest rows overwritten
    const QDate onePlayable = yesterday.addDays(-1); // channel 2's newest still there
    const QDate empty = yesterday.addDays(-2);
    const QDate tooOld = yesterday.addDays(-30); // outside the 30 days examined
    const QDate today = yesterday.addDays(1); // never examined
    makeDay(gone, {{.channel = 1, .startPos = 300, .lenPos = 5}, {.channel = 2, .startPos = 350, .lenPos = 5}});
    makeDay(onePlayable,
            {{.channel = 1, .startPos = 100, .lenPos = 5},
             {.channel = 2, .startPos = 200, .lenPos = 5},
             {.channel = 2, .startPos = 450, .lenPos = 5}});
    makeDay(empty, {});
    makeDay(tooOld, {{.channel = 1, .startPos = 1, .lenPos = 1}});
    makeDay(today, {{.channel = 1, .startPos = 2, .lenPos = 1}});

    const TRevisionOutcome dry = ReviseDatabase(job(true));
    EXPECT_EQ(dry.deleted, (QStringList{tableOf(gone), tableOf(empty)}));
    EXPECT_TRUE(dayFilesExist(gone));

    QStringList progress;
    std::vector<int> daysDone;
    TRevisionJob j = job();
    j.progress = [&progress](const QString& text) { progress << text; };
    j.daysDone = [&daysDone](int done, int total) {
        EXPECT_EQ(total, 30);
        daysDone.push_back(done);
    };
    const TRevisionOutcome out = ReviseDatabase(j);
    EXPECT_EQ(out.deleted, (QStringList{QStringLiteral("12.30.03.cds"), tableOf(empty)}));
    EXPECT_EQ(out.kept, QStringList{tableOf(onePlayable)});
    EXPECT_FALSE(dayFilesExist(gone));
    EXPECT_FALSE(dayFilesExist(empty));
    EXPECT_TRUE(dayFilesExist(onePlayable));
    EXPECT_EQ(rowsOf(dbDir, tableOf(onePlayable)).size(), 3u); // its unplayable rows stay too
    EXPECT_TRUE(dayFilesExist(tooOld));
    EXPECT_TRUE(dayFilesExist(today));
    EXPECT_TRUE(journalText().contains(QStringLiteral("Database 12.30.03.cds was deleted")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Deleting 12.30.03.cds")));
    EXPECT_EQ(progress.count(), 30 + 2);
    ASSERT_EQ(daysDone.size(), 30u);
    EXPECT_EQ(daysDone.front(), 1);
    EXPECT_EQ(daysDone.back(), 30);
}

TEST_F(Revision, ATableThatCannotBeReadIsKept)
{
    makeRing(1, 100, 500);
    // This row's sound is overwritten, so a readable table would be deleted; being unreadable is
    // what keeps it.
    makeDay(yesterday, {{.channel = 1, .startPos = 1, .lenPos = 1}});
    QFile damaged(dbDir + tableOf(yesterday));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a table");
    // Closing flushes the text to disk before the revision reads the file.
    damaged.close();
    const TRevisionOutcome out = ReviseDatabase(job());
    EXPECT_TRUE(out.deleted.isEmpty());
    ASSERT_EQ(out.unreadable.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dbDir + tableOf(yesterday)));
}

} // namespace

namespace {

TEST_F(Revision, DeleteChannelRecordsTakesOneChannelOutOfTheRecentDays)
{
    const QDate today = yesterday.addDays(1);
    const std::vector<TRow> rows = {{.channel = 3, .startPos = 1, .lenPos = 1},
                                    {.channel = 1, .startPos = 2, .lenPos = 1},
                                    {.channel = 3, .startPos = 3, .lenPos = 1}};
    for (int back : {0, 1, 2})
        writeTable(dbDir, tableOf(today.addDays(-back)), rows);
    // Today's table is open in the database window, with its list cursor on it.
    TPVXDataSource window;
    RecordSchema::Define(window.DefFields());
    window.SetDatabaseName(dbDir);
    window.SetTableName(tableOf(today));
    window.Open();
    // Declared after the data source it points to, so it is destroyed first even when an assertion
    // leaves the test early.
    TPVXTable list;
    list.SetDataSource(&window);
    list.SetActive(true);
    ASSERT_EQ(list.RecordCount(), 3);

    QStringList problems;
    // Looks at two days, today and yesterday, for channel 3. The callback returns the open data
    // source for today's table and null for yesterday's, which no window has open.
    const int deleted = DeleteChannelRecords(
        dbDir, today, 2, 3, [&window](const QString& table) { return table == window.TableName() ? &window : nullptr; },
        &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // Two channel 3 rows on each of two days.
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(list.RecordCount(), 1); // the window's cursor heard of it
    list.SetActive(false);
    window.Close();
    for (int back : {0, 1}) {
        const auto left = rowsOf(dbDir, tableOf(today.addDays(-back)));
        ASSERT_EQ(left.size(), 1u) << back;
        EXPECT_EQ(left[0].channel, 1);
    }
    EXPECT_EQ(rowsOf(dbDir, tableOf(today.addDays(-2))).size(), 3u); // outside the days looked at
}

} // namespace
