#include "config/SettingRanges.h"

#include "config/Cfg.h"
#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Keep in the order in which a range depends on another: a "per" setting comes before the one divided by it.
const TSettingRange rangeTable[] = {
    // Sound card settings, per channel.
    {"Cfg.VX.SectSize", "", TSettingRange::Quantity, 1, 60}, // section length, minutes
    {"Cfg.VX.SectCount", "", TSettingRange::Quantity, 1, 120, 0, "Cfg.VX.SectSize", 5}, // cache of 120 minutes at most
    {"Cfg.VX.Delay", "", TSettingRange::Quantity, 1, 60}, // off-delay, seconds
    {"Cfg.VX.Sencitivity", "", TSettingRange::Quantity, -100, 0}, // activation level, dB
    {"Cfg.VX.RecState", "", TSettingRange::Choice, 0, 2, 0}, // off, automatic, manual
    {"Cfg.VX.vx_Joy_ID", "", TSettingRange::Quantity, 1, 16}, // joystick number
    // The settings record, per channel.
    {"Cfg.smpCBRecs", "", TSettingRange::Quantity, 102, 10239898}, // packed cache of 0.1 .. 9999.9 MB, in KiB
    {"Cfg.Pack_Meth", "", TSettingRange::Choice, 0, 5, 0}, // the six pack methods
    {"Cfg.Pack_QF", "", TSettingRange::Quantity, 0, 100}, // quality of the picture method
    {"Cfg.Pack_AF", "", TSettingRange::Quantity, 1, 255}, // amplitude divisor (one byte in a block header)
    {"Cfg.recMinLen", "", TSettingRange::Quantity, 0, 100000}, // minimal record length, seconds
    // The settings record, single keys.
    {CfgMainSection, "nChnl", TSettingRange::Quantity, 1, MaxChannels},
    {CfgMainSection, "App_Class", TSettingRange::Choice, 0, 2, 0}, // normal, high, real-time; else normal
    {CfgMainSection, "PackThr_Prior", TSettingRange::Choice, 0, 6, 3}, // idle .. time-critical; else normal
    {CfgMainSection, "DBCopy1_T", TSettingRange::Quantity, 1, 1000000},
    {CfgMainSection, "DBCopy2_N", TSettingRange::Quantity, 1, 1000000},
    // Main window.
    {"Cfg.Main", "formKind", TSettingRange::Choice, 0, 1, 1}, // horizontal, vertical
    {"Cfg.Main", "lvlKind", TSettingRange::Choice, 0, 2, 1}, // level bar, oscillograph, numeric
    {"Cfg.Main", "NoAct_Min", TSettingRange::Quantity, 1, 1440, 0, nullptr, 1, true}, // minutes, at most a day
    // Packing window, database window, revision.
    {"Cfg.Pack", "Cyc_T", TSettingRange::Quantity, 10, 60000}, // examination period, ms
    {"Cfg.DB_Gr", "sortByInd", TSettingRange::Choice, 0, 5, 0},
    {"Cfg.DB_Mode", "DB_Mode", TSettingRange::Choice, 0, 2, 0}, // main database, backup, archive
    {"Cfg.DB_Revision", "RevDeep", TSettingRange::Quantity, 1, 3650}, // days examined
    // Window bounds (the window sections are "Sorvane-VX\" + owner + "\" + window).
    {"Sorvane-VX\\*", "Left", TSettingRange::Quantity, -32768, 32767},
    {"Sorvane-VX\\*", "Top", TSettingRange::Quantity, -32768, 32767},
    {"Sorvane-VX\\*", "Width", TSettingRange::Quantity, 0, 32767},
    {"Sorvane-VX\\*", "Height", TSettingRange::Quantity, 0, 32767},
};

bool sectionMatches(const TSettingRange& r, const QString& section)
{
    const QString pattern = QString::fromLatin1(r.section);
    if (pattern.endsWith(QLatin1Char('*')))
        return section.startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    return section.compare(pattern, Qt::CaseInsensitive) == 0;
}

bool keyMatches(const TSettingRange& r, const QString& key)
{
    return !*r.key || key.compare(QLatin1String(r.key), Qt::CaseInsensitive) == 0;
}

