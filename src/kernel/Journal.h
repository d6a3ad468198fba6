#pragma once
// The system journal: one plain text file per day in the journal folder, one short line per event.
//
// A line is the local date-time text, " : ", the message and one carriage-return byte (no line feed). Lines are
// UTF-8 and at most 255 bytes including the carriage return; a longer message is cut on a character boundary so
// that every line still ends with its carriage return. Line breaks inside a message become blanks, so one call
// always gives exactly one line.
//
// The day file is opened, appended to with one write and closed for every line, so an abnormal end loses nothing
// already written. Any thread may write; whole lines never mix. A failure to write is silent: the journal never
// stops the caller.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

// Appends one line to today's day file (creating the journal folder and the file when needed).
void WriteLine(const QString& message);

// Deletes the day file of a date (the name DayJournalFileName gives, matched without regard to case, so a
// ".JRN" of the same day goes too). Returns true when a file was removed.
bool DeleteDayJournal(const QDate& date);

// The journal folder, ending with '/': the one set by SetJournalFolder, else AppPaths::AppHome() + "SJ/".
QString JournalFolder();

// Sets the journal folder (the settings record's journal folder once it is loaded); an empty text returns to the
// default. A missing trailing separator is added.
void SetJournalFolder(const QString& folder);

// The day file of a date: JournalFolder() + DateText(date) + ".jrn".
QString DayJournalFileName(const QDate& date);

// The date-time text that starts a line: the locale's short date, a blank and the long time; at exactly
// midnight the date alone.
QString JournalDateTimeText(const QDateTime& when);

// The line bytes WriteLine appends for `message` at `when` (cap and terminator applied).
QByteArray JournalLine(const QDateTime& when, const QString& message);

// The clock the journal reads (the local wall clock by default); an empty function restores it.
void SetJournalClock(std::function<QDateTime()> clock);
