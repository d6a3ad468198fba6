#pragma once
// Free functions of the kernel utilities.

#include <QDate>
#include <QString>
#include <QTime>

// True when the path exists and is a folder.
bool DirectoryExists(const QString& path);

// True when the user's language is Russian, Ukrainian or Belarusian (LANG/LC_* of the session).
bool IsRussianLocale();

// Colours are 0xRRGGBB values (the widgets turn them into QColor).
// Each of red, green, blue becomes c - c * percent / 100 (rounded division).
quint32 DarkerColor(quint32 rgb, int percent);
// Each component becomes c + (255 - c) * percent / 100 (rounded division).
quint32 LighterColor(quint32 rgb, int percent);

// The locale's short date text with every '/' replaced by '.' (safe in a file name).
QString DateText(const QDate& date);
// "hh:mm:ss", each part with two digits.
QString TimeText(const QTime& time);

// Deletes a folder tree (a trailing '/' is removed first). True on success. The flags are kept for the callers
// that pass them: deletion never asks and never shows anything here.
bool DeleteTree(const QString& path, bool noConfirmation = true, bool silent = true);

// Returns after at least ms milliseconds, dispatching the application's events all the while.
void PauseWithMessages(int ms);

// The "drive root" of a path: its first component with a trailing separator ("/mnt/" for "/mnt/usb/arc/",
// "/" for a file directly under the root). Relative paths are taken from the current folder.
QString DriveRoot(const QString& path);
