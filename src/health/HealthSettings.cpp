/*
 * Moves the supervision thresholds and alert routes between the settings objects and one section
 * of the configuration file, and derives working-hour answers and millisecond intervals from them.
 * Load clamps the numbers as they come in, while Save writes the fields as they stand.
 * WorkingHour, DeadMs and RepeatMs interpret the special values (equal hours, zero, negative) at
 * call time, so a changed field takes effect on the next call.
 */
#include "health/HealthSettings.h"

#include "kernel/TZnIniFile.h"

#include <algorithm>
#include <cmath>

namespace {

int clampInt(int v, const THealthRange& r)
{
    return std::clamp(v, int(r.min), int(r.max));
}

// NaN would pass through std::clamp unchanged, since its comparisons are false, so a value that is
// not finite becomes 1.0, the same as the ClipPct default.
double clampPct(double v)
{
    return std::isfinite(v) ? std::clamp(v, PercentRange.min, PercentRange.max) : 1.0;
}

} // namespace

// The start hour is included and the end hour is not: 8 to 17 covers 8..16, and 22 to 6 covers 22,
// 23 and 0..5. Equal hours mean the whole day, not an empty span.
bool THealthChannel::WorkingHour(int hour) const
{
    if (WorkFrom == WorkTo || (WorkFrom == 0 && WorkTo == 24))
        return true;
    if (WorkFrom < WorkTo)
        return hour >= WorkFrom && hour < WorkTo;
    return hour >= WorkFrom || hour < WorkTo; // a night shift over midnight
}

void THealthSettings::Load(const TZnIniFile& ini)
{
    const QString s = QLatin1String(Section);
    // A fresh object supplies the fallback of each read, so the member initialisers stay the one
    // place for defaults and earlier values of this object are not used as fallbacks.
    const THealthSettings d;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const QString n = QString::number(ch);
        const THealthChannel& dc = d.Channel[size_t(ch)];
        THealthChannel& c = Channel[size_t(ch)];
        c.DeadMin = clampInt(ini.ReadInteger(s, QStringLiteral("DeadMin") + n, dc.DeadMin), DeadMinRange);
        c.FloorDb = clampInt(ini.ReadInteger(s, QStringLiteral("FloorDb") + n, dc.FloorDb), FloorDbRange);
        c.WorkFrom = clampInt(ini.ReadInteger(s, QStringLiteral("WorkFrom") + n, dc.WorkFrom), HourRange);
        c.WorkTo = clampInt(ini.ReadInteger(s, QStringLiteral("WorkTo") + n, dc.WorkTo), HourRange);
        c.StuckMin = clampInt(ini.ReadInteger(s, QStringLiteral("StuckMin") + n, dc.StuckMin), StuckMinRange);
        c.StuckPct = clampInt(ini.ReadInteger(s, QStringLiteral("StuckPct") + n, dc.StuckPct), PercentRange);
        c.ClipPct = clampPct(ini.ReadFloat(s, QStringLiteral("ClipPct") + n, dc.ClipPct));
    }
    RepeatMin = clampInt(ini.ReadInteger(s, QStringLiteral("RepeatMin"), d.RepeatMin), RepeatMinRange);
    ToJournal = ini.ReadBool(s, QStringLiteral("ToJournal"), d.ToJournal);
    ToDesktop = ini.ReadBool(s, QStringLiteral("ToDesktop"), d.ToDesktop);
    WebhookUrl = ini.ReadString(s, QStringLiteral("WebhookUrl"), d.WebhookUrl).trimmed();
    MailTo = ini.ReadString(s, QStringLiteral("MailTo"), d.MailTo).trimmed();
    MetricsFile = ini.ReadString(s, QStringLiteral("MetricsFile"), d.MetricsFile).trimmed();
    RetryMaxSec = clampInt(ini.ReadInteger(s, QStringLiteral("RetryMaxSec"), d.RetryMaxSec), RetryMaxSecRange);
    RepeatSec = clampInt(ini.ReadInteger(s, QStringLiteral("RepeatSec"), d.RepeatSec), RepeatSecRange);
    StateSec = clampInt(ini.ReadInteger(s, QStringLiteral("StateSec"), d.StateSec), StateSecRange);
    ForecastSec = clampInt(ini.ReadInteger(s, QStringLiteral("ForecastSec"), d.ForecastSec), ForecastSecRange);
}

