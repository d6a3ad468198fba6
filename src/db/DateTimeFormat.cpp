#include "db/DateTimeFormat.h"

#include "kernel/OleDate.h"

#include <QLocale>
#include <cmath>

namespace DateTimeFormat {

// Converts a Qt date-time format of the locale into the codes of this module.
static QString fromQtFormat(const QString& qt)
{
    QString out;
    bool lastWasHour = false;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt.at(i);
        qsizetype run = 1;
        while (i + run < qt.size() && qt.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = qt.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? qt.size() : end + 1;
            out += QLatin1Char('"') + qt.mid(i + 1, stop - i - 2) + QLatin1Char('"');
            i = stop;
            continue;
        }
        const QString piece(run, c);
        if (c == QLatin1Char('M')) {
            out += QString(run, QLatin1Char('m'));
            lastWasHour = false;
        } else if (c == QLatin1Char('m')) {
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('n'));
        } else if (c == QLatin1Char('H') || c == QLatin1Char('h')) {
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('h'));
            lastWasHour = true;
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            out += QStringLiteral("am/pm");
            if (i + 1 < qt.size() && (qt.at(i + 1) == QLatin1Char('P') || qt.at(i + 1) == QLatin1Char('p')))
                ++run;
        } else if (c == QLatin1Char('t')) {
            // time zone names are not shown
        } else if (c == QLatin1Char('z')) {
            out += QStringLiteral("zzz");
        } else {
            out += piece;
        }
        Q_UNUSED(lastWasHour);
        i += run;
    }
    return out.trimmed();
}

QString RegionalShortDate()
{
    // Asked for every new field: the conversion runs once per locale.
    thread_local QString localeName;
    thread_local QString format;
    const QLocale locale;
    if (format.isNull() || localeName != locale.name()) {
        format = fromQtFormat(locale.dateFormat(QLocale::ShortFormat));
        localeName = locale.name();
    }
    return format;
}
QString RegionalShortTime() { return fromQtFormat(QLocale().timeFormat(QLocale::ShortFormat)); }
QString RegionalLongTime() { return fromQtFormat(QLocale().timeFormat(QLocale::LongFormat)); }

static QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

static QString formatWith(const QString& format, const QDate& date, const QTime& time, int depth)
{
    QString out;
    const QLocale locale;
    bool afterHour = false;
    bool twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                      || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                i += 5;
                continue;
            }
            if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
                i += 3;
                continue;
            }
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lc)
            ++run;
        if (lc == QLatin1Char('d')) {
            if (run == 1) out += QString::number(date.day());
            else if (run == 2) out += two(date.day());
            else if (run == 3) out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (run == 1) out += QString::number(date.month());
            else if (run == 2) out += two(date.month());
            else if (run == 3) out += locale.monthName(date.month(), QLocale::ShortFormat);
            else out += locale.monthName(date.month(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += run <= 2 ? two(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : two(h);
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : two(time.second());
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
            afterHour = false;
        } else if (lc == QLatin1Char('t')) {
            if (depth == 0)
                out += formatWith(run >= 2 ? RegionalLongTime() : RegionalShortTime(), date, time, 1);
            afterHour = false;
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString Format(const QString& format, double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 2958465.0) // beyond 31 December 9999
        return QString();
    const QDateTime dt = FromOleDate(value);
    if (!dt.isValid())
        return QString();
    return formatWith(format, dt.date(), dt.time(), 0);
}

static bool parseTimeOfDay(const QString& text, QTime& out)
{
    for (const char* f : {"h:mm:ss.zzz", "h:mm:ss", "h:mm", "h:mm:ss AP", "h:mm AP"}) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid()) {
            out = t;
            return true;
        }
    }
    const QLocale locale;
    for (auto f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime t = locale.toTime(text, f);
        if (t.isValid()) {
            out = t;
            return true;
        }
    }
    return false;
}

static bool parseDate(const QString& text, QDate& out)
{
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        d = QLocale().toDate(text, QLocale::ShortFormat);
    if (!d.isValid())
        d = QLocale().toDate(text, QLocale::LongFormat);
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

bool Parse(const QString& input, TFieldTypes type, double& out)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number)) {
        out = number;
        return true;
    }
    if (type == ftTime) {
        QTime t;
        if (!parseTimeOfDay(text, t))
            return false;
        out = t.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    if (type == ftDate) {
        QDate d;
        if (!parseDate(text, d))
            return false;
        out = ToOleDate(d);
        return true;
    }
    // A date with an optional time, separated by a space or 'T'.
    QString datePart = text;
    QString timePart;
    qsizetype cut = text.indexOf(QLatin1Char('T'));
    if (cut < 0)
        cut = text.indexOf(QLatin1Char(' '));
    if (cut > 0) {
        datePart = text.left(cut).trimmed();
        timePart = text.mid(cut + 1).trimmed();
    }
    QDate d;
    if (!parseDate(datePart, d))
        return false;
    QTime t(0, 0);
    if (!timePart.isEmpty() && !parseTimeOfDay(timePart, t))
        return false;
    out = ToOleDate(d, t);
    return true;
}

} // namespace DateTimeFormat
