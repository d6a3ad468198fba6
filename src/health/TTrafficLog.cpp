/*
 * Holds, for each channel, a date-ordered map of the ring position first noted on a day, mirrored
 * in one ini section. The constructor loads it, Note adds an entry and saves at once, and
 * DailyBytes subtracts neighbouring entries. Slot 0 of the array stays empty, because both load
 * and Note reject channel numbers below 1.
 */
#include "health/TTrafficLog.h"

#include "kernel/TZnIniFile.h"
#include "platform/AppPaths.h"

namespace {
const QString kSection = QStringLiteral("Traffic");
}

TTrafficLog::TTrafficLog(QString file)
    : file_(file.isEmpty() ? DefaultFile() : std::move(file))
{
    load();
}

QString TTrafficLog::DefaultFile()
{
    return AppPaths::AppHome() + QStringLiteral("traffic.ini");
}

void TTrafficLog::load()
{
    const TZnIniFile ini(file_, TZnIniFile::Kind::Generated);
    for (const QString& key : ini.ReadSection(kSection)) {
        // Without a dot the index is -1 and both parts become the whole key, which cannot be a
        // number and an ISO date at once, so the key is skipped.
        const int dot = int(key.indexOf(QLatin1Char('.')));
        bool ok = false;
        const int ch = key.left(dot).toInt(&ok);
        const QDate day = QDate::fromString(key.mid(dot + 1), Qt::ISODate);
        if (!ok || ch < 1 || ch > MaxChannels || !day.isValid())
            continue;
        const qint64 pos = ini.ReadInt64(kSection, key, -1);
        if (pos >= 0)
            first_[size_t(ch)][day] = pos;
    }
}

void TTrafficLog::save() const
{
    TZnIniFile::KeyValues v;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        for (const auto& [day, pos] : first_[size_t(ch)])
            v.append({QStringLiteral("%1.%2").arg(ch).arg(day.toString(Qt::ISODate)), QString::number(pos)});
    }
    TZnIniFile ini(file_, TZnIniFile::Kind::Generated);
    // Erased first, or days that Note has dropped would come back at the next load.
    ini.EraseSection(kSection);
    ini.WriteStrings(kSection, v);
}

void TTrafficLog::Note(const QDate& day, int ch, qint64 positionBytes)
{
    if (ch < 1 || ch > MaxChannels || !day.isValid() || positionBytes < 0)
        return;
    auto& days = first_[size_t(ch)];
    if (days.count(day))
        return;
    days[day] = positionBytes;
    // Age counts from the noted day: noting the 10th removes the 2nd (8 days) and keeps the 3rd (7
    // days).
    while (!days.empty() && days.begin()->first.daysTo(day) >= KeepDays)
        days.erase(days.begin());
    save();
}

std::vector<qint64> TTrafficLog::DailyBytes(int ch, const QDate& today) const
{
    std::vector<qint64> out;
    if (ch < 1 || ch > MaxChannels)
        return out;
    const auto& days = first_[size_t(ch)];
    for (auto it = days.begin(); it != days.end(); ++it) {
        const auto next = std::next(it);
        // The newest start has no end position yet. Starts of 100 on the 1st, 250 on the 2nd and
        // 400 on the 4th give only 150, since the 2nd is followed by a gap.
        if (next == days.end() || next->first > today)
            break;
        // Only a day whose next day was seen has a whole day's traffic; a ring that was reset gives nothing.
        if (it->first.daysTo(next->first) == 1 && next->second >= it->second)
            out.push_back(next->second - it->second);
    }
    return out;
}
