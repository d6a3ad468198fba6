#pragma once
// Per-channel statistics of the recordings in a range of days: how many playable rows, their total length, the
// oldest and newest start and the longest row.
//
// Days are read from the last of the range back to the first, and in each day the rows from the newest back to
// the oldest (record map order backwards): the newest start is the first counted row, the oldest the last one,
// and of rows of equal length the newer one is the longest. In the main database a row counts only while its
// sound is in its ring; in a backup day or the archive every row counts. Tables are opened for reading only.

#include "maint/TRingState.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

struct TChannelStat {
    int count = 0;
    double totalLen = 0; // days
    double newest = 0; // OLE date of the newest counted start
    double oldest = 0; // and of the oldest
    double longestLen = 0; // days
    double longestStart = 0; // start of the longest
};

struct TStatJob {
    QString folder; // the folder of the day tables, ending with '/'
    QDate first, last;
    int channels = MaxChannels; // channels 1..channels are computed
    bool onlyPlayable = true; // main database: rows whose sound is gone do not count
    TRingState rings;
    std::function<bool()> stopRequested; // looked at before each day
};

struct TStatOutcome {
    ChannelArray<TChannelStat> channels{};
    int tables = 0; // day tables read
    QStringList unreadable; // day tables that could not be read, with the reason
    bool stopped = false;
};

TStatOutcome ComputeStatistics(const TStatJob& job);

// The range of days: with the time filter from start to stop, otherwise today and the days before it, revDeep
// days in all.
void StatisticsRange(bool timeFilter, const QDate& start, const QDate& stop, int revDeep, const QDate& today,
                     QDate* first, QDate* last);

// A channel's result cells: "Records", "Length (h)" (####0.000), "Oldest", "Newest", "Longest (hh:mm:ss)"
// (its start, then "  ( hh:mm:ss )"); a channel without rows shows 0 and "----". The numbers in the locale's
// form: the window gives the user's ("0,500" in Russian), the command-line tool keeps the C locale's for scripts.
QStringList StatisticsCells(const TChannelStat& stat, const QLocale& locale = QLocale::c());
// A length (fraction of a day) as "hh:mm:ss".
QString LengthText(double days);
// A date-time as the database grid shows "StartTime" ("dd.mm.yy  hh:mm:ss", or "m/d/yy tt" with a 12-hour
// clock); "----" for 0.
QString StartText(double oleDate);
