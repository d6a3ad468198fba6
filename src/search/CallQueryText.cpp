#include "search/CallQueryText.h"

#include <QRegularExpression>

#include <cmath>

namespace CallQueryText {

qint64 StartSeconds(double oleDate)
{
    if (!std::isfinite(oleDate) || oleDate <= 0)
        return 0;
    return qint64(std::llround(std::min(oleDate, 3e6) * 86400.0));
}

namespace {

bool hasWordCharacter(const QString& word)
{
    for (const QChar c : word)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

QString ftsString(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString FtsMatch(const QString& text, TCallQuery::TextMode mode, QStringList* literals)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    QStringList indexed;
    for (const QString& w : words) {
        if (hasWordCharacter(w))
            indexed << w;
        else if (literals)
            *literals << w;
    }
    if (indexed.isEmpty())
        return {};
    if (mode == TCallQuery::TextMode::Phrase)
        return ftsString(indexed.join(QLatin1Char(' ')));
    QStringList parts;
    for (const QString& w : indexed)
        parts << (mode == TCallQuery::TextMode::Prefix ? ftsString(w) + QLatin1Char('*') : ftsString(w));
    return parts.join(QLatin1Char(' '));
}

QString PrefixEnd(const QString& prefix)
{
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        uint& last = points.last();
        if (last < 0x10FFFF) {
            ++last;
            if (last >= 0xD800 && last <= 0xDFFF)
                last = 0xE000;
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
        }
        points.removeLast();
    }
    return {};
}

TCallSql Where(const TCallQuery& q)
{
    TCallSql sql;
    QStringList terms;
    auto add = [&](const char* term, std::initializer_list<TSqlValue> values) {
        terms << QLatin1String(term);
        sql.values.insert(sql.values.end(), values);
    };

    if (q.from > 0)
        add("id >= ?", {KeyOfSecond(StartSeconds(q.from))});
    if (q.to > 0)
        add("id < ?", {KeyOfSecond(StartSeconds(q.to))});
    if (q.from > 0 && q.to > 0 && q.to <= q.from)
        sql.matchesNothing = true;
    if (!q.channels.isEmpty()) {
        QStringList marks;
        for (int ch : q.channels) {
            marks << QStringLiteral("?");
            sql.values.emplace_back(qint64(ch));
        }
        terms << QStringLiteral("chanel IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (q.minLenSeconds >= 0)
        add("len >= ?", {qint64(q.minLenSeconds)});
    if (q.maxLenSeconds >= 0)
        add("len <= ?", {qint64(q.maxLenSeconds)});
    if (q.minLenSeconds >= 0 && q.maxLenSeconds >= 0 && q.maxLenSeconds < q.minLenSeconds)
        sql.matchesNothing = true;

    const QString telNo = q.telNo.trimmed();
    if (!telNo.isEmpty()) {
        // "telno <> ''" lets the partial index of the numbers serve the search.
        if (!q.telNoPrefix) {
            add("telno = ? AND telno <> ''", {telNo});
        } else {
            const QString end = PrefixEnd(telNo);
            if (end.isEmpty())
                add("telno >= ? AND telno <> ''", {telNo});
            else
                add("telno >= ? AND telno < ? AND telno <> ''", {telNo, end});
        }
    }
    switch (q.number) {
    case TCallQuery::Presence::Has: terms << QStringLiteral("telno <> ''"); break;
    case TCallQuery::Presence::Lacks: terms << QStringLiteral("telno = ''"); break;
    case TCallQuery::Presence::Any: break;
    }
    switch (q.comment) {
    case TCallQuery::Presence::Has: terms << QStringLiteral("comment <> ''"); break;
    case TCallQuery::Presence::Lacks: terms << QStringLiteral("comment = ''"); break;
    case TCallQuery::Presence::Any: break;
    }

    if (!q.text.trimmed().isEmpty()) {
        QStringList literals;
        const QString match = FtsMatch(q.text, q.textMode, &literals);
        if (!match.isEmpty()) {
            // The id range goes into the text search too, so that it reads only the words of that stretch.
            QString inner = QStringLiteral("id IN (SELECT rowid FROM calls_text WHERE calls_text MATCH ?");
            sql.values.emplace_back(match);
            if (q.from > 0) {
                inner += QStringLiteral(" AND rowid >= ?");
                sql.values.emplace_back(KeyOfSecond(StartSeconds(q.from)));
            }
            if (q.to > 0) {
                inner += QStringLiteral(" AND rowid < ?");
                sql.values.emplace_back(KeyOfSecond(StartSeconds(q.to)));
            }
            terms << inner + QLatin1Char(')');
        }
        for (const QString& literal : literals) {
            // Characters the word index leaves out (quotes, '*', '-', brackets) are looked for as they stand.
            add("instr(comment, ?) > 0", {literal});
        }
    }
    if (!terms.isEmpty())
        sql.where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return sql;
}

} // namespace CallQueryText
