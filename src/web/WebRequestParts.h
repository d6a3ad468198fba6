#pragma once
// The parts of a request that come from outside, each checked strictly before it is used: a day name
// ("mm.dd.yy", digits only, a real date), a record number (digits only), a channel list, and the Range header.
// Nothing here ever yields a path: callers build file names from the checked values alone.

#include <QDate>
#include <QString>

#include <optional>

// "mm.dd.yy" exactly (two digits each, a date that exists); the date (years 2000-2099), or none.
std::optional<QDate> ParseDayName(const QString& text);
// The day table's file name of a date: "mm.dd.yy.cds".
QString DayTableName(const QDate& day);
// A record number: 1 to 9 decimal digits, nothing else; or none.
std::optional<qint64> ParseRecordNumber(const QString& text);

// One byte range of a resource of `size` bytes, from a Range header.
struct THttpRange {
    enum Kind {
        Whole, // no header, a header of another unit or several ranges: answer 200 with everything
        Part, // answer 206 with bytes first..last
        Unsatisfiable, // answer 416 with "Content-Range: bytes */size"
    } kind = Whole;
    qint64 first = 0, last = -1;
    qint64 Length() const { return last - first + 1; }
};
// "bytes=a-b", "bytes=a-", "bytes=-n". A malformed header is ignored (Whole), as HTTP allows.
THttpRange ParseRange(const QString& header, qint64 size);
