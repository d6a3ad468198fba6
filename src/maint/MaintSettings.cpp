/*
 * Gives the maintenance runs' settings their defaults and moves them between memory and the
 * configuration file. Each Load starts from Defaults, so a missing or unusable key leaves a
 * working value. Backup and archive settings share one section, so their key names must stay
 * distinct.
 */
#include "maint/MaintSettings.h"

#include "db/RecordSchema.h"
#include "platform/AppPaths.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"

#include <algorithm>

namespace {

const QString BackUpSection = QStringLiteral("Cfg.BackUp");
const QString RevisionSection = QStringLiteral("Cfg.DB_Revision");

// For a missing key ReadString returns the fallback's own text, which parses back to the same
// time; text that does not parse gives the fallback directly. A date part in the value is dropped.
QTime readTime(const TZnIniFile& ini, const QString& section, const QString& key, const QTime& fallback)
{
    double t = 0;
    if (TZnIniFile::ParseDateTime(ini.ReadString(section, key, fallback.toString(QStringLiteral("hh:mm:ss"))), &t))
        return FromOleDate(t).time();
    return fallback;
}

QString timeText(const QTime& time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

QString StoredFolder(const QString& stored, const QString& defaultFolder)
{
    // Only '/' counts as a separator: "BkUp" has none and gives the default folder, while
    // "/srv/a/b" is cut after index 6 to "/srv/a/".
    const int cut = stored.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? defaultFolder : stored.left(cut + 1);
}

void TBackupSettings::Defaults()
{
    BkUpDir = RecordSchema::DefaultBackupFolder(AppPaths::AppHome());
    AutoBkUp_On = false;
    tm_AutoBkUp = QTime(0, 10, 0);
}

void TBackupSettings::Load(const TZnIniFile& ini)
{
    Defaults();
    // BkUpDir, just set by Defaults, serves twice here: for a missing key and for a stored text
    // without a folder part.
    BkUpDir = StoredFolder(ini.ReadString(BackUpSection, QStringLiteral("BkUpDir"), BkUpDir), BkUpDir);
    AutoBkUp_On = ini.ReadBool(BackUpSection, QStringLiteral("AutoBkUp_On"), false);
    tm_AutoBkUp = readTime(ini, BackUpSection, QStringLiteral("tm_AutoBkUp"), tm_AutoBkUp);
}

void TBackupSettings::Save(TZnIniFile& ini) const
{
    ini.WriteStrings(BackUpSection,
                     {{QStringLiteral("BkUpDir"), BkUpDir},
                      {QStringLiteral("AutoBkUp_On"), AutoBkUp_On ? QStringLiteral("1") : QStringLiteral("0")},
                      {QStringLiteral("tm_AutoBkUp"), timeText(tm_AutoBkUp)}});
}

void TArchiveSettings::Defaults()
{
    ArcDir = RecordSchema::DefaultArchiveFolder(AppPaths::AppHome());
}

void TArchiveSettings::Load(const TZnIniFile& ini)
{
    Defaults();
    ArcDir = StoredFolder(ini.ReadString(BackUpSection, QStringLiteral("ArcDir"), ArcDir), ArcDir);
}

void TArchiveSettings::Save(TZnIniFile& ini) const
{
    ini.WriteString(BackUpSection, QStringLiteral("ArcDir"), ArcDir);
}

void TRevisionSettings::Defaults()
{
    RevDeep = 30;
    tm_revDB = QTime(3, 0, 0);
}

void TRevisionSettings::Load(const TZnIniFile& ini)
{
    Defaults();
    // A stored 0 or negative depth becomes 1, and 5000 becomes 3650.
    RevDeep = std::clamp(ini.ReadInteger(RevisionSection, QStringLiteral("RevDeep"), 30), 1, 3650);
    tm_revDB = readTime(ini, RevisionSection, QStringLiteral("tm_revDB"), tm_revDB);
}

void TRevisionSettings::Save(TZnIniFile& ini) const
{
    ini.WriteStrings(
        RevisionSection,
        {{QStringLiteral("RevDeep"), QString::number(RevDeep)}, {QStringLiteral("tm_revDB"), timeText(tm_revDB)}});
}
