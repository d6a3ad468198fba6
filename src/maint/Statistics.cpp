/*
 * Totals the recordings of each channel over a range of day tables and turns the totals into
 * display texts. StatisticsRange picks the days, ComputeStatistics walks them backwards into one
 * TChannelStat per channel, and StatisticsCells formats one of these. A start of 0 means that
 * there is none.
 */
#include "maint/Statistics.h"

#include "kernel/CallLength.h"

#include "db/RecordSchema.h"
#include "db/TPVXGridModel.h"
#include "maint/RecordRows.h"

#include <algorithm>
#include <cmath>

TStatOutcome ComputeStatistics(const TStatJob& job)
{
    TStatOutcome out;
    const int channels = std::clamp(job.channels, 0, MaxChannels);
    // A first day later than the last gives no pass at all and an empty outcome.
    for (QDate day = job.last; day >= job.first; day = day.addDays(-1)) {
        if (job.stopRequested && job.stopRequested()) {
            out.stopped = true;
            break;
        }
        const QString table = RecordSchema::DayTableName(day);
        std::vector<TRecordRow> rows;
        QString error;
        if (!ReadTableRows(job.folder, table, rows, &error)) {
            if (!error.isEmpty())
                out.unreadable << table + QStringLiteral(": ") + error;
            continue;
        }
        ++out.tables;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const TRecordRow& r = *it;
            if (r.channel < 1 || r.channel > channels)
                continue;
            if (job.onlyPlayable && !job.rings.SoundPresent(r.channel, r.startPos))
                continue;
            TChannelStat& s = out.channels[size_t(r.channel)];
            // Start times are not compared: the first row met sets newest and each later one
            // overwrites oldest, so both depend on the backward walk.
            if (s.count == 0)
                s.newest = r.startTime;
            s.oldest = r.startTime;
            ++s.count;
            s.totalLen += r.lenTime;
            // A row of zero length does not pass this test; with only such rows longestStart stays
            // 0 and is shown as "----".
            if (r.lenTime > s.longestLen) {
                s.longestLen = r.lenTime;
                s.longestStart = r.startTime;
            }
        }
    }
    return out;
}

void StatisticsRange(bool timeFilter, const QDate& start, const QDate& stop, int revDeep, const QDate& today,
                     QDate* first, QDate* last)
{
    // With revDeep 30 and today 31 March the first day is 29 days back, 2 March; 0 or less counts
    // as 1, which is today alone.
    if (timeFilter) {
        *first = start;
        *last = stop;
    } else {
        *last = today;
        *first = today.addDays(-(std::max(revDeep, 1) - 1));
    }
}

QString LengthText(double days)
{
    return CallLengthText(CallSeconds(days));
}

QString StartText(double oleDate)
{
    if (oleDate == 0)
        return QStringLiteral("----");
    return StartTimeText(oleDate);
}

QStringList StatisticsCells(const TChannelStat& stat, const QLocale& locale)
{
    const QString none = QStringLiteral("----");
    if (stat.count == 0)
        return {QStringLiteral("0"), none, none, none, none};
    return {locale.toString(stat.count), locale.toString(stat.totalLen * 24, 'f', 3), StartText(stat.oldest),
            StartText(stat.newest),
            StartText(stat.longestStart) + QStringLiteral("  ( ") + LengthText(stat.longestLen) + QStringLiteral(" )")};
}
