/*
 * Tests whether the drive behind a folder is there and has enough free space. Examine does the
 * blocking file system queries and composes the failure message; CheckDrive runs it on the drive
 * check worker, waits for it and passes the verdict on.
 */
#include "drives/DriveCheck.h"

#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/TCFile.h"
#include "kernel/TTM.h"

#include <QDir>

#include <memory>

namespace DriveCheck {

bool Examine(const QString& path, bool clientMode, QString* message, double requiredMB)
{
    if (clientMode)
        return true;
    const QString root = DriveRoot(path);
    if (!QDir(root).exists()) {
        if (message)
            *message = Dict().Translate(QStringLiteral("Drive")) + QStringLiteral(" \"") + root + QStringLiteral("\" ")
                + Dict().Translate(QStringLiteral("is not ready!"));
        return false;
    }
    // The room is that of the volume the folder is on (its nearest existing folder): a volume mounted below the
    // drive root has room of its own.
    const double freeMB = TCFile::FreeSpaceMB(path);
    // With the default requiredMB of 0 only a negative figure fails; with 500 required and 120.5
    // free the message names the missing 379.5.
    if (freeMB < requiredMB) {
        if (message)
            *message = Dict().Translate(QStringLiteral("Insufficient space on disk")) + QStringLiteral(" \"") + root
                + QStringLiteral("\" - ") + NumberLocale().toString(requiredMB - freeMB, 'f', 1)
                + QStringLiteral(" MB!!!");
        return false;
    }
    return true;
}

bool CheckDrive(const QString& path, bool clientMode, QString* message)
{
    if (TM().Running(TWorkerKind::DriveCheck))
        return false;
    // The worker's closure holds this pair too, so the storage lives as long as either side needs
    // it.
    auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
    if (!TM().StartDriveCheck(
            [result, path, clientMode] { result->first = Examine(path, clientMode, &result->second); }))
        return false;
    // The worker writes the pair without a lock, so it is read only after this wait.
    TM().StopAndWaitDriveCheck();
    if (!result->first) {
        WriteLine(result->second);
        if (message)
            *message = result->second;
    }
    return result->first;
}

} // namespace DriveCheck
