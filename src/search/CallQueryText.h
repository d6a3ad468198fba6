#pragma once
// A search as SQL with placeholders: the SQL text is made of fixed pieces only, and every value the user
// gave (words, numbers, times) is bound. Words become FTS5 strings quoted here (each word in double quotes,
// a quote inside doubled), so quotes, '*', NEAR, OR, '-', brackets and any letters are searched as text and
// never read as query syntax.

#include "search/CallRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

using TSqlValue = std::variant<qint64, QString>;

struct TCallSql {
    QString page; // the rows in key order; LIMIT and OFFSET still to bind
    std::vector<TSqlValue> pageValues; // one per placeholder, in order
    QString count; // the number of matching rows
    std::vector<TSqlValue> countValues;
    bool matchesNothing = false; // an empty time or length range
    // A number prefix without words has two ways to its page: page reads the rows in key order until the
    // page is full, numberPage (the same values, LIMIT and OFFSET) reads the prefix's entries in the index of
    // the numbers, sorts their keys and then reads only the rows of the page. numberProbe (numberProbeValues,
    // then the bound) counts the prefix's entries up to a bound (kNumberProbeRows), so that the choice costs at
    // most that.
    QString numberPage;
    QString numberProbe;
    std::vector<TSqlValue> numberProbeValues;
};

namespace CallQueryText {

// The row key of a call: whole seconds since the OLE epoch of its start, then its channel (5 bits), then a
// number that tells apart calls of one channel that start in the same second (15 bits). Rows sorted by key
// are sorted by start time, and the calls of a stretch of time are a range of keys.
constexpr int kSeqBits = 20;
constexpr qint64 kCallsPerChannelSecond = 1 << 15;
qint64 StartSeconds(double oleDate);
inline qint64 KeyOfSecond(qint64 seconds)
{
    return seconds << kSeqBits;
}
inline qint64 KeyOf(qint64 seconds, int channel, int n)
{
    return (seconds << kSeqBits) | (qint64(channel & 31) << 15) | n;
}
inline qint64 SecondOfKey(qint64 key)
{
    return key >> kSeqBits;
}

// Up to this many entries of a number prefix, its page comes through the index of the numbers; a prefix of
// more rows fills a page soon in key order (at 10 million rows, one row in 200 or more matches).
constexpr qint64 kNumberProbeRows = 50000;

// The FTS5 query for the words of a text, or "" when it has no word that the index holds (a word of letters
// or digits). Words of other characters only go to *literals, to be found with a plain text comparison.
QString FtsMatch(const QString& text, TCallQuery::TextMode mode, QStringList* literals);

// The statements of a query: every condition, the order and the count.
TCallSql Statements(const TCallQuery& query);

// The smallest text greater than every text that starts with prefix ("" when there is none).
QString PrefixEnd(const QString& prefix);

} // namespace CallQueryText
