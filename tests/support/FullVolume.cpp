/*
 * Makes writes fail for want of room in one of two ways, chosen by whether the constructor could
 * mount a tmpfs. With the mount, Fill() writes a filler file until nothing more fits; without it,
 * Fill() lowers the file-size limit of the whole process. Release() undoes either one.
 */
#include "support/FullVolume.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

TFullVolume::TFullVolume(qint64 bytes)
{
    if (!m_dir.isValid() || ::geteuid() != 0)
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

TFullVolume::~TFullVolume()
{
    Release();
    if (m_mounted) {
        QDir(m_dir.path()).removeRecursively(); // the mount's own contents
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
}

void TFullVolume::Fill()
{
    if (m_mounted) {
        const QByteArray filler = QFile::encodeName(Path() + QStringLiteral("filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::vector<char> block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // What is left is less than a block: take it byte by byte.
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // A second pass would save the lowered limit as the original one.
    if (m_limited)
        return;
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // By default this signal ends the process, and the write would never return its error.
    m_savedXfsz = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = m_saved;
    // Only the soft limit drops, so Release() can raise it again without privileges.
    low.rlim_cur = 0;
    m_limited = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
}

void TFullVolume::Release()
{
    if (m_mounted)
        QFile::remove(Path() + QStringLiteral("filler"));
    if (m_limited) {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_savedXfsz);
        m_limited = false;
    }
}
