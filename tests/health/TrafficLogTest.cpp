// The traffic of the last days: what each whole day wrote into a ring, kept across a restart.

#include "health/TTrafficLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TrafficLog, WholeDaysFromTheFirstPositionOfEachDay)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.path() + QStringLiteral("/traffic.ini");
    const QDate d(2027, 1, 1);
    {
        TTrafficLog log(file);
        log.Note(d, 1, 1000);
        log.Note(d, 1, 1500); // later the same day: the first position counts
        log.Note(d.addDays(1), 1, 4000);
        log.Note(d.addDays(2), 1, 9000);
        log.Note(d.addDays(4), 1, 9500); // a day without a sighting: no whole day across the gap
        log.Note(d.addDays(5), 1, 100); // the ring was made anew: nothing for that day
        log.Note(d, 17, 5); // no such channel
    }
    TTrafficLog reread(file);
    EXPECT_EQ(reread.DailyBytes(1, d.addDays(5)), (std::vector<qint64>{3000, 5000}));
    EXPECT_EQ(reread.DailyBytes(1, d.addDays(1)), (std::vector<qint64>{3000}));
    EXPECT_TRUE(reread.DailyBytes(2, d.addDays(5)).empty());
    // Eight days are kept: the days of 3000 and 5000 bytes fall out after a while.
    for (int k = 6; k <= 9; ++k)
        reread.Note(d.addDays(k), 1, 100 + k);
    EXPECT_EQ(reread.DailyBytes(1, d.addDays(9)), (std::vector<qint64>{6, 1, 1, 1}));
}

} // namespace
