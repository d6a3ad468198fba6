#pragma once
// Autorun at login: the XDG autostart entry $XDG_CONFIG_HOME/autostart/Sorvane-VX.desktop, whose Exec line
// starts the given executable.

#include <QString>

namespace Autostart {

// The entry's file name.
QString EntryFile();

// Writes the entry for the executable (atomically). False when it could not be written.
bool AutorunOn(const QString& executable);
// Removes the entry when it exists. False only when an existing entry could not be removed.
bool AutorunOff();

// The entry text for an executable (the path quoted as the desktop entry format requires).
QString EntryText(const QString& executable);

} // namespace Autostart
