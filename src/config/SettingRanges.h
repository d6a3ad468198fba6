#pragma once
// The range of every number the configuration stores, as its editor allows it: one table, applied to the
// configuration file's text before any window reads it (TRegMaster::LoadConfig, TRegDisp::LoadNow), so every
// window sees values in range and its next save writes them so. The editors take their bounds from here too.
//
// A quantity outside its range becomes the nearest bound (a section count of 2147483647 becomes the most the
// 120-minute cache allows); a choice outside its list (a mode, a sort order, a priority) becomes its fallback.
// Texts that are not numbers are left alone: the reader gives its default for them. Every value changed is
// named in the journal.

#include <QString>
#include <QStringList>

class TZnIniFile;

struct TSettingRange {
    enum Kind { Quantity, Choice };
    const char* section; // section name; one ending with '*' covers every section that begins with the rest
    const char* key; // key name; empty: every key of the section (the per-channel sections)
    Kind kind;
    double min;
    double max;
    double fallback = 0; // Choice: the value for one outside the list
    // Quantity: the maximum is divided by this setting's value under the same key (a cache of 120 minutes at most
    // holds 120 / section length sections); perDefault when that key is missing.
    const char* per = nullptr;
    double perDefault = 1;
    bool real = false; // stored as a real number (the fixed scientific form)
};

// The bounds of one setting (the editor's range); nullptr when the table has none.
const TSettingRange* FindSettingRange(const QString& section, const QString& key);

// Brings every number of the file's text that has a range into it. Meant for an INI object in a batch (the
// change stays in memory until a save writes the windows' values). Returns one line per value changed
// ("[Cfg.VX.SectCount] 1=2147483647 -> 24"), also written to the journal.
QStringList ApplySettingRanges(TZnIniFile& ini);

// Where a value is typed: true when `value` lies within [min, max]; otherwise false with the message that names
// the field and its range ("Channels: the value 17 cannot be used. Allowed: 1 .. 16."), in the current language.
bool CheckTypedValue(const QString& field, double value, double min, double max, QString* problem);
// The same check with the bounds of the table (a section/key without a range passes). A "per" range takes the
// divisor given (the section length for the section count).
bool CheckTypedSetting(const QString& section, const QString& key, const QString& field, double value, QString* problem,
                       double perValue = 0);
