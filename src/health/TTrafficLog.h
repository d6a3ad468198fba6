#pragma once
// The traffic of the last days per channel, for the storage forecast: the position each channel's packed ring
// had reached when a day was first seen (a logical position that only grows, in bytes). The difference between
// two consecutive days is what that day wrote.
//
// Kept in a small generated file in the application home ("traffic.ini", section "Traffic", keys
// "<channel>.<yyyy-MM-dd>"), so a restart keeps the history; only the last eight days stay. A damaged or
// foreign value reads as missing.

#include "kernel/Channels.h"

#include <QDate>
#include <QString>

#include <array>
#include <map>
#include <vector>

class TTrafficLog {
public:
    explicit TTrafficLog(QString file = {});

    static QString DefaultFile();

    // The channel's ring position now; kept only when it is the first of the day (then saved).
    void Note(const QDate& day, int ch, qint64 positionBytes);
    // Bytes written on each whole day before `today` whose next day is known too, oldest first.
    std::vector<qint64> DailyBytes(int ch, const QDate& today) const;
    // The channel's position when each day was first seen.
    const std::map<QDate, qint64>& DayStarts(int ch) const
    {
        return first_[size_t(ch >= 1 && ch <= MaxChannels ? ch : 0)];
    }

private:
    void load();
    void save() const;

    static constexpr int KeepDays = 8;
    QString file_;
    std::array<std::map<QDate, qint64>, MaxChannels + 1> first_{};
};
