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

// The ring alarm from where packing is now: the sound the ring has come round to, and the days it keeps at the
// traffic of the last days, against the last backup.
TEST(StorageForecast, RingAlarmFromWhatTheRingOverwritesAndTheDaysItKeeps)
{
    struct RingCase {
        const char* name;
        qint64 position; // the ring holds 10 MB
        std::map<QDate, qint64> dayStarts;
        std::vector<qint64> daily;
        int backupAgeDays; // -1: never backed up
        const char* alarm; // part of the alarm's text; null: none
    };
    const QDate d1 = Today.addDays(-1), d2 = Today.addDays(-2);
    const std::vector<RingCase> cases = {
        {"not come round yet", 10 * MB, {{Today, 0}}, {}, 1, nullptr},
        {"come round onto today, backed up yesterday",
         12 * MB,
         {{Today, 0}},
         {},
         1,
         "is overwriting sound of 2027-01-03"},
        {"come round onto today, never backed up", 12 * MB, {{Today, 0}}, {}, -1, "is overwriting sound of 2027-01-03"},
        {"come round onto yesterday, backed up yesterday", 30 * MB, {{d1, 15 * MB}, {Today, 25 * MB}}, {}, 1, nullptr},
        {"come round onto the day before, backed up the day before",
         30 * MB,
         {{d2, 5 * MB}, {d1, 15 * MB}, {Today, 29 * MB}},
         {},
         2,
         "is overwriting sound of 2027-01-02"},
        {"made anew today: the days before say nothing",
         12 * MB,
         {{d1, 80 * MB}, {Today, 0}},
         {},
         1,
         "is overwriting sound of 2027-01-03"},
        {"what it overwrites is older than the days known", 30 * MB, {{Today, 25 * MB}}, {}, 1, nullptr},
        {"backed up today", 12 * MB, {{Today, 0}}, {}, 0, nullptr},
        // A ring of a day and a half with a daily backup: tonight's backup takes today before it goes.
        {"keeps a day and a half, backed up yesterday", 0, {}, {qint64(10 * MB / 1.5)}, 1, nullptr},
        {"keeps less than a day, backed up yesterday", 0, {}, {20 * MB}, 1, "keeps 0.5 days and will overwrite"},
    };
    for (const RingCase& c : cases) {
        Case base{c.name, 10 * MB, c.daily, c.backupAgeDays, true, 0, {}};
        TStorageFacts f = Facts(base);
        f.rings[1].positionBytes = c.position;
        f.rings[1].dayStarts = c.dayStarts;
        QStringList texts;
        for (const TStorageForecast::Alarm& a : ComputeForecast(f).alarms) {
            if (a.kind == TAlertKind::RingOverwrite)
                texts << a.text;
        }
        if (!c.alarm) {
            EXPECT_TRUE(texts.isEmpty()) << c.name << ": " << texts.join(QLatin1Char('|')).toStdString();
            continue;
        }
        ASSERT_EQ(texts.size(), 1) << c.name << ": one alarm per ring";
        EXPECT_TRUE(texts[0].contains(QLatin1String(c.alarm))) << c.name << ": " << texts[0].toStdString();
        f.backupConfigured = false;
        EXPECT_TRUE(ComputeForecast(f).alarms.empty()) << c.name << ": without a backup the ring is the store";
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
