#pragma once
// Where the recorder keeps its data, configuration and resources on this machine.

#include <QString>

namespace AppPaths {

// The application home (data and configuration files such as "Sorva_VX.CFQ", "Kelp.err", "SJ/"):
// $SORVA_HOME when set, else the executable's folder when writable and not an installed program (see
// InstalledProgram), else $XDG_DATA_HOME/Sorvane-VX/.
// Always ends with '/', and the folder exists after the call (when it can be created).
QString AppHome();

// $XDG_CONFIG_HOME (default ~/.config), ending with '/'.
QString ConfigHome();

// The maker's folder in the configuration home: ConfigHome() + "Pavex/", created on demand.
QString MakerConfigDir();

// Per-user runtime folder for lock files, ending with '/': $XDG_RUNTIME_DIR, else a folder of this user's own in
// /tmp ("/tmp/Sorvane-VX-" + user id + "/", mode 0700), so the locks of one user never stop another user's copy.
QString RuntimeDir();

// Checks that a folder can be written by making and removing a file in it (the folder is created when missing).
// True when it can; otherwise false with the reason in `why` ("/x/ is not a folder", "cannot write in /x/:
// Permission denied").
bool CheckWritableFolder(const QString& folder, QString* why);

// $XDG_DATA_HOME (default ~/.local/share), ending with '/'.
QString DataHome();

// Folder of read-only resources (language files, icons, help): the executable's folder when it holds
// "lng/" (a build folder), else the installed share folder. Ends with '/'.
QString ShareDir();

// The share folder of an installed program: ExeDir() + "../share/sorvane-vx/" made absolute (/usr/bin/ gives
// /usr/share/sorvane-vx/), whether it exists or not. Ends with '/'.
QString InstalledShareDir();

// True when the executable runs installed: no "lng/" beside it, and its installed share folder exists.
bool InstalledProgram();

// The executable's folder, ending with '/'.
QString ExeDir();

} // namespace AppPaths
