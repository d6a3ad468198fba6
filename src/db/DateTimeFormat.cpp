#include "db/DateTimeFormat.h"

#include "kernel/OleDate.h"

#include <QLocale>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
            // Qt tells months from minutes by case, but this module's codes ignore case. Months
            // therefore become "m" and minutes "n", so "HH:mm" turns into "hh:nn" and needs no
            // hour before it to be understood.
            out += QString(run, QLatin1Char('m'));
            lastWasHour = false;
        } else if (c == QLatin1Char('m')) {
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('n'));
        } else if (c == QLatin1Char('H') || c == QLatin1Char('h')) {
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('h'));
            lastWasHour = true;
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            out += QStringLiteral("am/pm");
            // Qt writes the marker as "AP", "ap" or a lone "a". The P is consumed here, or it
            // would be copied into the result as a literal.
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
    // Dropping the zone code can leave its separator behind: "h:mm:ss AP t" gives "h:nn:ss am/pm "
    // before the trim.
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
QString RegionalShortTime()
{
    return fromQtFormat(QLocale().timeFormat(QLocale::ShortFormat));
}
QString RegionalLongTime()
{
    return fromQtFormat(QLocale().timeFormat(QLocale::LongFormat));
}

// A format taken apart once into its pieces (a grid or a listing formats every row with the same few formats).
namespace {

enum class Piece {
    Text,
    Day,
    Day2,
    DayShortName,
    DayLongName,
    Month,
    Month2,
    MonthShortName,
    MonthLongName,
    Year2,
    Year4,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    Milli,
    Milli3,
    AmPm,
    AP,
    ShortTime,
    LongTime
};

struct Compiled {
    std::vector<std::pair<Piece, QString>> pieces; // the text of Piece::Text
    bool twelveHour = false;
};

Compiled compile(const QString& format)
{
    Compiled c;
    c.twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    const auto add = [&c](Piece p, const QString& text = QString()) {
        if (p == Piece::Text && !c.pieces.empty() && c.pieces.back().first == Piece::Text)
            c.pieces.back().second += text;
        else
            c.pieces.emplace_back(p, text);
    };
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar ch = format.at(i);
        const QChar lc = ch.toLower();
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            add(Piece::Text, format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                add(Piece::AmPm);
                i += 5;
                continue;
            }
            if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                add(Piece::AP);
                i += 3;
                continue;
            }
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lc)
            ++run;
        if (lc == QLatin1Char('d')) {
            add(run == 1 ? Piece::Day : run == 2 ? Piece::Day2 : run == 3 ? Piece::DayShortName : Piece::DayLongName);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            if (afterHour && run <= 2)
                add(run == 1 ? Piece::Minute : Piece::Minute2);
            else
                add(run == 1       ? Piece::Month
                        : run == 2 ? Piece::Month2
                        : run == 3 ? Piece::MonthShortName
                                   : Piece::MonthLongName);
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            add(run <= 2 ? Piece::Year2 : Piece::Year4);
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            add(run == 1 ? Piece::Hour : Piece::Hour2);
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            add(run == 1 ? Piece::Minute : Piece::Minute2);
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            add(run == 1 ? Piece::Second : Piece::Second2);
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            add(run >= 3 ? Piece::Milli3 : Piece::Milli);
            afterHour = false;
        } else if (lc == QLatin1Char('t')) {
            add(run >= 2 ? Piece::LongTime : Piece::ShortTime);
            afterHour = false;
        } else {
            add(Piece::Text, QString(run, ch));
        }
        i += run;
    }
    return c;
}

// The compiled form of a format, from a small cache of this thread (shared: a caller keeps it while a nested
// format is compiled).
std::shared_ptr<const Compiled> compiled(const QString& format)
{
    thread_local std::vector<std::pair<QString, std::shared_ptr<const Compiled>>> cache;
    for (const auto& [text, c] : cache)
        if (text == format)
            return c;
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    cache.emplace_back(format, std::make_shared<const Compiled>(compile(format)));
    return cache.back().second;
}

void appendNumber(QString& out, int v, int width)
{
    if (v < 0 || v >= 10000) {
        out += QString::number(v).rightJustified(width, QLatin1Char('0'));
        return;
    }
    char16_t digits[4];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QChar(digits[--n]);
}

} // namespace

