#include "capture/THandOver.h"

#include "platform/AppPaths.h"
#include "shell/kernel/TCFile.h"

#include <QDir>
#include <QFileInfo>

QString THandOver::ChannelFolder(int channel)
{
    const QString ring = channel >= 1 && channel <= MaxChannels ? Cfg.smpCBPath[size_t(channel)] : QString();
    if (ring.isEmpty())
        return AppPaths::AppHome() + QStringLiteral("buf/");
    QString folder = QFileInfo(ring).path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

static QString ChannelFileName(const QString& folder, int channel, const char* extension)
{
    QString f = folder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char(':')))
        f += QLatin1Char('/');
    return f + QStringLiteral("VAS%1").arg(channel, 2, 10, QLatin1Char('0')) + QLatin1String(extension);
}

QString THandOver::BufferFileName(const QString& folder, int channel)
{
    return ChannelFileName(folder, channel, ".BUF");
}

QString THandOver::ListFileName(const QString& folder, int channel)
{
    return ChannelFileName(folder, channel, ".PAR");
}

void THandOver::BuildBufferPaths()
{
    for (int c = 1; c <= MaxChannels; ++c) {
        const QString folder = ChannelFolder(c);
        QDir().mkpath(folder);
        BufPath[size_t(c)] = BufferFileName(folder, c);
        ParPath[size_t(c)] = ListFileName(folder, c);
    }
    DeleteBuffers();
}

void THandOver::DeleteBuffers()
{
    for (int c = 1; c <= MaxChannels; ++c) {
        if (!BufPath[size_t(c)].isEmpty() && !(BufferInUse && BufferInUse(c)))
            TCFile::RemoveFile(BufPath[size_t(c)]);
        if (!ParPath[size_t(c)].isEmpty())
            TCFile::RemoveFile(ParPath[size_t(c)]);
        Recorded[size_t(c)] = 0;
        Packed[size_t(c)] = 0;
    }
}
