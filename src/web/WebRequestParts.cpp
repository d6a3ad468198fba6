/*
 * Turns request text into checked values: a pattern fixes the shape first, then the numbers are
 * tested for meaning. Text that fails gives an empty optional, or for a range the whole resource.
 */
#include "web/WebRequestParts.h"

#include <QRegularExpression>

std::optional<QDate> ParseDayName(const QString& text)
{
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2})\\.([0-9]{2})\\.([0-9]{2})")));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The shape alone admits "02.30.24"; the date check refuses it.
    const QDate d(2000 + m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString DayTableName(const QDate& day)
{
    return day.toString(QStringLiteral("MM.dd.yy")) + QStringLiteral(".cds");
}

std::optional<qint64> ParseRecordNumber(const QString& text)
{
    // Nine digits stay below 2147483647, so callers can narrow the result to int.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

THttpRange ParseRange(const QString& header, qint64 size)
{
    THttpRange r;
    // Eighteen digits at most, so that toLongLong cannot overflow.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("bytes=([0-9]{0,18})-([0-9]{0,18})")));
    const QRegularExpressionMatch m = shape.match(header.trimmed());
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return r;
    if (m.captured(1).isEmpty()) { // the last n bytes
        const qint64 n = m.captured(2).toLongLong();
        if (n == 0 || size == 0)
            return THttpRange{THttpRange::Unsatisfiable, 0, -1};
        // Of 1000 bytes, "bytes=-200" gives 800 to 999; "bytes=-5000" asks for more than there is
        // and starts at 0.
        return THttpRange{THttpRange::Part, std::max<qint64>(0, size - n), size - 1};
    }
    const qint64 first = m.captured(1).toLongLong();
    qint64 last = m.captured(2).isEmpty() ? size - 1 : m.captured(2).toLongLong();
    if (!m.captured(2).isEmpty() && last < first)
        return r; // syntactically invalid: ignored
    // Also refuses any start in an empty resource.
    if (first >= size)
        return THttpRange{THttpRange::Unsatisfiable, 0, -1};
    // Of 1000 bytes, "bytes=900-5000" becomes 900 to 999, a length of 100.
    last = std::min(last, size - 1);
    return THttpRange{THttpRange::Part, first, last};
}
