#pragma once
// The drive check: before the program switches to a folder (a database mode, a folder chosen in the settings),
// a worker thread looks whether the folder's drive root exists and has room. The main thread waits for it with
// events dispatched, so a drive that hangs (a dead network mount) never freezes the windows.

#include <QString>

namespace DriveCheck {

// The worker's verdict on a path: true when its drive root is a folder and the space available to the user
// could be read; otherwise false with the message ("Drive \"/mnt/\" is not ready!", "Insufficient space on
// disk \"/mnt/\" - 0.0 MB!!!"). In client mode every check succeeds. requiredMB: the room the caller is about to
// fill (the backup and the archive), the missing amount is in the message.
bool Examine(const QString& path, bool clientMode, QString* message, double requiredMB = 0);

// The whole check: false at once when a drive check is running already; otherwise runs Examine on the drive
// check worker and waits for it. A failure is written to the journal and its message returned.
bool CheckDrive(const QString& path, bool clientMode, QString* message = nullptr);

} // namespace DriveCheck
