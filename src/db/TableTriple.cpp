#include "db/TableTriple.h"

#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace TableTriple {

static const char* const kExtensions[] = {".cds", ".dnx", ".PAR"};
// Files derived from a table and rebuilt from it when missing: never copied, deleted with the table.
static const char* const kDerived[] = {".cdc"};

QString BaseName(const QString& tableName)
{
    return QFileInfo(tableName).completeBaseName();
}

// A copy is made under a temporary name and appears whole or not at all; the source is read only when it is a
// regular file (a FIFO would hold the copy for good).
static bool copyWhole(const QString& from, const QString& to)
{
    const int in = OpenRegularFile(from, O_RDONLY);
    if (in < 0)
        return false;
    TReplaceFile out(to);
    bool ok = out.Open();
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.Write(buffer, n);
    }
    ::close(in);
    return ok && out.Commit();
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
