#pragma once
// Registration of the server with the user's session bus: one activation file per class in
// $XDG_DATA_HOME/dbus-1/services/ (so the bus starts the server on first use) and the introspection
// document of each interface in $XDG_DATA_HOME/dbus-1/interfaces/. Unregistration removes them again.

#include <QString>
#include <QStringList>

namespace ZnRegistration {

// $XDG_DATA_HOME (an absolute path) or ~/.local/share, ending with '/'.
QString DataHome();
QString ServiceDir(); // DataHome() + "dbus-1/services/"
QString InterfaceDir(); // DataHome() + "dbus-1/interfaces/"

// Every file that registration writes, with its full path.
QStringList RegisteredFiles();

// One word of an activation file's command line, quoted so the bus splits it back into exactly that word.
QString QuoteExecWord(const QString& word);

// The activation file of one class: the bus name and the command line that serves it.
QString ServiceFileText(const QString& busName, const QString& exePath, const QString& className);

// The introspection file of one interface, around its document's interface element.
QString InterfaceFileText(const char* introspection);
// Writes one registration file whole (creating its folder; a link at its name is replaced, never followed).
// False with a reason.
bool WriteFile(const QString& path, const QString& text, QString* error);

// False with a reason when an activation file cannot carry the executable path (empty, a line break, a NUL).
bool ExecPathUsable(const QString& exePath, QString* error);
// Writes all files (each replaced atomically). False with a reason on failure; an executable path that an
// activation file cannot carry (a line break) is refused.
bool Register(const QString& exePath, QString* error);
// Removes the given files; missing ones are fine. False with a reason when one cannot be removed.
bool RemoveFiles(const QStringList& paths, QString* error);
// Removes the files; missing ones are fine. False with a reason when one cannot be removed.
bool Unregister(QString* error);

} // namespace ZnRegistration
