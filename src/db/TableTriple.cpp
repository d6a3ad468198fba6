#include "db/TableTriple.h"

#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace TableTriple {

static const char* const kExtensions[] = {".cds", ".dnx", ".PAR"};
// Files derived from a table and rebuilt from it when missing: never copied, deleted with the table.
static const char* const kDerived[] = {".cdc"};

QString BaseName(const QString& tableName)
{
    return QFileInfo(tableName).completeBaseName();
}

// The files of a table in the order they are read: the map before the table, because a writer saves the
// map after the table's header, so a map read first never lists records the table read after it lacks.
static const char* const kReadOrder[] = {".dnx", ".cds", ".PAR"};

// How often the files are read again because a writer changed the table meanwhile, and the pause in between.
constexpr int kCopyAttempts = 200;
constexpr int kCopyPauseMs = 2;

bool Copy(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder, const QString& destTable)
{
    if (!destFolder.isEmpty() && !QDir(destFolder).exists())
        QDir().mkpath(destFolder);
    const QString srcBase = sourceFolder + BaseName(sourceTable);
    const QString dstBase = destFolder + BaseName(destTable);
    const auto stamps = [&srcBase] {
        std::vector<TFileStamp> all;
        for (const char* ext : kReadOrder)
            all.push_back(FileStampOf(srcBase + QLatin1String(ext)));
        return all;
    };
    // A writer at work (the recorder packing rows) may change the table and its map between the two reads:
    // the files are read again until none changed while they were read, so the copy is the table of one
    // moment. They are written only then (the slow part, with its flushes).
    std::vector<std::pair<QString, QByteArray>> read;
    bool ok = true;
    for (int attempt = 1;; ++attempt) {
        const std::vector<TFileStamp> before = stamps();
        read.clear();
        ok = true;
        for (const char* ext : kReadOrder) {
            const QString from = srcBase + QLatin1String(ext);
            if (!QFileInfo::exists(from))
                continue;
            QByteArray bytes;
            if (ReadRegularFile(from, &bytes))
                read.emplace_back(dstBase + QLatin1String(ext), bytes);
            else
                ok = false;
        }
        if (stamps() == before)
            break;
        if (attempt >= kCopyAttempts)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kCopyPauseMs));
    }
    // Written in the order of kExtensions, the table before its map: a copy cut between the two (the recorder
    // killed) then holds a map that lags behind its table, which an opening completes from the table's tail,
    // never a map that lists records the table lacks, which no opening can use.
    for (const char* ext : kExtensions) {
        const QString to = dstBase + QLatin1String(ext);
        for (const auto& [name, bytes] : read)
            if (name == to)
                ok = TReplaceFile::WriteWhole(to, bytes) && ok;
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
