#include "kernel/TCFile.h"

#include "kernel/Kernel.h"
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

namespace {

// The folder itself or, when it does not exist yet, its nearest existing ancestor (absolute, cleaned).
QString nearestExisting(const QString& folder)
{
    QString probe = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(folder));
    while (!QFileInfo::exists(probe) && probe != QLatin1String("/"))
        probe = QFileInfo(probe).absolutePath();
    return probe;
}

// A mount point as the mount table writes it: space, tab, line break and backslash as three octal digits.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

} // namespace

QString TCFile::MountPointIn(const QString& resolvedPath, const QByteArray& mountInfo)
{
    QString best;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // "id parent major:minor root MOUNTPOINT options ...": the fifth field.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        QString point = unescapeMountField(fields[4]);
        if (!point.startsWith(QLatin1Char('/')))
            continue;
        if (!point.endsWith(QLatin1Char('/')))
            point += QLatin1Char('/');
        const QString path = resolvedPath.endsWith(QLatin1Char('/')) ? resolvedPath : resolvedPath + QLatin1Char('/');
        // The longest mount point above the path wins (a later mount over the same point names the same place).
        if (path.startsWith(point) && point.size() > best.size())
            best = point;
    }
    return best;
}

QString TCFile::MountPoint(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString probe = nearestExisting(folder);
    const QString resolved = QFileInfo(probe).canonicalFilePath();
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // The table is a virtual file: its size says nothing, so it is read to its end.
    const QString point =
        !resolved.isEmpty() && table.open(QIODevice::ReadOnly) ? MountPointIn(resolved, table.readAll()) : QString();
    return point.isEmpty() ? DriveRoot(folder) : point;
}

double TCFile::FreeSpaceMB(const QString& folder)
{
    if (folder.isEmpty())
        return -1;
    const QString probe = nearestExisting(folder);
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
