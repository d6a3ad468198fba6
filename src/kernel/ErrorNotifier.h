#pragma once
// The one way every subsystem reports a failure that happened inside an event handler, a timer or a worker
// thread: the failing step is named ("Error in \"SetPosInBuf\"") and processing goes on.
//
// Without a handler (headless runs, tools, tests) the report becomes one journal line. The user interface
// installs a handler that shows a modal box with one OK button instead. A report made on a thread other than
// the application's thread is handed to that thread through a queued call whenever a QCoreApplication exists,
// so the handler always runs on the user-interface thread; the reporting thread does not wait for it.

#include <QString>

#include <functional>

// Receives the failing step (for example "SetPosInBuf") and an optional detail text (for example the message of
// a caught exception). Runs on the application's thread when a QCoreApplication exists.
using ErrorHandler = std::function<void(const QString& step, const QString& details)>;

// The caption that names the failing step: "Error in \"" + step + "\"" (in the current language once the
// dictionary of the run has installed itself as the translator below).
QString ErrorCaption(const QString& step);

// Translates the caption's words (the kernel sits below the dictionary, so the dictionary installs itself when it
// is first used); none or an empty function: English. Any thread may report while it is set.
void SetErrorTextTranslator(std::function<QString(const QString&)> translate);

// The full text of a report: the caption, and when details are given, ": " and the details.
QString ErrorText(const QString& step, const QString& details);

// Reports a failure. Safe to call from any thread and from inside an error handler; never throws.
void ShowError(const QString& step, const QString& details = QString());

// For failures the journal must keep even when a box shows them ("Error in \"VASBufferReadyLeft\""): writes the
// journal line at once on the calling thread, and, when a handler is installed, shows the box as ShowError does.
void ShowErrorAndJournal(const QString& step, const QString& details = QString());

// Installs the handler that replaces the journal line (an empty function restores the journal line).
// Returns the handler that was installed before, so a caller can restore it.
ErrorHandler SetErrorHandler(ErrorHandler handler);
