/*
 * Builds and completes export file names and maps format words to TExportFormat.
 */
#include "pack/ExportNames.h"

namespace ExportNames {

QString DefaultName(const QDateTime& start, int channel, TExportFormat format)
{
    QString name = QStringLiteral("Sorvane - ") + start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
        + QStringLiteral("s - Ch=") + QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0'));
    // Mp3Wav passes both tests and so ends in ".mp3.WAV"; the other two formats get one extension
    // each.
    if (format != TExportFormat::Wav)
        name += QStringLiteral(".mp3");
    if (format != TExportFormat::Mp3)
        name += QStringLiteral(".WAV");
    // The colons in turn become 'h', 'm' and 's' (a file name may not carry them).
    const char marks[] = {'h', 'm', 's'};
    // The first colon left becomes the next mark: 09:05:07 turns into 09h05:07, then 09h05m07. The
    // third mark finds no colon and ends the loop, as the closing 's' is already in the text.
    for (char mark : marks) {
        const qsizetype at = name.indexOf(QLatin1Char(':'));
        if (at < 0)
            break;
        name[at] = QLatin1Char(mark);
    }
    return name;
}

QString WithExtension(const QString& path, TExportFormat format)
{
    const QString ext = format == TExportFormat::Mp3 ? QStringLiteral(".mp3") : QStringLiteral(".WAV");
    return path.endsWith(ext, Qt::CaseInsensitive) ? path : path + ext;
}

bool ParseFormat(const QString& text, TExportFormat* format)
{
    static const struct {
        const char* name;
        TExportFormat format;
    } names[] = {{"wav", TExportFormat::Wav}, {"mp3wav", TExportFormat::Mp3Wav}, {"mp3", TExportFormat::Mp3}};
    // The match is case-sensitive, and *format stays untouched when nothing matches.
    for (const auto& n : names)
        if (text == QLatin1String(n.name)) {
            *format = n.format;
            return true;
        }
    return false;
}

} // namespace ExportNames
