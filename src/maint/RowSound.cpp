/*
 * Works out the file, record count and byte offset for unpacking a row's sound, and presents a
 * backup day's files as rings. Only file sizes are looked at, so a missing file yields 0 records.
 */
#include "maint/RowSound.h"

#include "maint/TRingState.h"

#include <QFileInfo>

namespace {

TRowSound soundOf(const QString& file, qint64 pos)
{
    return {file, QFileInfo(file).size() / 1024, pos};
}

} // namespace

TRowSound BackupRowSound(const QString& dayFolder, int channel, qint64 startPos)
{
    // StartPos counts records while pos counts bytes: StartPos 3 becomes 3072.
    return soundOf(dayFolder + QString::number(channel) + QStringLiteral(".pkc"), startPos * 1024);
}

TRingState BackupDayRings(const QString& dayFolder)
{
    TRingState rings;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const TRowSound sound = BackupRowSound(dayFolder, ch, 0);
        rings.Of(ch).ring = sound.file;
        rings.Of(ch).capacity = sound.ringRecords;
        rings.Of(ch).packPos = 0;
    }
    return rings;
}

TRowSound ArchiveRowSound(const QString& archiveFolder, const QString& smp)
{
    if (smp.isEmpty() || smp.contains(QLatin1Char('/')) || smp == QLatin1String(".."))
        return {};
    return soundOf(archiveFolder + smp, 0);
}

