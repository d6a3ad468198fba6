#pragma once
// Display and parsing of date and time values (OLE date doubles).
// Format codes: "d"/"dd" day, "ddd"/"dddd" day name, "m"/"mm" month (minutes right after an hour code),
// "mmm"/"mmmm" month name, "yy"/"yyyy" year, "h"/"hh" hour, "n"/"nn" minutes, "s"/"ss" seconds,
// "z"/"zzz" milliseconds, "t" the short time format, "tt" the long time format, "am/pm" and "a/p" for a
// 12-hour clock; text in single or double quotes is copied as it is, every other character too.

#include "db/TFieldTypes.h"

#include <QString>

namespace DateTimeFormat {

// The locale's short date format, short time format and long time format, written in the codes above.
QString RegionalShortDate();
QString RegionalShortTime();
QString RegionalLongTime();

// The value formatted with the codes above; an empty text when the value is no calendar date.
QString Format(const QString& format, double value);

// Parses the text of a date-time (type ftTimeDate), a time (ftTime) or a date (ftDate) value: a plain number
// (the OLE date itself), ISO 8601 ("2004-01-01 12:30:00"), the locale's short formats, "hh:mm[:ss[.zzz]]" for
// times. False when the text is none of these.
bool Parse(const QString& text, TFieldTypes type, double& out);

} // namespace DateTimeFormat
