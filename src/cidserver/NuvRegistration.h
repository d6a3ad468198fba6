#pragma once
// Registration of the caller-ID server with the user's session bus: the activation file
// "NUV.NuvOLE.service" (so the bus starts the server on first use) and the introspection document
// "NUV.INuvOLE.xml", in the same folders as the password server's. Unregistration removes them again.

#include <QString>
#include <QStringList>

namespace NuvRegistration {

// Every file that registration writes, with its full path.
QStringList RegisteredFiles();

// Writes both files (each replaced atomically). False with a reason on failure; an executable path that an
// activation file cannot carry (a line break) is refused.
bool Register(const QString& exePath, QString* error);
// Removes the files; missing ones are fine. False with a reason when one cannot be removed.
bool Unregister(QString* error);

} // namespace NuvRegistration
