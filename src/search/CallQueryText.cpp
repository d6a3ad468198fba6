/*
 * Turns a TCallQuery into the SQL for a page of calls and for their count. Statements gathers the
 * conditions in terms and their bound values in values, in the same order, because the
 * placeholders are filled by position. Words go through FtsMatch: with a match the statements are
 * driven by calls_text, without one by calls. Conditions that calls_text can test alone are added
 * first, so that the count can leave out calls when nothing follows them. A number prefix without
 * words gets a second page statement and a probe to choose between the two.
 */
#include "search/CallQueryText.h"

#include <QRegularExpression>

#include <cmath>

namespace CallQueryText {

qint64 StartSeconds(double oleDate)
{
    // NaN, infinite, zero and negative dates give second 0. The cap of 3e6 days below gives at
    // most 259200000000 seconds, which still fits in a qint64 after KeyOfSecond shifts it left by
    // 20 bits.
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

// In FTS5, strings set side by side must all match, and a star after the closing quote makes a
// prefix. The text tax - office gives "tax"* "office"* in Prefix mode and "tax office" in Phrase
// mode, with the dash going to literals.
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

// Raises the last code point by one: 0179 gives 017: because the colon follows 9. A last code
// point already at 0x10FFFF cannot be raised, so it is dropped and the one before it is raised
// instead.
QString PrefixEnd(const QString& prefix)
{
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        uint& last = points.last();
        if (last < 0x10FFFF) {
            ++last;
            // Surrogates are not characters of their own, so 0xD7FF is followed by 0xE000.
            if (last >= 0xD800 && last <= 0xDFFF)
                last = 0xE000;
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
        }
        points.removeLast();
    }
    return {};
}

TCallSql Statements(const TCallQuery& q)
{
    TCallSql sql;
    QStringList terms;
    std::vector<TSqlValue> values;
    auto add = [&](const char* term, std::initializer_list<TSqlValue> v) {
        terms << QLatin1String(term);
        values.insert(values.end(), v);
    };
    // Channel and sequence bits are zero in these keys, so a bound is the lowest key of its
    // second. With to at second 100 the bound is 104857600, and the highest key of second 99 is
    // 104857599.
    const qint64 fromKey = q.from > 0 ? KeyOfSecond(StartSeconds(q.from)) : -1;
    const qint64 toKey = q.to > 0 ? KeyOfSecond(StartSeconds(q.to)) : -1;
    if (fromKey >= 0 && toKey >= 0 && toKey <= fromKey)
        sql.matchesNothing = true;
    if (q.minLenSeconds >= 0 && q.maxLenSeconds >= 0 && q.maxLenSeconds < q.minLenSeconds)
        sql.matchesNothing = true;

    // The words: the word index leads, and gives its rows in key order (so a page stops early).
    QString match;
    QStringList literals;
    if (!q.text.trimmed().isEmpty())
        match = FtsMatch(q.text, q.textMode, &literals);
    const QString key = match.isEmpty() ? QStringLiteral("calls.id") : QStringLiteral("calls_text.rowid");
    if (!match.isEmpty())
        add("calls_text MATCH ?", {match});
    if (fromKey >= 0) {
        terms << key + QStringLiteral(" >= ?");
        values.emplace_back(fromKey);
    }
    if (toKey >= 0) {
        terms << key + QStringLiteral(" < ?");
        values.emplace_back(toKey);
    }
    // The channel is a part of the key: the word index tests it on its own rows, before any row is read.
    if (!q.channels.isEmpty()) {
        QStringList marks;
        for (int ch : q.channels) {
            marks << QStringLiteral("?");
            values.emplace_back(qint64(ch));
        }
        // In SQLite & binds tighter than IN, so the masked channel number is what is looked up in
        // the list.
        terms << QStringLiteral("(%1 >> 15) & 31 IN (%2)").arg(key, marks.join(QLatin1Char(',')));
    }
    // What the word index alone can count.
    const qsizetype indexTerms = terms.size();
    if (q.minLenSeconds >= 0)
        add("calls.len >= ?", {qint64(q.minLenSeconds)});
    if (q.maxLenSeconds >= 0)
        add("calls.len <= ?", {qint64(q.maxLenSeconds)});

    const QString telNo = q.telNo.trimmed();
    QString numberTerm;
    std::vector<TSqlValue> numberValues;
    if (!telNo.isEmpty()) {
        // "telno <> ''" lets the partial index of the numbers serve the search.
        if (!q.telNoPrefix) {
            add("calls.telno = ? AND calls.telno <> ''", {telNo});
        } else {
            const QString end = PrefixEnd(telNo);
            if (end.isEmpty())
                add("calls.telno >= ? AND calls.telno <> ''", {telNo});
            else
                add("calls.telno >= ? AND calls.telno < ? AND calls.telno <> ''", {telNo, end});
            numberTerm = terms.last();
            numberValues = end.isEmpty() ? std::vector<TSqlValue>{telNo} : std::vector<TSqlValue>{telNo, end};
        }
    }
    switch (q.number) {
    case TCallQuery::Presence::Has: terms << QStringLiteral("calls.telno <> ''"); break;
    case TCallQuery::Presence::Lacks: terms << QStringLiteral("calls.telno = ''"); break;
    case TCallQuery::Presence::Any: break;
    }
    switch (q.comment) {
    case TCallQuery::Presence::Has: terms << QStringLiteral("calls.comment <> ''"); break;
    case TCallQuery::Presence::Lacks: terms << QStringLiteral("calls.comment = ''"); break;
    case TCallQuery::Presence::Any: break;
    }
    // Characters the word index leaves out (quotes, '*', '-', brackets) are looked for as they stand.
    for (const QString& literal : literals)
        add("instr(calls.comment, ?) > 0", {literal});

    // SQLite keeps the order of the tables in a CROSS JOIN, so calls_text stays the outer loop and
    // its rowid order is the order of the page.
    const QString from = match.isEmpty()
        ? QStringLiteral(" FROM calls")
        : QStringLiteral(" FROM calls_text CROSS JOIN calls ON calls.id = calls_text.rowid");
    const QString where = terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    const QString columns = QStringLiteral(
        "SELECT calls.id, calls.src, calls.recno, (calls.id >> 15) & 31, calls.len, calls.telno, calls.comment");
    const QString order = QStringLiteral(" ORDER BY ") + key + (q.descending ? QStringLiteral(" DESC") : QString());
    const bool twoWays = match.isEmpty() && !numberTerm.isEmpty();
    // (NOT INDEXED: the key order, which the planner would otherwise trade for the index of the numbers and a
    // sort of every entry of the prefix with its row.)
    sql.page = columns + (twoWays ? QStringLiteral(" FROM calls NOT INDEXED") : from) + where + order
        + QStringLiteral(" LIMIT ? OFFSET ?");
    sql.pageValues = values;
    if (twoWays) {
        // The inner select finds the keys of the page, the outer one reads their rows. The order
        // is given twice because IN does not keep the order of the inner select.
        sql.numberPage = columns
            + QStringLiteral(" FROM calls WHERE calls.id IN (SELECT calls.id FROM calls INDEXED BY calls_telno") + where
            + order + QStringLiteral(" LIMIT ? OFFSET ?)") + order;
        sql.numberProbe =
            QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM calls INDEXED BY calls_telno WHERE %1 LIMIT ?)")
                .arg(numberTerm);
        sql.numberProbeValues = numberValues;
    }
    if (!match.isEmpty() && indexTerms == terms.size()) {
        sql.count = QStringLiteral("SELECT count(*) FROM calls_text WHERE ")
            + terms.join(QStringLiteral(" AND ")).replace(QStringLiteral("calls_text.rowid"), QStringLiteral("rowid"));
    } else {
        sql.count = QStringLiteral("SELECT count(*)") + from + where;
    }
    sql.countValues = values;
    return sql;
}

} // namespace CallQueryText