// The stored number, or false when the text is not one.
bool storedNumber(const TZnIniFile& ini, const TSettingRange& r, const QString& section, const QString& key, double* v)
{
    if (r.real) {
        *v = ini.ReadFloat(section, key, std::nan(""));
        return !std::isnan(*v);
    }
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 n = ini.ReadInt64(section, key, none);
    *v = double(n);
    return n != none;
}

// The value in range, for the setting under `key` in `section`.
double bounded(const TZnIniFile& ini, const TSettingRange& r, const QString& key, double v)
{
    if (std::isinf(v) && r.kind == TSettingRange::Choice)
        return r.fallback;
    if (r.kind == TSettingRange::Choice)
        return (v < r.min || v > r.max || v != std::floor(v)) ? r.fallback : v;
    double max = r.max;
    if (r.per) {
        double divisor = r.perDefault;
        const TSettingRange* per = FindSettingRange(QString::fromLatin1(r.per), key);
        double stored = 0;
        if (per && storedNumber(ini, *per, QString::fromLatin1(r.per), key, &stored))
            divisor = stored; // already in its own range: the table lists it first
        max = std::max(r.min, std::floor(r.max / std::max(1.0, divisor)));
    }
    return std::clamp(v, r.min, max);
}

QString numberText(const TSettingRange& r, double v)
{
    return r.real ? TZnIniFile::FloatText(v) : QString::number(qint64(v));
}

} // namespace

const TSettingRange* FindSettingRange(const QString& section, const QString& key)
{
    for (const TSettingRange& r : rangeTable)
        if (sectionMatches(r, section) && keyMatches(r, key))
            return &r;
    return nullptr;
}

QStringList ApplySettingRanges(TZnIniFile& ini)
{
    QStringList changes;
    // A named section is looked up, and the window bounds ("Sorvane-VX\*") are found in one pass over the
    // sections: a file of a hundred thousand foreign sections costs a pass, not one per range.
    QStringList windowSections;
    QString windowPrefix;
    for (const TSettingRange& r : rangeTable) {
        const QString pattern = QString::fromLatin1(r.section);
        QStringList sections;
        if (!pattern.endsWith(QLatin1Char('*'))) {
            if (ini.SectionExists(pattern))
                sections << pattern;
        } else {
            if (windowPrefix != pattern) {
                windowPrefix = pattern;
                windowSections = ini.ReadSectionsStartingWith(pattern.chopped(1));
            }
            sections = windowSections;
        }
        for (const QString& section : sections) {
            const QStringList keys = *r.key ? QStringList{QString::fromLatin1(r.key)} : ini.ReadSection(section);
            for (const QString& key : keys) {
                double v = 0;
                if (!storedNumber(ini, r, section, key, &v))
                    continue;
                const double in = bounded(ini, r, key, v);
                if (in == v)
                    continue;
                const QString line = QStringLiteral("[%1] %2=%3 -> %4")
                                         .arg(section, key, ini.ReadString(section, key, QString()), numberText(r, in));
                ini.WriteString(section, key, numberText(r, in));
                changes << line;
            }
        }
    }
    for (const QString& line : changes)
        WriteLine(Dict().Translate(QStringLiteral("Setting out of its range: ")) + line);
    return changes;
}

namespace {
QString rangeNumber(double v)
{
    return v == std::floor(v) ? QString::number(qint64(v)) : NumberLocale().toString(v, 'f', 1);
}
} // namespace

bool CheckTypedValue(const QString& field, double value, double min, double max, QString* problem)
{
    if (!std::isnan(value) && value >= min && value <= max)
        return true;
    if (problem) {
        const QString shown = std::isnan(value) ? QStringLiteral("?") : rangeNumber(value);
        *problem = Dict()
                       .Translate(QStringLiteral("%1: the value %2 cannot be used. Allowed: %3 .. %4."))
                       .arg(field, shown, rangeNumber(min), rangeNumber(max));
    }
    return false;
}

bool CheckTypedSetting(const QString& section, const QString& key, const QString& field, double value, QString* problem,
                       double perValue)
{
    const TSettingRange* r = FindSettingRange(section, key);
    if (!r)
        return true;
    double max = r->max;
    if (r->per)
        max = std::max(r->min, std::floor(r->max / std::max(1.0, perValue > 0 ? perValue : r->perDefault)));
    return CheckTypedValue(field, value, r->min, max, problem);
}
