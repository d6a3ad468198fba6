// Fuzz entry: arbitrary ".cds" and ".dnx" bytes are opened and used as a table. The input is the table
// bytes, then (after a 4-byte little-endian length of the table part at the start) the map bytes; an input
// shorter than 4 bytes is a table without a map.

#include "db/DbErrors.h"
#include "db/DbHandshake.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>

static void writeFile(const QString& path, const char* data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, qint64(size));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    DbHandshake::SetLockFilePath(dir + QStringLiteral("lock"));
    QFile::remove(dir + QStringLiteral("f.dnx"));
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size >= 4) {
        uint32_t cut = 0;
        std::memcpy(&cut, data, 4);
        const size_t tableSize = std::min<size_t>(cut, size - 4);
        writeFile(dir + QStringLiteral("f.cds"), bytes + 4, tableSize);
        if (4 + tableSize < size)
            writeFile(dir + QStringLiteral("f.dnx"), bytes + 4 + tableSize, size - 4 - tableSize);
    } else {
        writeFile(dir + QStringLiteral("f.cds"), bytes, size);
    }

    TPVXDataSource ds;
    ds.SetDatabaseName(dir);
    ds.SetTableName(QStringLiteral("f.cds"));
    try {
        ds.Open();
    } catch (const EDbError&) {
        return 0;
    }
    try {
        TPVXTable view;
        view.SetDataSource(&ds);
        view.SetActive(true);
        for (int i = 0; i < view.FieldCount() && i < 16; ++i) {
            view.SetIndexName(view.Fields()[i]->FieldName);
            view.SetSortDirection(i % 2 ? sdDescending : sdAscending);
            for (int row = 0; row < view.OrderCount() && row < 64; ++row) {
                view.MoveTo(row);
                for (int f = 0; f < view.FieldCount() && f < 16; ++f) {
                    try {
                        (void)view.Fields()[f]->DisplayText();
                    } catch (const EConvertTypeError&) {
                    }
                }
            }
        }
        view.Append();
        view.Post();
        if (view.OrderCount() > 0)
            view.Delete(0);
        ds.DeleteRecords({0, 1, 2});
        ds.Flush();
        view.SetDataSource(nullptr);
        ds.Close();
    } catch (const EDbError&) {
    }
    return 0;
}
