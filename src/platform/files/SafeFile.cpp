#include "platform/files/SafeFile.h"

#include "platform/ErrnoText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("no regular file");
}

// Sets errno and the caller's text for a path that is no regular file; always -1.
int refuse(const QString& path, const QString& kind, QString* error)
{
    if (error)
        *error = NotRegularFileText(path, kind);
    // Set last, because building the text above may itself change errno, which the caller reads.
    errno = kind == QLatin1String("a directory") ? EISDIR : kind == QLatin1String("a symbolic link") ? ELOOP : ENXIO;
    return -1;
}

// The file a chain of links at path ends in (path itself when it is no link). Empty when the chain is too long.
QString resolveLinks(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // The bound ends a circle such as a -> b -> a. Forty paths are looked at, so a chain of 39
    // links before the file is resolved and one of 40 is given up. A link to a missing file yields
    // that missing path.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString target = info.symLinkTarget(); // absolute, resolved against the link's folder
        if (target.isEmpty())
            return {};
        current = target;
    }
    return {};
}

} // namespace

TFileStamp FileStampOf(const QString& path)
{
    TFileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = qint64(st.st_size);
    // Seconds and nanoseconds go into one number, so changes within the same second can still
    // differ: 2 s and 5 ns give 2000000005.
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.inode = quint64(st.st_ino);
    return s;
}

QString PathKindText(const QString& path, bool followLinks)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // An empty answer does not prove that a file exists: a path that cannot be examined gives the
    // same text as a regular file.
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return {};
    return kindOf(st);
}

QString NotRegularFileText(const QString& path, const QString& kind)
{
    return QStringLiteral("'%1' is not a regular file (it is %2)").arg(path, kind);
}

QString OddFileText(const QString& path)
{
    const QString kind = PathKindText(path);
    return kind.isEmpty() ? QString() : NotRegularFileText(path, kind);
}

int OpenRegularFile(const QString& path, int flags, QString* error, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    const bool follow = !(flags & O_NOFOLLOW);
    // Looked at before it is opened: opening a device may already do something, opening a FIFO for writing
    // without a reader fails, and a directory is no file whatever the flags say.
    struct stat st {};
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0 && !S_ISREG(st.st_mode))
        return refuse(path, kindOf(st), error);
    int fd = -1;
    do
        fd = ::open(native.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP && !follow)
            return refuse(path, QStringLiteral("a symbolic link"), error);
        if (error)
            *error = QStringLiteral("'%1': %2").arg(path, ErrnoText(err));
        errno = err;
        return -1;
    }
    // The path may have been swapped between the look and the open: the descriptor decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(path, kindOf(st), error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool OpenRegularQFile(QFile& file, const QString& path, int flags, QString* error, QIODevice::OpenMode extra)
{
    const int fd = OpenRegularFile(path, flags, error);
    if (fd < 0)
        return false;
    // O_RDONLY is 0 on Linux and cannot be tested as a bit, so the access part is masked out and
    // compared. Example: O_WRONLY | O_APPEND becomes WriteOnly | Append.
    const int access = flags & O_ACCMODE;
    QIODevice::OpenMode mode = access == O_RDONLY ? QIODevice::ReadOnly
        : access == O_WRONLY                      ? QIODevice::WriteOnly
                                                  : QIODevice::ReadWrite;
    if (flags & O_APPEND)
        mode |= QIODevice::Append;
    mode |= extra;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = QStringLiteral("'%1': %2").arg(path, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes)
{
    bytes->clear();
    const int fd = OpenRegularFile(path, O_RDONLY, error);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_size > maxBytes) {
        if (error)
            *error = QStringLiteral("'%1' is too large (%2 bytes)").arg(path).arg(qint64(st.st_size));
        ::close(fd);
        return false;
    }
    // Read up to what the size said, and on for a file that grows meanwhile, but never past the limit.
    QByteArray data(qsizetype(ok ? st.st_size : 0), '\0');
    qsizetype done = 0;
    while (ok) {
        if (done == data.size()) {
            if (done > maxBytes)
                break;
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(data.size()) + 65536)));
        }
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            done += n;
    }
    if (ok && done > maxBytes) {
        if (error)
            *error = QStringLiteral("'%1' is too large (more than %2 bytes)").arg(path).arg(maxBytes);
        ::close(fd);
        return false;
    }
    if (!ok && error)
        *error = QStringLiteral("'%1': %2").arg(path, ErrnoText(errno));
    ::close(fd);
    if (ok) {
        data.truncate(done);
        *bytes = std::move(data);
    }
    return ok;
}

// ---- TReplaceFile ----------------------------------------------------------------------------------------

TReplaceFile::TReplaceFile(const QString& path, LinkRule rule)
    : path_(path)
    , rule_(rule)
{
}

TReplaceFile::~TReplaceFile()
{
    Discard();
}

bool TReplaceFile::fail(const QString& what, int err)
{
    if (ok_ || error_.isEmpty())
        error_ =
            err ? QStringLiteral("%1 '%2': %3").arg(what, target_.isEmpty() ? path_ : target_, ErrnoText(err)) : what;
    ok_ = false;
    return false;
}

bool TReplaceFile::Open()
{
    Discard();
    error_.clear();
    ok_ = true;
    target_ = QFileInfo(path_).absoluteFilePath();
    struct stat st {};
    const bool present = ::lstat(QFile::encodeName(target_).constData(), &st) == 0;
    if (present && S_ISLNK(st.st_mode) && rule_ == LinkRule::UpdateTarget) {
        const QString target = resolveLinks(target_);
        if (target.isEmpty())
            return fail(QStringLiteral("'%1' is a chain of symbolic links that does not end").arg(path_), 0);
        const QString kind = PathKindText(target);
        if (!kind.isEmpty())
            return fail(
                QStringLiteral("'%1' links to '%2', which is not a regular file (it is %3)").arg(path_, target, kind),
                0);
        target_ = target;
    } else if (present && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) {
        return fail(NotRegularFileText(path_, kindOf(st)), 0);
    }
    // The mode of the file that is replaced (never that of a link's target under ReplaceLink).
    mode_t mode = newMode_;
    const QByteArray target = QFile::encodeName(target_);
    if (::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    temp_ = target + ".tmpXXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        return fail(QStringLiteral("Can't write"), err);
    }
    if (::fchmod(fd_, mode) != 0)
        return fail(QStringLiteral("Can't write"), errno);
    return true;
}

bool TReplaceFile::Write(const void* data, qint64 size)
{
    if (fd_ < 0 || !ok_)
        return ok_ ? fail(QStringLiteral("Nothing open to write for '%1'").arg(path_), 0) : false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("Can't write"), n < 0 ? errno : EIO);
        p += n;
        size -= n;
    }
    return true;
}

bool TReplaceFile::Commit()
{
    if (fd_ < 0) {
        if (ok_)
            fail(QStringLiteral("Nothing open to write for '%1'").arg(path_), 0);
        Discard();
        return false;
    }
    // The close reports what a delayed write could not store (a full disk, a lost network volume).
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(QStringLiteral("Can't write"), errno);
    if (ok_ && ::rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0)
        fail(QStringLiteral("Can't replace"), errno);
    if (!ok_) {
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

void TReplaceFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
    temp_.clear();
}

bool TReplaceFile::WriteWhole(const QString& path, const QByteArray& bytes, LinkRule rule, QString* error,
                              mode_t newFileMode)
{
    TReplaceFile file(path, rule);
    file.SetNewFileMode(newFileMode);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (!ok && error)
        *error = file.ErrorText();
    return ok;
}
