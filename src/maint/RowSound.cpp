#include "maint/RowSound.h"

#include <QFileInfo>

namespace {

TRowSound soundOf(const QString& file, qint64 pos)
{
    return {file, QFileInfo(file).size() / 1024, pos};
}

} // namespace

TRowSound BackupRowSound(const QString& dayFolder, int channel, qint64 startPos)
{
    return soundOf(dayFolder + QString::number(channel) + QStringLiteral(".pkc"), startPos * 1024);
}

TRowSound ArchiveRowSound(const QString& archiveFolder, const QString& smp)
{
    return soundOf(archiveFolder + smp, 0);
}
