/*
 * Works out the program's folders from environment variables, the user's home and the place of the
 * executable. Nothing is cached: each call looks again, so a changed variable or a new folder
 * takes effect at once. Folder results end with a slash, so callers append a file name directly.
 * Some functions only compute a path, while AppHome, MakerConfigDir and the fallback of RuntimeDir
 * also try to create it.
 */
#include "platform/AppPaths.h"

#include "platform/ErrnoText.h"
#include "platform/Product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty path stays empty; a slash added to it would turn "not set" into the root folder.
QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// A variable that is set but empty counts as unset, so callers test only for an empty result.
QString envFolder(const char* name)
{
    const QByteArray v = qgetenv(name);
    if (v.isEmpty())
        return {};
    return withSlash(QString::fromUtf8(v));
}

// Before the application object exists Qt cannot give the path, so the kernel's link to the
// running program is resolved instead.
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

bool InstalledProgram()
{
    const QString exe = ExeDir();
    return !QFileInfo(exe + QStringLiteral("lng")).isDir() && QFileInfo(InstalledShareDir()).isDir();
}

QString AppHome()
{
    QString home = envFolder("SORVA_HOME");
    if (home.isEmpty()) {
        const QString exe = ExeDir();
        // An installed program never keeps data beside itself, not even when it may write there (root and /usr/bin).
        if (!InstalledProgram() && ::access(QFile::encodeName(exe).constData(), W_OK) == 0)
            home = exe;
        else
            home = DataHome() + ProductName() + QLatin1Char('/');
    }
    // A relative SORVA_HOME is resolved against the current folder. absolutePath drops the final
    // slash, so it is added again.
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
    QString dir = ConfigHome() + QStringLiteral("Pavex/");
    QDir().mkpath(dir);
    return dir;
}

QString RuntimeDir()
{
    QString dir = envFolder("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    // /tmp is shared by every user: the fallback is a folder named after this user, private to them. One that
    // another user made in its place is left alone; the lock inside it then fails and says why.
    QString own = QStringLiteral("/tmp/%1-%2/").arg(ProductName()).arg(::geteuid());
    const QByteArray path = QFile::encodeName(own);
    // An existing entry is touched only if it is a real folder of this user; lstat does not follow
    // a symbolic link, so a link fails the test. Mode 0755 has 055 left under the mask 077 and is
    // narrowed to 0700.
    if (::mkdir(path.constData(), 0700) != 0 && errno == EEXIST) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 077))
            ::chmod(path.constData(), 0700);
    }
    return own;
}

// Creating a real file also catches what permission bits do not show, such as a read-only mount.
bool CheckWritableFolder(const QString& folder, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const QString dir = withSlash(folder);
    const QFileInfo info(QDir::cleanPath(dir)); // "file/" would not exist
    if (info.exists() && !info.isDir())
        return fail(QStringLiteral("%1 is not a folder").arg(dir));
    if (!info.exists() && !QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create the folder %1").arg(dir));
    // mkostemp replaces the X's in this buffer, so afterwards it holds the actual name that unlink
    // needs.
    QByteArray probe = QFile::encodeName(dir) + ".write-test-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot write in %1: %2").arg(dir, ErrnoText(errno)));
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

QString DataHome()
{
    QString dir = envFolder("XDG_DATA_HOME");
    if (dir.isEmpty())
        dir = withSlash(QDir::homePath()) + QStringLiteral(".local/share/");
    return dir;
}

QString InstalledShareDir()
{
    return withSlash(QDir(ExeDir() + QStringLiteral("../share/sorvane-vx")).absolutePath());
}

// When neither folder exists the executable's folder is still returned, so the result is never
// empty on that account.
QString ShareDir()
{
    QString exe = ExeDir();
    if (QFileInfo(exe + QStringLiteral("lng")).isDir())
        return exe;
    QString installed = InstalledShareDir();
    if (QFileInfo(installed).isDir())
        return installed;
    return exe;
}

} // namespace AppPaths
