/*
 * Lists, reads, filters and edits the calls kept in one table file per day. Each function builds
 * its own data source with tableOf, opens it and lets it go on return, so nothing but the constant
 * list of sort names is shared between calls. ListCalls and LoadCall pass their work to readTable,
 * which checks that the file exists, holds the table's lock and turns a database exception into a
 * status. SetComment follows its own sequence, because it needs the table open for writing.
 */
#include "web/WebCalls.h"

#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "kernel/OleDate.h"
#include "web/WebRequestParts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QStringList kSortFields = {QStringLiteral("StartTime"), QStringLiteral("LenTime"), QStringLiteral("Chanel"),
                                 QStringLiteral("TelNo"), QStringLiteral("Comment")};

// The source comes back configured but not open; the caller calls Open, which may throw EDbError.
std::unique_ptr<TPVXDataSource> tableOf(const QString& dbDir, const QDate& day, bool readOnly)
{
    auto ds = std::make_unique<TPVXDataSource>();
    ds->SetDatabaseName(dbDir);
    ds->SetTableName(DayTableName(day));
    ds->SetReadOnly(readOnly);
    return ds;
}

// The name is joined to the folder as it stands, so dbDir must end with a separator: "db/" gives
// "db/03.05.24.cds".
bool tableExists(const QString& dbDir, const QDate& day)
{
    return QFileInfo(dbDir + DayTableName(day)).isFile();
}

// Reads whatever record the source holds now, so LoadRecord(recNo) must come first; recNo itself
// is only copied into the result.
TWebCall readCall(const TPVXDataSource& ds, qint64 recNo)
{
    TWebCall c;
    c.recNo = recNo;
    c.row = ReadExportRow(ds.StoredFields());
    // A table without this field leaves the length at 0.
    if (const TField* f = ds.StoredFields().FieldByName(QStringLiteral("LenTime")))
        f->Value().ToDouble(c.length);
    return c;
}

// The fraction of the day in seconds: 45000.5 gives 43200, which is noon. A start within half a
// second of midnight would round to 86400, so the clamp keeps it at 86399, inside its own day.
int secondOfDay(double oleDate)
{
    const double frac = oleDate - std::floor(oleDate);
    return std::clamp(int(std::lround(frac * 86400.0)), 0, 86399);
}

// A strict "less than", false both ways for equal rows, as the sort requires. A name not matched
// here falls through to the start time.
bool before(const TWebCall& a, const TWebCall& b, const QString& field)
{
    if (field == QLatin1String("LenTime"))
        return a.length < b.length;
    if (field == QLatin1String("Chanel"))
        return a.row.channel < b.row.channel;
    if (field == QLatin1String("TelNo"))
        return a.row.telNo < b.row.telNo;
    if (field == QLatin1String("Comment"))
        return a.row.comment.localeAwareCompare(b.row.comment) < 0;
    return a.row.startTime < b.row.startTime;
}

// Opens the day's table for reading and runs read under its lock: NoTable when there is none, Damaged (with
// the reason) when it does not open or a row does not read.
TCallStatus readTable(const QString& dbDir, const QDate& day, QString* error,
                      const std::function<TCallStatus(TPVXDataSource&)>& read)
{
    if (!tableExists(dbDir, day))
        return TCallStatus::NoTable;
    try {
        auto ds = tableOf(dbDir, day, true);
        ds->Open();
        // Declared after ds, so the lock is released before the source it belongs to is destroyed.
        // An EDbError thrown inside read is caught below as well.
        DataLock lock(ds->Mutex());
        return read(*ds);
    } catch (const EDbError& e) {
        *error = e.Message();
        return TCallStatus::Damaged;
    }
}

} // namespace

