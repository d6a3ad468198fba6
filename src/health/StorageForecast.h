#pragma once
// The storage forecast: from the traffic of the last days, how many days of sound each channel's ring keeps,
// how many days the database and backup folders have until they are full, and two alarms a supervisor must
// hear before it is too late: the ring will overwrite sound of a day that has no backup yet, and the last
// backup is older than its schedule allows (or the backup folder is not there at all).
//
// The ring alarm holds while either is true:
//   - it keeps fewer days than have passed since the last backup (at the mean traffic of the last days), so the
//     oldest sound without a backup goes before the next backup can take it;
//   - it is overwriting such sound now: the sound it has come round to belongs to a day after the last backup
//     (the day a ring position belongs to is known from the positions the traffic log noted when each day was
//     first seen). This holds on the first day too, when no whole day's traffic is known yet.
//
// Pure arithmetic over the facts the assembly gathers (TStorageFacts); the result's alarms go into the alert
// book (ApplyForecast), raised while they hold and cleared when they no longer do.

#include "health/TAlertBook.h"
#include "kernel/Channels.h"

#include <QDate>
#include <QString>

#include <array>
#include <limits>
#include <map>
#include <vector>

struct TStorageFacts {
    QDate today;
    struct Ring {
        bool used = false;
        qint64 capacityBytes = 0;
        std::vector<qint64> dailyBytes; // bytes written per whole day, the latest last (the last days only)
        qint64 positionBytes = 0; // where packing is now (a logical position that only grows)
        std::map<QDate, qint64> dayStarts; // the position when each day was first seen
    };
    std::array<Ring, MaxChannels + 1> rings{}; // 1..16
    struct Folder {
        QString name; // "database", "backup"
        QString path;
        bool exists = true;
        qint64 freeBytes = 0;
        double dailyGrowthBytes = 0;
    };
    std::vector<Folder> folders;
    bool backupConfigured = false;
    QString backupFolder;
    bool backupFolderExists = true;
    QDate lastBackupDay; // the latest day a backup holds (today included); invalid: none yet
    int backupEveryDays = 1; // the schedule; 0: no schedule (no lateness alarm)
};

struct TStorageForecast {
    static constexpr double Forever = std::numeric_limits<double>::infinity();
    std::array<double, MaxChannels + 1> ringDays{}; // days of sound each ring keeps; Forever without traffic
    struct FolderDays {
        QString name;
        double days = Forever;
        bool exists = false;
        qint64 freeBytes = 0;
    };
    std::vector<FolderDays> folders;
    struct Alarm {
        TAlertKind kind;
        int subject;
        TSeverity severity;
        QString text;
    };
    std::vector<Alarm> alarms;
};

// The mean of the whole days given (at most the last seven); 0 without any.
double MeanDailyBytes(const std::vector<qint64>& dailyBytes);
// The day of the sound the ring has just written over; invalid while it has not come round or the day is not
// known.
QDate OverwrittenDay(const TStorageFacts::Ring& ring);
TStorageForecast ComputeForecast(const TStorageFacts& facts);
// Raises every alarm of the forecast and clears the forecast alarms it no longer has.
void ApplyForecast(TAlertBook& book, const TStorageForecast& forecast);
