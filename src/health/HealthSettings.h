#pragma once
// What the recorder watches on its lines and where it says so: the supervision thresholds of every channel, the
// repeat interval of alerts and the routes (journal, desktop notifications, webhook, mail, metrics file).
//
// Configuration, section "Cfg.Health" (per-channel keys end with the channel number 1..16):
//   "DeadMin" + ch      dead line: minutes without sound above the noise floor (0 = the main inactivity time,
//                       "NoAct_Min" of "Cfg.Main"; -1 = not watched)
//   "FloorDb" + ch      noise floor in dB (-50)
//   "WorkFrom" + ch, "WorkTo" + ch   working hours, whole hours 0..24 (0 and 24: all day); outside them a
//                       silent line is no alert
//   "StuckMin" + ch     stuck open: one recording longer than this many minutes (120; 0 = not watched)
//   "StuckPct" + ch     stuck open: active more than this share of an hour, in % (90; 0 = not watched)
//   "ClipPct" + ch      clipping: more than this share of a minute's samples at full scale, in % (1; 0 = off)
//   "RepeatMin"         an alert that lasts is repeated every so many minutes (60; 0 = never)
//   "RepeatSec"         the same in seconds, for a faster pace than whole minutes (0 = RepeatMin rules)
//   "ToJournal", "ToDesktop"   routes on (1) or off (0); both on by default
//   "WebhookUrl"        http(s) address that receives a JSON document per alert event (empty = none)
//   "MailTo"            address mailed through the local sendmail per alert event (empty = none)
//   "MetricsFile"       Prometheus textfile-collector file written every StateSec (empty = none)
//   "StateSec"          the state file and the metrics file are written every so many seconds (10; 1..3600)
//   "ForecastSec"       the storage forecast is recomputed every so many seconds (300; 1..86400)
//   "RetryMaxSec"       longest pause between two reopen attempts of a lost capture line (60; 1..3600)
// Every number is clamped to its range on load.

#include "kernel/Channels.h"

#include <array>

#include <QString>

class TZnIniFile;

// The range of each number (also the settings page's).
struct THealthRange {
    double min, max;
};
inline constexpr THealthRange DeadMinRange{-1, 24 * 60};
inline constexpr THealthRange FloorDbRange{-100, 0};
inline constexpr THealthRange HourRange{0, 24};
inline constexpr THealthRange StuckMinRange{0, 24 * 60};
inline constexpr THealthRange PercentRange{0, 100};
inline constexpr THealthRange RepeatMinRange{0, 7 * 24 * 60};
inline constexpr THealthRange RetryMaxSecRange{1, 3600};
inline constexpr THealthRange RepeatSecRange{0, 7 * 24 * 3600};
inline constexpr THealthRange StateSecRange{1, 3600};
inline constexpr THealthRange ForecastSecRange{1, 86400};

struct THealthChannel {
    int DeadMin = 0;
    int FloorDb = -50;
    int WorkFrom = 0;
    int WorkTo = 24;
    int StuckMin = 120;
    int StuckPct = 90;
    double ClipPct = 1.0;

    // Whether a moment (local hour 0..23) lies in the working hours; From > To spans midnight.
    bool WorkingHour(int hour) const;
};

struct THealthSettings {
    static constexpr const char* Section = "Cfg.Health";

    std::array<THealthChannel, MaxChannels + 1> Channel{}; // 1..16
    int RepeatMin = 60;
    bool ToJournal = true;
    bool ToDesktop = true;
    QString WebhookUrl;
    QString MailTo;
    QString MetricsFile;
    int RetryMaxSec = 60;
    int RepeatSec = 0;
    int StateSec = 10;
    int ForecastSec = 300;

    void Load(const TZnIniFile& ini);
    void Save(TZnIniFile& ini) const;
    // The dead-line time of a channel in milliseconds, the main inactivity time for 0; -1 when the line is not
    // watched.
    qint64 DeadMs(int ch, double mainInactivityMin) const;
    // The repeat interval of alerts in milliseconds (0: never).
    qint64 RepeatMs() const;
};
