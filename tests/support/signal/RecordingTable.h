#pragma once
// A recordings day table written from a list of rows, for the tests and the benchmarks that need a database to
// work on (header only: it uses the record database of whoever includes it).

#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <QDate>
#include <QDir>
#include <QString>

#include <vector>

struct TRecordingRow {
    int channel = 1;
    double startTime = 0; // OLE date
    double lenTime = 0; // days
    qint64 startPos = 0; // ring records
    qint64 lenPos = 0;
    QString comment = {};
    QString telNo = {};
};

// Writes folder + table with the rows in this order (the folder is made when missing).
inline void WriteRecordingTable(const QString& folder, const QString& table, const std::vector<TRecordingRow>& rows)
{
    QDir().mkpath(folder);
    TPVXDataSource ds;
    RecordSchema::Define(ds.DefFields());
    ds.SetDatabaseName(folder);
    ds.SetTableName(table);
    ds.Open();
    TPVXTable t;
    t.SetDataSource(&ds);
    t.SetActive(true);
    for (const TRecordingRow& r : rows) {
        t.Append();
        t.SetFieldValue(QStringLiteral("Chanel"), int32_t(r.channel));
        t.SetFieldValue(QStringLiteral("StartTime"), r.startTime);
        t.SetFieldValue(QStringLiteral("LenTime"), r.lenTime);
        t.SetFieldValue(QStringLiteral("StartPos"), int32_t(r.startPos));
        t.SetFieldValue(QStringLiteral("LenPos"), int32_t(r.lenPos));
        if (!r.comment.isEmpty())
            t.SetFieldValue(QStringLiteral("Comment"), r.comment);
        if (!r.telNo.isEmpty())
            t.SetFieldValue(QStringLiteral("TelNo"), r.telNo);
        t.Post();
    }
    t.SetActive(false);
    ds.Close();
}

// The OLE date of a day at a time of day.
inline double OleDateAt(const QDate& day, int h, int m, int s = 0)
{
    return double(QDate(1899, 12, 30).daysTo(day)) + (h * 3600 + m * 60 + s) / 86400.0;
}
