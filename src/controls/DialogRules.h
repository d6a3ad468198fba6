#pragma once
// The decisions behind the dialog components, kept apart from their windows so that every caller behaves the
// same and a test reaches them without a screen: when a password prompt opens and what it accepts, how the
// dialogs build their captions, and the stop flag a wait window hands back to the work it watches.

#include <QString>

#include <atomic>

namespace DialogRules {

// A prompt opens only for a password that is set; an empty one lets the action through unasked.
bool PasswordNeeded(const QString& expected);
// The typed text must equal the expected password exactly, letter case included.
bool PasswordAccepted(const QString& expected, const QString& typed);

// title + " - " + the translated kind ("Password", "Date", "Time").
QString KindCaption(const QString& title, const QString& kind);
// The one form of a window's or a message's title: the product, " - ", what it is in the user's language
// ("Sorvane-VX - Sound card testing", "Sorvane-VX - О программе..."). Qt adds nothing to it: the product is
// never named twice.
QString Caption(const QString& what);

// The folder a folder dialog hands back: a trailing separator added, then cut to maxLength characters
// (maxLength <= 0: no cut).
QString ChosenFolder(const QString& folder, int maxLength);

// "The folder" + path + "does not exist. Do you want the folder to be created?" in the current language.
QString CreateFolderQuestion(const QString& path);

} // namespace DialogRules

// The flag through which a wait window asks the caller's work to stop. The window only sets it; the caller
// polls it and decides what stopping means. Safe to poll from a worker thread.
using TStopFlag = std::atomic<bool>;
