// The statistics of a range of days: counts, hours, oldest, newest and longest per channel, and which rows count.

#include "MaintFixture.h"
#include "maint/Statistics.h"

#include <QLocale>
#include <QScopeGuard>

namespace {

// Each test writes day tables, runs ComputeStatistics over a range of days and checks the results,
// which are indexed by channel number. Times and lengths are fractions of a day.
class Stats : public MaintTest {
protected:
    const QDate today{2026, 12, 15};

    TStatJob job(const QDate& first, const QDate& last, int channels = 4) const
    {
        TStatJob j;
        j.folder = dbDir;
        j.first = first;
        j.last = last;
        j.channels = channels;
        j.rings = rings;
        return j;
    }
};

TEST_F(Stats, TenAndTwentyMinutesOnChannelThreeAndAChannelWithoutRecordings)
{
    makeRing(3, 1000, 100);
    const double first = at(today, 9, 0), second = at(today, 11, 30);
    writeTable(dbDir, tableOf(today),
               {{.channel = 3, .startTime = first, .lenTime = minutes(10), .startPos = 0, .lenPos = 10},
                {.channel = 3, .startTime = second, .lenTime = minutes(20), .startPos = 10, .lenPos = 20}});

    const TStatOutcome out = ComputeStatistics(job(today, today));
    const TChannelStat& s = out.channels[3];
    EXPECT_EQ(s.count, 2);
    EXPECT_DOUBLE_EQ(s.longestStart, second);
    EXPECT_DOUBLE_EQ(s.newest, second);
    EXPECT_DOUBLE_EQ(s.oldest, first);
    const QStringList cells = StatisticsCells(s);
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[0], QStringLiteral("2"));
    EXPECT_EQ(cells[1], QStringLiteral("0.500"));
    EXPECT_EQ(cells[2], StartText(first));
    EXPECT_EQ(cells[3], StartText(second));
    EXPECT_EQ(cells[4], StartText(second) + QStringLiteral("  ( 00:20:00 )"));

    EXPECT_EQ(StatisticsCells(out.channels[2]), (QStringList{"0", "----", "----", "----", "----"}));
    // In the user's locale: a decimal comma in Russian, a point in English.
    EXPECT_EQ(StatisticsCells(s, QLocale(QLocale::Russian, QLocale::Russia))[1], QStringLiteral("0,500"));
    EXPECT_EQ(StatisticsCells(s, QLocale(QLocale::English, QLocale::UnitedStates))[1], QStringLiteral("0.500"));
}

// Start times read as in the database grid, whatever the locale's own short date looks like.
TEST_F(Stats, StartTimesAreShownAsTheDatabaseGridShowsThem)
{
    const QLocale before;
    // The default locale is shared by the whole process, so it is put back however the test ends.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    const double start = at(QDate(2026, 12, 9), 14, 5) + 7 / 86400.0;
    const struct {
        const char* locale;
        const char* text;
    } cases[] = {{"ru_RU", "09.12.26  14:05:07"}, {"en_GB", "09.12.26  14:05:07"}, {"en_US", "12/9/26 2:05:07 PM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(StartText(start), QString::fromLatin1(c.text));
    }
    // A start of zero stands for no recording.
    EXPECT_EQ(StartText(0), QStringLiteral("----"));
}

TEST_F(Stats, OnlyRowsWithSoundCountInTheMainDatabaseEveryRowElsewhere)
{
    makeRing(1, 100, 300); // records below 200 are overwritten
    writeTable(dbDir, tableOf(today),
               {{.channel = 1, .startTime = at(today, 8, 0), .lenTime = minutes(30), .startPos = 120, .lenPos = 30},
                {.channel = 1, .startTime = at(today, 9, 0), .lenTime = minutes(5), .startPos = 250, .lenPos = 5}});
    TStatJob j = job(today, today);
    // The row at 120 is 180 records behind a ring of 100 and is left out; the one at 250 is 50
    // behind and counts. The longest is therefore 5 minutes, not 30.
    EXPECT_EQ(ComputeStatistics(j).channels[1].count, 1);
    EXPECT_DOUBLE_EQ(ComputeStatistics(j).channels[1].longestLen, minutes(5));
    j.onlyPlayable = false; // a backup day or the archive
    EXPECT_EQ(ComputeStatistics(j).channels[1].count, 2);
}

TEST_F(Stats, TheRangeWithoutFilterIsTodayAndTheDaysBeforeItRevDeepInAll)
{
    makeRing(1, 1000, 100);
    // The range is 30 days including today, so it ends 29 days back and the table 30 days back
    // falls just outside.
    for (int back : {0, 29, 30})
        writeTable(dbDir, tableOf(today.addDays(-back)),
                   {{.channel = 1, .startTime = at(today.addDays(-back), 12, 0), .lenTime = minutes(1), .lenPos = 1}});
    QDate first, last;
    StatisticsRange(false, QDate(), QDate(), 30, today, &first, &last);
    EXPECT_EQ(first, today.addDays(-29));
    EXPECT_EQ(last, today);
    const TStatOutcome out = ComputeStatistics(job(first, last));
    EXPECT_EQ(out.channels[1].count, 2);
    // Counts the tables found, not the 30 days walked through.
    EXPECT_EQ(out.tables, 2);
    EXPECT_DOUBLE_EQ(out.channels[1].newest, at(today, 12, 0));
    EXPECT_DOUBLE_EQ(out.channels[1].oldest, at(today.addDays(-29), 12, 0));

    // With the filter on, the given dates are used as they are, even beyond the 30 days.
    StatisticsRange(true, today.addDays(-30), today.addDays(-29), 30, today, &first, &last);
    EXPECT_EQ(ComputeStatistics(job(first, last)).channels[1].count, 2);
}

TEST_F(Stats, AStopRequestEndsTheRunBeforeTheNextDay)
{
    makeRing(1, 100, 10);
    writeTable(dbDir, tableOf(today), {{.channel = 1, .lenTime = minutes(1), .lenPos = 1}});
    TStatJob j = job(today.addDays(-5), today);
    int asked = 0;
    // The first question is answered no and the second yes, so exactly one day is processed. Only
    // today has a table, so a count of 1 shows that the walk starts at the last day and that a
    // stopped run keeps what it has counted.
    j.stopRequested = [&asked] { return ++asked > 1; };
    const TStatOutcome out = ComputeStatistics(j);
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.channels[1].count, 1);
    EXPECT_EQ(asked, 2);
}

TEST_F(Stats, LengthTexts)
{
    EXPECT_EQ(LengthText(minutes(20)), QStringLiteral("00:20:00"));
    // 5 hours and 61 seconds: the extra second carries into the minutes, and each part has two
    // digits.
    EXPECT_EQ(LengthText((3600.0 * 5 + 61) / 86400.0), QStringLiteral("05:01:01"));
    EXPECT_EQ(StartText(0), QStringLiteral("----"));
}

} // namespace
