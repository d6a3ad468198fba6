/*
 * Builds the list of items to play, either from a folder's files or from packed recordings.
 */
#include "player/TSer.h"

#include <QDir>

void TSer::Build(const QString& folder, const QStringList& masks)
{
    Clear();
    folder_ = folder;
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
    const QDir dir(folder_);
    QStringList seen;
    for (const QString& mask : masks) {
        const QStringList names = dir.entryList({mask}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            // A file that fits two masks is listed once, at the place of the first.
            if (seen.contains(name))
                continue;
            seen.append(name);
            items_.append(TSerItem{.file = folder_ + name, .record = {}});
        }
    }
}

void TSer::Build(const QList<TPackedRecord>& records)
{
    // This also empties the folder, so Folder() is empty for a series of packed recordings.
    Clear();
    for (const TPackedRecord& r : records)
        items_.append(TSerItem{.file = {}, .record = r});
}

void TSer::Clear()
{
    folder_.clear();
    items_.clear();
}
