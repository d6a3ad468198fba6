/*
 * Builds the list of things to play, either by searching a folder once per mask or by wrapping
 * packed recordings. Both ways clear the old series first, so items of two builds never mix.
 */
#include "player/TSer.h"

#include <QDir>

void TSer::Build(const QString& folder, const QStringList& masks)
{
    Clear();
    m_folder = folder;
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    const QDir dir(m_folder);
    QStringList seen;
    for (const QString& mask : masks) {
        const QStringList names = dir.entryList({mask}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            // A name that fits two masks is kept once, at its place under the first of them.
            if (seen.contains(name))
                continue;
            seen.append(name);
            m_items.append(TSerItem{.file = m_folder + name, .record = {}});
        }
    }
}

void TSer::Build(const QList<TPackedRecord>& records)
{
    Clear();
    for (const TPackedRecord& r : records)
        m_items.append(TSerItem{.file = {}, .record = r});
}

void TSer::Clear()
{
    m_folder.clear();
    m_items.clear();
}
