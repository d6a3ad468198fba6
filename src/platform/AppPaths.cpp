#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString envFolder(const char* name)
{
    const QByteArray v = qgetenv(name);
    if (v.isEmpty())
        return {};
    return withSlash(QString::fromUtf8(v));
}

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

namespace AppPaths {

QString ExeDir()
{
    return withSlash(QFileInfo(executablePath()).absolutePath());
}

QString AppHome()
{
    QString home = envFolder("SORVA_HOME");
    if (home.isEmpty()) {
        const QString exe = ExeDir();
        if (::access(QFile::encodeName(exe).constData(), W_OK) == 0)
            home = exe;
        else
            home = DataHome() + QStringLiteral("Sorvane-VX/");
    }
    home = withSlash(QDir(home).absolutePath());
    QDir().mkpath(home);
    return home;
}

QString ConfigHome()
{
    QString dir = envFolder("XDG_CONFIG_HOME");
    if (dir.isEmpty())
        dir = withSlash(QDir::homePath()) + QStringLiteral(".config/");
    return dir;
}

QString MakerConfigDir()
{
    const QString dir = ConfigHome() + QStringLiteral("Pavex/");
    QDir().mkpath(dir);
    return dir;
}

QString RuntimeDir()
{
    QString dir = envFolder("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QStringLiteral("/tmp/");
    return dir;
}

QString DataHome()
{
    QString dir = envFolder("XDG_DATA_HOME");
    if (dir.isEmpty())
        dir = withSlash(QDir::homePath()) + QStringLiteral(".local/share/");
    return dir;
}

QString ShareDir()
{
    const QString exe = ExeDir();
    if (QFileInfo(exe + QStringLiteral("lng")).isDir())
        return exe;
    const QString installed = withSlash(QDir(exe + QStringLiteral("../share/sorvane-vx")).absolutePath());
    if (QFileInfo(installed).isDir())
        return installed;
    return exe;
}

} // namespace AppPaths
