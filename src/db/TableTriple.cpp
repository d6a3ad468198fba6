#include "db/TableTriple.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TableTriple {

static const char* const kExtensions[] = {".cds", ".dnx", ".PAR"};
// Files derived from a table and rebuilt from it when missing: never copied, deleted with the table.
static const char* const kDerived[] = {".cdc"};

QString BaseName(const QString& tableName)
{
    return QFileInfo(tableName).completeBaseName();
}

static bool copyWhole(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(to);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    return out.commit();
}

bool Copy(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder, const QString& destTable)
{
    if (!destFolder.isEmpty() && !QDir(destFolder).exists())
        QDir().mkpath(destFolder);
    const QString srcBase = sourceFolder + BaseName(sourceTable);
    const QString dstBase = destFolder + BaseName(destTable);
    bool ok = true;
    for (const char* ext : kExtensions) {
        const QString from = srcBase + QLatin1String(ext);
        if (!QFileInfo::exists(from))
            continue;
        ok = copyWhole(from, dstBase + QLatin1String(ext)) && ok;
    }
    return ok;
}

void Delete(const QString& folder, const QString& tableName)
{
    const QString base = folder + BaseName(tableName);
    for (const char* ext : kExtensions)
        QFile::remove(base + QLatin1String(ext));
    for (const char* ext : kDerived)
        QFile::remove(base + QLatin1String(ext));
}

qint64 Size(const QString& folder, const QString& tableName)
{
    if (!QFileInfo::exists(folder + tableName))
        return 0;
    const QString base = folder + BaseName(tableName);
    qint64 sum = 0;
    for (const char* ext : kExtensions) {
        const QFileInfo info(base + QLatin1String(ext));
        if (info.exists())
            sum += info.size();
    }
    return sum;
}

} // namespace TableTriple
