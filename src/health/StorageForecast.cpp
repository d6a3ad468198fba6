/*
 * Computes how long rings and folders last and which storage alarms hold, then carries those
 * alarms into the alert book. ComputeForecast takes the facts, gets the overwritten day and the
 * mean traffic of each used ring from the two helpers, and returns figures and alarms without
 * touching anything else. ApplyForecast is the only step with an effect: it raises what the
 * forecast lists and clears the other alarms of the same three kinds. Nothing is remembered
 * between forecasts, so each one must be computed from complete facts.
 */
#include "health/StorageForecast.h"

#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"

#include <algorithm>
#include <cmath>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QLatin1String(text));
}

constexpr int MeanDays = 7;

} // namespace

// Uses the end of the list, where the latest days are: of nine entries, indices 2 to 8. A negative
// day adds nothing but still counts in the divisor, so 300, -50 and 600 give 900 / 3 = 300.
double MeanDailyBytes(const std::vector<qint64>& dailyBytes)
{
    const size_t n = std::min<size_t>(dailyBytes.size(), MeanDays);
    if (n == 0)
        return 0;
    double sum = 0;
    for (size_t k = dailyBytes.size() - n; k < dailyBytes.size(); ++k)
        sum += double(std::max<qint64>(0, dailyBytes[k]));
    return sum / double(n);
}

// Relies on the map giving the days in date order. With capacity 100 and position 250, gone is
// 150; for days starting at 0, 120 and 200 the result is the second, the last to start before 150.
QDate OverwrittenDay(const TStorageFacts::Ring& ring)
{
    if (ring.capacityBytes <= 0 || ring.positionBytes <= ring.capacityBytes)
        return {}; // not come round yet
    // The sound before `gone` has been written over; the last byte written over belongs to the latest day that
    // had begun before it.
    const qint64 gone = ring.positionBytes - ring.capacityBytes;
    QDate day;
    qint64 previous = 0;
    for (const auto& [d, start] : ring.dayStarts) {
        // Positions only grow within one ring, so a start lower than the day before's can only
        // come from a new ring.
        if (start < previous)
            day = QDate(); // the ring was made anew that day: the days before say nothing of it
        if (start < gone)
            day = d;
        previous = start;
    }
    return day;
}

TStorageForecast ComputeForecast(const TStorageFacts& f)
{
    TStorageForecast r;
    // Unused rings and rings without traffic keep this value, because the loop leaves them early.
    r.ringDays.fill(TStorageForecast::Forever);
    // Days since the last backup: the days whose sound exists only in the rings.
    const qint64 unbackedDays = f.lastBackupDay.isValid() ? std::max<qint64>(0, f.lastBackupDay.daysTo(f.today))
                                                          : std::numeric_limits<qint64>::max();
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const TStorageFacts::Ring& ring = f.rings[size_t(ch)];
        if (!ring.used)
            continue;
        const QDate overwritten = OverwrittenDay(ring);
        // Checked before the traffic figures, since it needs only positions and so also works
        // while no whole day has been counted.
        const bool overwriting = f.backupConfigured && overwritten.isValid()
            && (!f.lastBackupDay.isValid() || overwritten > f.lastBackupDay);
        if (overwriting) {
            r.alarms.push_back({TAlertKind::RingOverwrite, ch, TSeverity::Critical,
                                tr_("Channel %1: the ring is overwriting sound of %2, which has no backup")
                                    .arg(ch)
                                    .arg(overwritten.toString(Qt::ISODate))});
        }
        const double perDay = MeanDailyBytes(ring.dailyBytes);
        if (perDay <= 0)
            continue;
        const double days = double(ring.capacityBytes) / perDay;
        // For example, a ring of 700 bytes at 100 a day keeps 7 days: the alarm comes when the
        // last backup is 8 days old, not at 7. When the ring is already overwriting, this is
        // skipped, because both alarms share kind and channel and the later text would replace the
        // graver one.
        r.ringDays[size_t(ch)] = days;
        // The ring keeps `days` days back from now; the oldest day not backed up is lastBackupDay + 1, and the
        // next backup takes sound up to `unbackedDays` days old. A shorter span overwrites sound without a backup.
        if (f.backupConfigured && days < double(unbackedDays) && !overwriting) {
            r.alarms.push_back({TAlertKind::RingOverwrite, ch, TSeverity::Critical,
                                tr_("Channel %1: the ring keeps %2 days and will overwrite sound that has no backup")
                                    .arg(ch)
                                    .arg(NumberLocale().toString(days, 'f', 1))});
        }
    }
    for (const TStorageFacts::Folder& folder : f.folders) {
        TStorageForecast::FolderDays d;
        d.name = folder.name;
        d.exists = folder.exists;
        d.freeBytes = folder.exists ? folder.freeBytes : 0;
        // A folder that does not grow keeps the default, Forever, and this also avoids dividing by
        // zero.
        if (folder.exists && folder.dailyGrowthBytes > 0)
            d.days = double(folder.freeBytes) / folder.dailyGrowthBytes;
        r.folders.push_back(d);
    }
    if (f.backupConfigured && !f.backupFolderExists) {
        r.alarms.push_back({TAlertKind::BackupMissing, 0, TSeverity::Critical,
                            tr_("The backup folder %1 is not there").arg(f.backupFolder)});
    } else if (f.backupConfigured && f.backupEveryDays > 0 && unbackedDays > f.backupEveryDays) {
        r.alarms.push_back({TAlertKind::BackupLate, 0, TSeverity::Warning,
                            f.lastBackupDay.isValid() ? tr_("The last backup holds %1, older than its schedule allows")
                                                            .arg(f.lastBackupDay.toString(Qt::ISODate))
                                                      : tr_("No backup has been made yet")});
    }
    return r;
}

// May run after every forecast: raising an active alarm again only refreshes it, and clearing an
// inactive one does nothing.
void ApplyForecast(TAlertBook& book, const TStorageForecast& forecast)
{
    for (const TStorageForecast::Alarm& a : forecast.alarms)
        book.Raise(a.kind, a.subject, a.severity, a.text);
    auto has = [&](TAlertKind kind, int subject) {
        return std::any_of(forecast.alarms.begin(), forecast.alarms.end(),
                           [&](const TStorageForecast::Alarm& a) { return a.kind == kind && a.subject == subject; });
    };
    // Goes through all channels, not just the used ones, so an alarm also ends when its channel is
    // taken out of use.
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        if (!has(TAlertKind::RingOverwrite, ch))
            book.Clear(TAlertKind::RingOverwrite, ch,
                       tr_("Channel %1: the ring no longer overwrites sound without a backup").arg(ch));
    }
    if (!has(TAlertKind::BackupMissing, 0))
        book.Clear(TAlertKind::BackupMissing, 0, tr_("The backup folder is there again"));
    if (!has(TAlertKind::BackupLate, 0))
        book.Clear(TAlertKind::BackupLate, 0, tr_("The backup is up to date"));
}
