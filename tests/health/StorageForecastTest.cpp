// The storage forecast: days each ring keeps from the traffic of the last days, days until a folder is full,
// and the alarms for a ring that will overwrite sound without a backup, a late backup and a missing backup
// folder, raised while they hold and cleared when they no longer do.

#include "health/StorageForecast.h"
#include "platform/clock/TClock.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 MB = 1 << 20;
const QDate Today(2027, 1, 3);

struct Case {
    const char* name;
    qint64 ringBytes;
    std::vector<qint64> daily;
    int backupAgeDays; // -1: never backed up
    bool backupFolderExists;
    double ringDays;
    std::vector<TAlertKind> alarms;
};

TStorageFacts Facts(const Case& c)
{
    TStorageFacts f;
    f.today = Today;
    f.rings[1].used = true;
    f.rings[1].capacityBytes = c.ringBytes;
    f.rings[1].dailyBytes = c.daily;
    f.backupConfigured = true;
    f.backupFolder = QStringLiteral("/mnt/backup/");
    f.backupFolderExists = c.backupFolderExists;
    f.lastBackupDay = c.backupAgeDays < 0 ? QDate() : Today.addDays(-c.backupAgeDays);
    f.backupEveryDays = 1;
    f.folders.push_back({QStringLiteral("database"), QStringLiteral("/db/"), true, 100 * MB, double(10 * MB)});
    return f;
}

TEST(StorageForecast, DaysKeptAndAlarms)
{
    const std::vector<Case> cases = {
        {"backed up yesterday", 10 * MB, {4 * MB, 4 * MB}, 1, true, 2.5, {}},
        {"no traffic", 10 * MB, {}, 1, true, TStorageForecast::Forever, {}},
        // Three days without a backup, the ring keeps two and a half: the oldest of them goes first.
        {"ring overwrites an unbacked day",
         10 * MB,
         {4 * MB, 4 * MB},
         3,
         true,
         2.5,
         {TAlertKind::RingOverwrite, TAlertKind::BackupLate}},
        {"mean of the last seven days",
         70 * MB,
         {1000 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB},
         1,
         true,
         7,
         {}},
        {"backup late, ring long", 100 * MB, {4 * MB}, 2, true, 25, {TAlertKind::BackupLate}},
        {"never backed up", 100 * MB, {4 * MB}, -1, true, 25, {TAlertKind::RingOverwrite, TAlertKind::BackupLate}},
        {"backup folder missing", 100 * MB, {4 * MB}, 1, false, 25, {TAlertKind::BackupMissing}},
    };
    for (const Case& c : cases) {
        const TStorageForecast r = ComputeForecast(Facts(c));
        EXPECT_DOUBLE_EQ(r.ringDays[1], c.ringDays) << c.name;
        EXPECT_EQ(r.ringDays[2], TStorageForecast::Forever) << c.name << ": an unused ring";
        ASSERT_EQ(r.folders.size(), 1u);
        EXPECT_DOUBLE_EQ(r.folders[0].days, 10.0) << c.name;
        std::vector<TAlertKind> kinds;
        for (const TStorageForecast::Alarm& a : r.alarms)
            kinds.push_back(a.kind);
        EXPECT_EQ(kinds, c.alarms) << c.name;
    }
}

TEST(StorageForecast, AlarmsAreRaisedOnceAndClearedWhenTheBackupCatchesUp)
{
    TClock clock;
    TAlertBook book(&clock);
    std::vector<TAlertEvent> events;
    book.OnEvent = [&](const TAlertEvent& e) { events.push_back(e); };
    Case late{"late", 10 * MB, {4 * MB, 4 * MB}, 3, true, 2.5, {}};
    ApplyForecast(book, ComputeForecast(Facts(late)));
    ApplyForecast(book, ComputeForecast(Facts(late))); // recomputed a few minutes later: no news
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(book.Worst(), TSeverity::Critical);

    Case caughtUp = late;
    caughtUp.backupAgeDays = 0;
    ApplyForecast(book, ComputeForecast(Facts(caughtUp)));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].type, TAlertEvent::Type::Cleared);
    EXPECT_EQ(events[3].type, TAlertEvent::Type::Cleared);
    EXPECT_TRUE(book.Active().empty());
}

} // namespace
