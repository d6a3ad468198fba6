/*
 * Builds the field list of a recordings table with packed byte offsets, points a data source at
 * one table file using that list, and composes table and folder names by plain string joining.
 */
#include "db/RecordSchema.h"

#include "db/TPVXDataSource.h"
#include "db/TTableFields.h"

#include <QFileInfo>

namespace RecordSchema {

void Define(TTableFields& fields)
{
    fields.Clear();
    fields.Add(QStringLiteral("Chanel"), ftInteger);
    fields.Add(QStringLiteral("StartTime"), ftTimeDate);
    fields.Add(QStringLiteral("LenTime"), ftTime);
    fields.Add(QStringLiteral("Comment"), ftString, kCommentSize);
    fields.Add(QStringLiteral("StartPos"), ftInteger);
    fields.Add(QStringLiteral("LenPos"), ftInteger);
    fields.Add(QStringLiteral("TelNo"), ftString, kTelNoSize);
    fields.Add(QStringLiteral("Smp"), ftString, kSmpSize);
    // Byte 0 of a record image is its status byte, so the first field starts at 1. Later offsets
    // add up the sizes before them, which makes the order of the Add calls part of the record
    // format.
    int offset = 1;
    for (int i = 0; i < fields.Count(); ++i) {
        fields[i]->Offset = offset;
        offset += int(fields[i]->FieldSize);
    }
}

void OpenReadOnly(TPVXDataSource& ds, const QString& path)
{
    const QFileInfo info(path);
    Define(ds.DefFields());
    ds.SetDatabaseName(info.absolutePath() + QLatin1Char('/'));
    ds.SetTableName(info.fileName());
    ds.SetReadOnly(true);
    ds.Open();
}

QString DayTableName(const QDate& day)
{
    return day.toString(QStringLiteral("MM.dd.yy")) + QStringLiteral(".cds");
}

QString BackupDayFolder(const QString& backupRoot, const QDate& day)
{
    // Nothing is put between root and date, so the root must already end with a separator.
    return backupRoot + day.toString(QStringLiteral("MM.dd.yy")) + QLatin1Char('/');
}

QString DefaultDatabaseFolder(const QString& appHome)
{
    return appHome + QStringLiteral("db/");
}
QString DefaultBackupFolder(const QString& appHome)
{
    return appHome + QStringLiteral("BkUp/");
}
QString DefaultArchiveFolder(const QString& appHome)
{
    return appHome + QStringLiteral("Arc/");
}

} // namespace RecordSchema
