#include "kernel/TCFile.h"

#include "kernel/RingFile.h"
#include "kernel/TCApp.h"
#include "kernel/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/statvfs.h>

void TCFile::RemoveFile(const QString& name)
{
    QFile::remove(name);
}

quint32 TCFile::FileSize(const QString& name)
{
    const QFileInfo info(name);
    if (!info.exists() || !info.isFile())
        return 0;
    return quint32(quint64(info.size()) & 0xFFFFFFFFu);
}

bool TCFile::ReadRange(const QString& name, void* buffer, qint64 count, qint64 position)
{
    return ReadRange64(name, buffer, count, position);
}

bool TCFile::WriteRange(const QString& name, const void* buffer, qint64 count, bool create, qint64 position)
{
    if (create || position < 0 || !QFileInfo::exists(name))
        return WriteRange64(name, buffer, count, true, 0);
    return WriteRange64(name, buffer, count, false, position);
}

bool TCFile::Run(const QString& file, const QStringList& arguments, const QString& workingFolder)
{
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), arguments, workingFolder);
    // Documents and folders go to the desktop's opener; the name is one argument, never shell text.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file}, workingFolder);
}

double TCFile::FreeSpaceMB(const QString& folder)
{
    if (folder.isEmpty())
        return -1;
    QString probe = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(folder));
    while (!QFileInfo::exists(probe) && probe != QLatin1String("/"))
        probe = QFileInfo(probe).absolutePath();
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(probe).constData(), &st) != 0)
        return -1;
    return double(st.f_bavail) * double(st.f_frsize) / 1048576.0;
}

QString TCFile::VersionText(const QString& file, int partCount, const std::array<int, 4>& minDigits)
{
    const QString self = QFileInfo(TCApp::ExeName()).canonicalFilePath();
    if (self.isEmpty() || QFileInfo(file).canonicalFilePath() != self)
        return {};
    return FormatVersion(ProgramVersion(), partCount, minDigits);
}