static QString formatWith(const QString& format, const QDate& date, const QTime& time, int depth)
{
    const std::shared_ptr<const Compiled> shared = compiled(format);
    const Compiled& c = *shared;
    QString out;
    out.reserve(format.size() + 8);
    std::optional<QLocale> names; // made only for a format that shows a day's or a month's name
    const auto locale = [&names]() -> const QLocale& {
        if (!names)
            names.emplace();
        return *names;
    };
    for (const auto& [piece, text] : c.pieces) {
        switch (piece) {
        case Piece::Text: out += text; break;
        case Piece::Day: appendNumber(out, date.day(), 1); break;
        case Piece::Day2: appendNumber(out, date.day(), 2); break;
        case Piece::DayShortName: out += locale().dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
        case Piece::DayLongName: out += locale().dayName(date.dayOfWeek(), QLocale::LongFormat); break;
        case Piece::Month: appendNumber(out, date.month(), 1); break;
        case Piece::Month2: appendNumber(out, date.month(), 2); break;
        case Piece::MonthShortName: out += locale().monthName(date.month(), QLocale::ShortFormat); break;
        case Piece::MonthLongName: out += locale().monthName(date.month(), QLocale::LongFormat); break;
        case Piece::Year2: appendNumber(out, date.year() % 100, 2); break;
        case Piece::Year4: appendNumber(out, date.year(), 4); break;
        case Piece::Hour:
        case Piece::Hour2: {
            int h = time.hour();
            if (c.twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendNumber(out, h, piece == Piece::Hour ? 1 : 2);
            break;
        }
        case Piece::Minute: appendNumber(out, time.minute(), 1); break;
        case Piece::Minute2: appendNumber(out, time.minute(), 2); break;
        case Piece::Second: appendNumber(out, time.second(), 1); break;
        case Piece::Second2: appendNumber(out, time.second(), 2); break;
        case Piece::Milli: appendNumber(out, time.msec(), 1); break;
        case Piece::Milli3: appendNumber(out, time.msec(), 3); break;
        case Piece::AmPm: out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case Piece::AP: out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p"); break;
        case Piece::ShortTime:
        case Piece::LongTime:
            if (depth == 0)
                out += formatWith(piece == Piece::LongTime ? RegionalLongTime() : RegionalShortTime(), date, time, 1);
            break;
        }
    }
    return out;
}

QString Format(const QString& format, double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 2958465.0) // beyond 31 December 9999
        return QString();
    // The text shows the wall date and time the value holds: no time zone is asked.
    QDate date;
    QTime time;
    if (!OleDateParts(value, &date, &time) || !date.isValid())
        return QString();
    return formatWith(format, date, time, 0);
}

static bool parseTimeOfDay(const QString& text, QTime& out)
{
    // The fixed notations come before the locale's, so "12:30" reads the same everywhere. A text
    // must match a format completely: "1:30 PM" fails the first three and is taken by "h:mm AP".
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
    // ISO comes first, so "2004-01-02" is 2 January whatever order the locale uses for day and
    // month.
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
    // A number wins over every notation and for every type: "12" in a time field is the value
    // 12.0, not twelve o'clock. "nan" and "inf" convert too, hence the finite check.
    if (ok && std::isfinite(number)) {
        out = number;
        return true;
    }
    if (type == ftTime) {
        QTime t;
        if (!parseTimeOfDay(text, t))
            return false;
        // A time is a fraction of a day: 18:00 is 64800000 ms of 86400000, so 0.75.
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
    // A 'T' at the very start, as in a day name, separates nothing, and the whole text is then
    // tried as a date.
    if (cut > 0) {
        datePart = text.left(cut).trimmed();
        timePart = text.mid(cut + 1).trimmed();
    }
    QDate d;
    if (!parseDate(datePart, d))
        return false;
    // A date alone means midnight. A time part that is present but unreadable fails the whole
    // text, and out is left unchanged.
    QTime t(0, 0);
    if (!timePart.isEmpty() && !parseTimeOfDay(timePart, t))
        return false;
    out = ToOleDate(d, t);
    return true;
}

} // namespace DateTimeFormat
