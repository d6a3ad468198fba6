/*
 * Turns the recordings table's stored records into plain numbers for the maintenance runs.
 * ReadTableRows opens a day table by folder and name, passes the open data source to
 * ReadRecordRows and turns a database error into false with its text. Code that already holds an
 * open table can call ReadRecordRows itself and then gets the exception.
 */
#include "maint/RecordRows.h"

#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"

#include <QFileInfo>

std::vector<TRecordRow> ReadRecordRows(TPVXDataSource& ds)
{
    DataLock lock(ds.Mutex());
    const TTableFields& fields = ds.StoredFields();
    // A missing column throws here, before a row is decoded, so NumberIn below is not called
    // through a null field.
    const auto field = [&](const char* name) {
        const TField* f = fields.FieldByName(QLatin1String(name));
        if (!f)
            throw EDataReadError(QStringLiteral("\"%1\" has no field \"%2\"").arg(ds.FullPath(), QLatin1String(name)));
        return f;
    };
    const TField* chanel = field("Chanel");
    const TField* startTime = field("StartTime");
    const TField* lenTime = field("LenTime");
    const TField* startPos = field("StartPos");
    const TField* lenPos = field("LenPos");

    const TMapList& entries = ds.RecordMap().Entries();
    const TPVXDataSource::Images images = ds.RecordImages();
    std::vector<TRecordRow> rows;
    rows.reserve(entries.size());
    for (const TMapEntry& e : entries) {
        const uint8_t* image = images.At(e.RecNo);
        TRecordRow r;
        r.recNo = e.RecNo;
        r.channel = int(chanel->NumberIn(image));
        r.startTime = startTime->NumberIn(image);
        r.lenTime = lenTime->NumberIn(image);
        r.startPos = qint64(startPos->NumberIn(image));
        r.lenPos = qint64(lenPos->NumberIn(image));
        rows.push_back(r);
    }
    // Runs after the last image has been read, so an exception here discards the gathered rows
    // instead of returning them.
    ds.CheckIntact();
    return rows;
}

bool ReadTableRows(const QString& folder, const QString& tableName, std::vector<TRecordRow>& rows, QString* error)
{
    // rows is assigned only after a complete read, so a failed open or read leaves it empty rather
    // than half filled.
    rows.clear();
    if (error)
        error->clear();
    if (!QFileInfo::exists(folder + tableName))
        return false;
    try {
        TPVXDataSource ds;
        RecordSchema::Define(ds.DefFields());
        ds.SetDatabaseName(folder);
        ds.SetTableName(tableName);
        ds.SetReadOnly(true);
        ds.Open();
        rows = ReadRecordRows(ds);
        ds.Close();
        return true;
    } catch (const EDbError& e) {
        if (error)
            *error = e.Message();
        return false;
    }
}
