#pragma once
// File operations. None of them raises: they report failure by their result.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

class TCFile {
public:
    // Deletes the file; the result is ignored.
    static void RemoveFile(const QString& name);
    // Size of the file (low 32 bits); 0 when it does not exist.
    static quint32 FileSize(const QString& name);
    // Reads count bytes at position; true only when exactly count bytes were read.
    static bool ReadRange(const QString& name, void* buffer, qint64 count, qint64 position);
    // Writes count bytes. Creates (empties) the file and writes at 0 when create is set, when the file does not
    // exist or when the position is negative; otherwise writes at the position. True only when all was written.
    static bool WriteRange(const QString& name, const void* buffer, qint64 count, bool create, qint64 position);
    // Opens a file the way the desktop does: an executable is started with the arguments (never through a
    // shell), anything else is handed to the desktop's opener. Does not wait. True when it was started.
    static bool Run(const QString& file, const QStringList& arguments = {}, const QString& workingFolder = {});
    // Space available to the caller on the folder's volume in MiB (the nearest existing ancestor is asked);
    // -1 when the query fails.
    static double FreeSpaceMB(const QString& folder);
    // The mount point of the volume the folder is on (its nearest existing ancestor, links resolved), ending
    // with "/": the place whose room FreeSpaceMB gives. The drive root (DriveRoot) when the mount table cannot
    // be read.
    static QString MountPoint(const QString& folder);
    // The same against a mount table in the form of /proc/self/mountinfo, for a path that exists and is
    // resolved already; "" when no line names a mount point above it.
    static QString MountPointIn(const QString& resolvedPath, const QByteArray& mountInfo);
    // The version text of a file: only the running executable carries a version here; any other file gives "".
    static QString VersionText(const QString& file, int partCount, const std::array<int, 4>& minDigits);
};
