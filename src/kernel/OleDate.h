#pragma once
// Date-time values as doubles in the OLE Automation form: whole days since 30 December 1899 (local time), the
// time of day as the fraction. Durations are fractions of a day.

#include <QDateTime>

constexpr double kSecondsPerDay = 86400.0;
constexpr double kOleOneSecond = 1.0 / kSecondsPerDay;
// The calendar an OLE date can stand for: 1 January 100 up to the end of 31 December 9999.
constexpr double kOleFirstDate = -657434.0;
constexpr double kOleEndDate = 2958466.0;

// Local date and time as an OLE date.
double ToOleDate(const QDateTime& dateTime);
double ToOleDate(const QDate& date, const QTime& time = QTime(0, 0));
// An OLE date as local date and time (to the millisecond), in the local time zone as it was when the process
// first converted a date. Values far outside the calendar give an invalid QDateTime.
QDateTime FromOleDate(double value);
// The wall date and time of an OLE date (to the millisecond) without a time zone: what a text of the value shows.
// False for values far outside the calendar.
bool OleDateParts(double value, QDate* date, QTime* time);
// The wall clock as an OLE date.
double OleNow();
// The date part (whole days) of an OLE date, and its time part (the fraction).
double OleDatePart(double value);
double OleTimePart(double value);