void THealthSettings::Save(TZnIniFile& ini) const
{
    TZnIniFile::KeyValues v;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const QString n = QString::number(ch);
        const THealthChannel& c = Channel[size_t(ch)];
        v.append({QStringLiteral("DeadMin") + n, QString::number(c.DeadMin)});
        v.append({QStringLiteral("FloorDb") + n, QString::number(c.FloorDb)});
        v.append({QStringLiteral("WorkFrom") + n, QString::number(c.WorkFrom)});
        v.append({QStringLiteral("WorkTo") + n, QString::number(c.WorkTo)});
        v.append({QStringLiteral("StuckMin") + n, QString::number(c.StuckMin)});
        v.append({QStringLiteral("StuckPct") + n, QString::number(c.StuckPct)});
        v.append({QStringLiteral("ClipPct") + n, TZnIniFile::FloatText(c.ClipPct)});
    }
    auto b = [](bool x) { return x ? QStringLiteral("1") : QStringLiteral("0"); };
    v.append({QStringLiteral("RepeatMin"), QString::number(RepeatMin)});
    v.append({QStringLiteral("ToJournal"), b(ToJournal)});
    v.append({QStringLiteral("ToDesktop"), b(ToDesktop)});
    // Addresses are one line each: a line break would carry a new key into the file.
    auto line = [](const QString& x) {
        // A CR LF pair becomes two spaces; at the end of an address Load trims them away.
        return QString(x).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    };
    v.append({QStringLiteral("WebhookUrl"), line(WebhookUrl)});
    v.append({QStringLiteral("MailTo"), line(MailTo)});
    v.append({QStringLiteral("MetricsFile"), line(MetricsFile)});
    v.append({QStringLiteral("RetryMaxSec"), QString::number(RetryMaxSec)});
    v.append({QStringLiteral("RepeatSec"), QString::number(RepeatSec)});
    v.append({QStringLiteral("StateSec"), QString::number(StateSec)});
    v.append({QStringLiteral("ForecastSec"), QString::number(ForecastSec)});
    ini.WriteStrings(QLatin1String(Section), v);
}

// The channel's own setting comes first: 5 gives 300000 ms, a negative one or a channel outside
// 1..MaxChannels gives -1, and only 0 falls through to the main time.
qint64 THealthSettings::DeadMs(int ch, double mainInactivityMin) const
{
    if (ch < 1 || ch > MaxChannels)
        return -1;
    const int m = Channel[size_t(ch)].DeadMin;
    if (m != 0)
        return m < 0 ? -1 : qint64(m) * 60000;
    // The main inactivity time, as the panel's no-activity check reads it (a senseless value: its default).
    const double ms = std::round(mainInactivityMin * 60000.0);
    // NaN fails these comparisons too. 0.5 minutes gives 30000; zero, a negative time or more than
    // about 35791 minutes (the limit of a 32-bit int in milliseconds) gives 20 minutes, 1200000.
    return ms >= 1 && ms <= 2147483647.0 ? qint64(ms) : qint64(20) * 60000;
}

// Seconds take precedence when positive: RepeatSec 90 gives 90000 whatever RepeatMin holds. With
// RepeatSec 0 and RepeatMin 60 the result is 3600000.
qint64 THealthSettings::RepeatMs() const
{
    return RepeatSec > 0 ? qint64(RepeatSec) * 1000 : qint64(RepeatMin) * 60000;
}
