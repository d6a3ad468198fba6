// Fuzz entry: arbitrary filter texts on a small recordings table, and the same bytes as date and time texts.

#include "db/DateTimeFormat.h"
#include "db/DbErrors.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <QTemporaryDir>
#include <cstdint>

// The first call builds a table of 20 posted records in a temporary directory and leaves it open
// in static objects, so later calls pay only for the filter work. Each call then sets the input as
// the filter text, visits the rows that pass, clears the filter, and hands the same text to the
// date parser and formatter. A failure shows as a crash or an exception that leaves the function,
// since no result is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir tmp;
    static TPVXDataSource* ds = nullptr;
    static TPVXTable* view = nullptr;
    if (!ds) {
        DbHandshake::SetLockFilePath(tmp.path() + QStringLiteral("/lock"));
        ds = new TPVXDataSource;
        ds->SetDatabaseName(tmp.path() + QLatin1Char('/'));
        ds->SetTableName(QStringLiteral("f.cds"));
        RecordSchema::Define(ds->DefFields());
        ds->Open();
        view = new TPVXTable;
        view->SetDataSource(ds);
        view->SetActive(true);
        // The channels run 0 to 4, four records each, and the start times rise from 37987.0 to
        // 37992.7.
        for (int i = 0; i < 20; ++i) {
            view->Append();
            view->SetFieldValue(QStringLiteral("Chanel"), int32_t(i % 5));
            view->SetFieldValue(QStringLiteral("StartTime"), 37987.0 + i * 0.3);
            view->SetFieldValue(QStringLiteral("Comment"), QStringLiteral("c%1").arg(i));
            view->Post();
        }
        view->SetIndexName(QStringLiteral("StartTime"));
        view->SetFiltered(true);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    view->SetFilterText(text);
    for (int i = 0; i < view->OrderCount(); ++i)
        view->MoveTo(i);
    // The view outlives the call, so the filter is cleared to keep one input's text from staying
    // set for the next.
    view->SetFilterText(QString());
    double value = 0;
    for (TFieldTypes type : {ftTimeDate, ftTime, ftDate})
        if (DateTimeFormat::Parse(text, type, value))
            (void)DateTimeFormat::Format(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value);
    if (size < 64)
        (void)DateTimeFormat::Format(text, 37987.5);
    return 0;
}
