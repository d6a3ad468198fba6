/*
 * Takes write access away at construction by a bind mount or by permission bits, and records which
 * one worked so that Release undoes just that. When the path is missing or the step fails, both
 * flags stay false.
 */
#include "support/ReadOnlyPath.h"

#include <QFile>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

TReadOnlyPath::TReadOnlyPath(const QString& path)
    : path_(path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return;
    if (::geteuid() == 0) {
        if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        // Set before the remount, so that Release detaches the bind if that step fails.
        mounted_ = true;
        if (::mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            Release();
        return;
    }
    mode_ = st.st_mode & 07777;
    // For example, 0644 becomes 0444.
    chmodded_ = ::chmod(p.constData(), mode_ & ~mode_t(0222)) == 0;
}

TReadOnlyPath::~TReadOnlyPath()
{
    Release();
}

void TReadOnlyPath::Release()
{
    const QByteArray p = QFile::encodeName(path_);
    if (mounted_)
        ::umount2(p.constData(), MNT_DETACH);
    if (chmodded_)
        ::chmod(p.constData(), mode_);
    mounted_ = chmodded_ = false;
}