namespace WebCalls {

bool IsSortField(const QString& name)
{
    return kSortFields.contains(name);
}

QList<TWebDay> ListDays(const QString& dbDir)
{
    QList<TWebDay> days;
    const QStringList names = QDir(dbDir).entryList({QStringLiteral("??.??.??.cds")}, QDir::Files);
    for (const QString& file : names) {
        // The pattern's question marks match more than digits, so the name is checked as a real
        // date: "13.45.24.cds" fits the pattern and is dropped here.
        const std::optional<QDate> day = ParseDayName(file.left(8));
        if (!day || file.size() != 12)
            continue;
        // The count starts at -1 and stays so if opening throws; the day is still listed, with the
        // reason.
        TWebDay d{*day, file.left(8), -1, {}};
        try {
            auto ds = tableOf(dbDir, *day, true);
            ds->Open();
            d.calls = ds->RecordMap().Count();
        } catch (const EDbError& e) {
            d.error = e.Message();
        }
        days.append(d);
    }
    std::sort(days.begin(), days.end(), [](const TWebDay& a, const TWebDay& b) { return a.day > b.day; });
    return days;
}

TCallStatus ListCalls(const QString& dbDir, const QDate& day, const TDayCallQuery& query,
                      const std::function<bool(int)>& mayHear, QList<TWebCall>* calls, QString* error)
{
    calls->clear();
    const TCallStatus s = readTable(dbDir, day, error, [&](TPVXDataSource& ds) {
        for (const TMapEntry& e : ds.RecordMap().Entries()) {
            // Each load replaces the source's current record, so readCall must take the row out
            // before the next turn.
            ds.LoadRecord(e.RecNo);
            TWebCall c = readCall(ds, e.RecNo);
            const int second = secondOfDay(c.row.startTime);
            // The window is half open: 28800 to 32400 keeps 08:00:00 up to 08:59:59. The defaults
            // pass every second, as the largest is 86399. mayHear comes last and is asked only
            // about rows that passed the filters.
            if ((query.channel != 0 && c.row.channel != query.channel) || second < query.fromSecond
                || second >= query.toSecond || !mayHear(c.row.channel))
                continue;
            calls->append(c);
        }
        return TCallStatus::Ok;
    });
    if (s != TCallStatus::Ok) {
        // A row that fails halfway leaves the earlier ones in the list; the caller gets none
        // rather than a part.
        calls->clear();
        return s;
    }
    // Descending order swaps the arguments. Negating the result would make equal rows "less" than
    // each other and break the sort. Equal rows keep their table order in both directions.
    std::stable_sort(calls->begin(), calls->end(), [&](const TWebCall& a, const TWebCall& b) {
        return query.desc ? before(b, a, query.sort) : before(a, b, query.sort);
    });
    return TCallStatus::Ok;
}

TCallStatus LoadCall(const QString& dbDir, const QDate& day, qint64 recNo, TWebCall* call, QString* error)
{
    return readTable(dbDir, day, error, [&](TPVXDataSource& ds) {
        // The bound is tested first, so IsDeleted is asked only about numbers below the record
        // count.
        if (recNo >= qint64(ds.RecordCount()) || ds.IsDeleted(recNo))
            return TCallStatus::NoRecord;
        ds.LoadRecord(recNo);
        *call = readCall(ds, recNo);
        return TCallStatus::Ok;
    });
}

TCallStatus SetComment(const QString& dbDir, const QDate& day, qint64 recNo, const QString& comment, QString* error)
{
    // Never made by a write: an opening for writing would create a missing table.
    if (!tableExists(dbDir, day))
        return TCallStatus::NoTable;
    try {
        auto ds = tableOf(dbDir, day, false);
        ds->Open();
        // An opening for writing can still come back read-only without throwing; this is reported
        // as Busy.
        if (ds->ReadOnly()) {
            *error = QStringLiteral("the table is held for writing by the recorder; try again in a moment");
            return TCallStatus::Busy;
        }
        TField* f = ds->StoredFields().FieldByName(QStringLiteral("Comment"));
        const TVariant value(comment);
        QString why;
        if (!f || !f->Converts(value, &why)) {
            *error = f ? QStringLiteral("the comment %1").arg(why) : QStringLiteral("the table has no Comment field");
            return TCallStatus::BadValue;
        }
        // The bound must precede the cast: 4294967296 would otherwise be cut to 0 and find the
        // wrong record.
        if (recNo >= qint64(ds->RecordCount()) || ds->RecordMap().FindRecNo(uint32_t(recNo)) < 0)
            return TCallStatus::NoRecord;
        TTableFields& fields = ds->StoredFields();
        fields.AutoWrite = false;
        // The stored record is loaded before the one field is set, so the buffer written back
        // still carries the other fields.
        ds->LoadRecord(recNo);
        f->SetValue(value);
        ds->WriteRecord(recNo, fields.Buffer);
        // Closed inside the try, so that an error thrown on closing is reported instead of Ok.
        ds->Close();
    } catch (const EDbError& e) {
        *error = e.Message();
        return TCallStatus::WriteFailed;
    }
    return TCallStatus::Ok;
}

} // namespace WebCalls
