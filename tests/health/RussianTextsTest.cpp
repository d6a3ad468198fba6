// The alert texts in Russian: every text an alert, its repeat or its end shows has its translation.

#include "health/StorageForecast.h"
#include "health/TAlertRoutes.h"
#include "health/TLineWatch.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "platform/clock/TClock.h"

#include <gtest/gtest.h>

namespace {

TEST(RussianTexts, EveryAlertTextIsTranslated)
{
    ASSERT_TRUE(Dict().UseDictionary(QLatin1String(kLanguageFileName)));
    Dict().SetLanguage(lnAdditional);
    Dict().ClearMisses();
    TClock clock;
    TAlertBook book(&clock);
    QStringList lines;
    book.OnEvent = [&](const TAlertEvent& e) { lines << AlertEventLine(e); };
    book.SetRepeatMs(1);

    // Each fault of the line and its end, on channel 1 (blocks of a quarter second).
    TLineWatch watch(book);
    THealthSettings s;
    s.Channel[1].DeadMin = 1;
    s.Channel[1].StuckMin = 2;
    s.Channel[1].StuckPct = 0;
    s.Channel[2].StuckMin = 0;
    s.Channel[2].StuckPct = 50;
    watch.SetSettings(s, 20);
    qint64 t = 1700000000000;
    auto play = [&](int ch, int seconds, int levelDb, int clipped) {
        for (int k = 0; k < seconds * 4; ++k) {
            t += 250;
            watch.Block(ch, t, levelDb, 2000, clipped, 250);
        }
    };
    play(1, 90, -1000, 0); // dead
    play(1, 1, -20, 0); // sound is back
    watch.State(1, true, t);
    play(1, 150, -10, 2000); // stuck open and clipping
    play(1, 61, -10, 0); // no more clipping
    watch.State(1, false, t);
    watch.State(2, true, t);
    play(2, 3600, -10, 0); // busy hour
    watch.Reset(2); // the line is closed
    book.Tick();

    TStorageFacts f;
    f.today = QDate(2027, 1, 3);
    f.rings[1].used = true;
    f.rings[1].capacityBytes = 10;
    f.rings[1].dailyBytes = {4};
    // Channel 2's ring has come round onto today's sound.
    f.rings[2].used = true;
    f.rings[2].capacityBytes = 10;
    f.rings[2].positionBytes = 25;
    f.rings[2].dayStarts = {{f.today, 0}};
    f.backupConfigured = true;
    f.backupFolderExists = false;
    ApplyForecast(book, ComputeForecast(f));
    f.backupFolderExists = true;
    ApplyForecast(book, ComputeForecast(f));
    f.lastBackupDay = f.today.addDays(-5);
    ApplyForecast(book, ComputeForecast(f));
    f.lastBackupDay = f.today;
    ApplyForecast(book, ComputeForecast(f));

    const QStringList misses = Dict().Misses();
    Dict().SetLanguage(lnDefault);
    EXPECT_TRUE(misses.isEmpty()) << misses.join(QLatin1String(" | ")).toStdString();
    EXPECT_GE(lines.size(), 14) << lines.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Тревога: Канал 1: нет звука 1 мин")))
        << lines.join(QLatin1String(" | ")).toStdString();
}

} // namespace
