#include "db/DbHandshake.h"

#include "platform/AppPaths.h"
#include "platform/Product.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace DbHandshake {

namespace {
std::mutex& gate()
{
    static std::mutex m;
    return m;
}
std::mutex& pathMutex()
{
    static std::mutex m;
    return m;
}
QString& customPath()
{
    static QString p;
    return p;
}
thread_local int t_depth = 0;
int g_fd = -1; // the lock file of the thread that holds the gate
} // namespace

QString LockFilePath()
{
    std::lock_guard<std::mutex> lock(pathMutex());
    return customPath().isEmpty() ? AppPaths::RuntimeDir() + ProductName() + QStringLiteral(".db.lock") : customPath();
}

void SetLockFilePath(const QString& path)
{
    std::lock_guard<std::mutex> lock(pathMutex());
    customPath() = path;
}

void Acquire()
{
    if (t_depth++ > 0)
        return;
    gate().lock();
    // Opened per hold: the lock belongs to this open file, so a lock file removed meanwhile is recreated.
    const QByteArray path = QFile::encodeName(LockFilePath());
    g_fd = OpenRegularFile(QFile::decodeName(path), O_RDWR | O_CREAT | O_NOFOLLOW, nullptr, 0600);
    if (g_fd >= 0) {
        while (::flock(g_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Without a usable runtime folder only the threads of this process are excluded.
}

bool TryAcquire()
{
    if (t_depth > 0) {
        ++t_depth;
        return true;
    }
    if (!gate().try_lock())
        return false;
    const QByteArray path = QFile::encodeName(LockFilePath());
    g_fd = OpenRegularFile(QFile::decodeName(path), O_RDWR | O_CREAT | O_NOFOLLOW, nullptr, 0600);
    if (g_fd >= 0 && ::flock(g_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(g_fd);
        g_fd = -1;
        gate().unlock();
        return false;
    }
    t_depth = 1;
    return true;
}

void Release()
{
    if (t_depth <= 0)
        return;
    if (--t_depth > 0)
        return;
    if (g_fd >= 0) {
        ::flock(g_fd, LOCK_UN);
        ::close(g_fd);
        g_fd = -1;
    }
    gate().unlock();
}

bool HeldByThisThread()
{
    return t_depth > 0;
}

} // namespace DbHandshake
