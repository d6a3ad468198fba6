#pragma once
// The recordings tables: their field definitions, the names of the day tables and the database folders.
// The folders themselves are settings of the application (given to these functions by the caller).

#include <QDate>
#include <QString>

class TPVXDataSource;
class TTableFields;

namespace RecordSchema {

// Chanel (integer), StartTime (date-time), LenTime (time), Comment (40-byte text), StartPos, LenPos
// (integers), TelNo (16-byte text), Smp (20-byte text): record length 104.
void Define(TTableFields& fields);

// Opens the recordings table at path (the ".cds" file) read-only in ds with these fields. EDbError when it
// does not open.
void OpenReadOnly(TPVXDataSource& ds, const QString& path);

constexpr int kCommentSize = 40;
constexpr int kTelNoSize = 16;
constexpr int kSmpSize = 20;

// The day formatted "mm.dd.yy" + ".cds" (12.31.03.cds for 31 December 2003); the time of day is ignored.
QString DayTableName(const QDate& day);
// Backup root + "mm.dd.yy" + "/".
QString BackupDayFolder(const QString& backupRoot, const QDate& day);

// Default folders inside the application home (which ends with a separator), used when the settings are
// empty: the main database "db/", the backup root "BkUp/" and the archive "Arc/".
QString DefaultDatabaseFolder(const QString& appHome);
QString DefaultBackupFolder(const QString& appHome);
QString DefaultArchiveFolder(const QString& appHome);
// The archive's single table.
inline QString ArchiveTableName()
{
    return QStringLiteral("SvArc.cds");
}

} // namespace RecordSchema
