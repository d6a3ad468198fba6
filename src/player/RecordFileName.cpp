/*
 * Takes a record's start and channel from fixed places in its file name.
 */
#include "player/RecordFileName.h"

#include <QFileInfo>

bool ParseRecordFileName(const QString& fileName, TRecordName* out)
{
    // Only the part after the last dot is cut, so the dots of the date stay.
    const QString name = QFileInfo(fileName).completeBaseName();
    const qsizetype first = name.indexOf(QLatin1Char(' '));
    const qsizetype second = first < 0 ? -1 : name.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0)
        return false;
    const QString rest = name.mid(second + 1);
    if (rest.size() < 28)
        return false;
    // "31.12.2003 23h59m59s" gives "31.12.2003 23:59:59" once characters 13 and 16 are colons.
    QString stamp = rest.left(19);
    stamp[13] = QLatin1Char(':');
    stamp[16] = QLatin1Char(':');
    const QDateTime start = QDateTime::fromString(stamp, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    bool ok = false;
    const int channel = rest.mid(26, 2).toInt(&ok);
    if (!start.isValid() || !ok || channel < 0)
        return false;
    if (out)
        *out = {start, channel};
    return true;
}
