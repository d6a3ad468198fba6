#pragma once
// How the program opens a file by path and how it replaces a file as a whole. Every path is untrusted: a FIFO,
// a device or a directory may stand where a file is expected, a symbolic link may point anywhere.
//
// Opening: OpenRegularFile never blocks (a FIFO without a writer would hold the caller for good) and hands
// out a descriptor only for a regular file; anything else is refused with a text that names the path and
// says what stands there ("'/x/T.cds' is not a regular file (it is a FIFO)"). Callers then go on as they do
// for a missing or damaged file.
//
// Replacing: TReplaceFile writes the new contents under a temporary name in the target's folder and renames
// it over the target only after every write and the close succeeded; on any failure the old file stays as it
// was and the caller gets the error. Two rules for symbolic links:
//   - files the program generates whole (tables, maps, lists, pack state, activation and autostart files,
//     keys) are never written through a link: the rename replaces the link itself, its target is untouched;
//   - configuration files a person may link on purpose (".CFQ", ".tsk", the registry file) keep the link and
//     have its target replaced, when that target is a regular file (or does not exist yet); anything else
//     behind the link is an error.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// Size, modification time and inode of a file (following links), to tell whether someone changed or replaced
// it; all zero when nothing is there.
struct TFileStamp {
    bool exists = false;
    qint64 size = 0, mtimeNs = 0;
    quint64 inode = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const QString& path);

// What stands at a path when it is not a regular file, for messages: "a directory", "a FIFO", "a device",
// "a socket", "a symbolic link" (only when links are not followed); empty for a regular file or nothing.
QString PathKindText(const QString& path, bool followLinks = true);

// "'PATH' is not a regular file (it is KIND)"; kind as PathKindText gives it.
QString NotRegularFileText(const QString& path, const QString& kind);

// The message for something other than a regular file at a path (following links): NotRegularFileText for a
// FIFO, a device, a directory or a socket; empty for a regular file and for nothing at all (callers keep their
// own "does not exist").
QString OddFileText(const QString& path);

// open(2) of a regular file without blocking: flags as for open(2) (O_CLOEXEC is added, O_NONBLOCK is used
// for the open only; O_NOFOLLOW refuses a link at the path). A path that names anything but a regular file is
// refused before it is opened. Returns the descriptor, or -1 with errno set (EISDIR for a directory, ENXIO
// for any other kind of file, ELOOP for a refused link) and *error, when given, holding a one-line text that
// names the path.
int OpenRegularFile(const QString& path, int flags, QString* error = nullptr, mode_t mode = 0644);

// A QFile on a regular file opened as OpenRegularFile does (flags as for open(2), extra modes such as
// Unbuffered added); the QFile owns the descriptor. False with *error, when given, naming the path.
bool OpenRegularQFile(QFile& file, const QString& path, int flags, QString* error = nullptr,
                      QIODevice::OpenMode extra = {});

// Reads a whole regular file (opened as OpenRegularFile does). A file larger than maxBytes is refused. False
// with *error, when given, naming the path and the cause.
bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error = nullptr,
                     qint64 maxBytes = qint64(1) << 30);

class TReplaceFile {
public:
    enum class LinkRule {
        ReplaceLink, // generated files: a link at the path is replaced, never written through
        UpdateTarget, // configuration files: the link stays, its regular-file target is replaced
    };

    explicit TReplaceFile(const QString& path, LinkRule rule = LinkRule::ReplaceLink);
    ~TReplaceFile(); // a temporary that was not committed is removed
    TReplaceFile(const TReplaceFile&) = delete;
    TReplaceFile& operator=(const TReplaceFile&) = delete;

    // The mode of a file that did not exist before (an existing file keeps its own). Before Open.
    void SetNewFileMode(mode_t mode) { newMode_ = mode; }
    // Creates the temporary file. False with ErrorText when the target may not be replaced or the temporary
    // cannot be made.
    bool Open();
    // Appends bytes to the temporary; a failure is kept and makes Commit fail.
    bool Write(const void* data, qint64 size);
    // The temporary's descriptor for work Write does not do (claiming space); -1 when none is open. A failure
    // there is the caller's to report: it Discards.
    int Handle() const { return fd_; }
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Closes the temporary and renames it over the target, when every step so far succeeded; otherwise
    // removes the temporary and leaves the target as it was. False with ErrorText on any failure.
    bool Commit();
    // Drops the temporary; the target stays as it was.
    void Discard();

    // The path that is replaced (the link's target under UpdateTarget); set by Open.
    const QString& TargetPath() const { return target_; }
    const QString& ErrorText() const { return error_; }

    // The whole job in one call. The error text, when given, names the path and the cause.
    static bool WriteWhole(const QString& path, const QByteArray& bytes, LinkRule rule = LinkRule::ReplaceLink,
                           QString* error = nullptr, mode_t newFileMode = 0644);

private:
    bool fail(const QString& what, int err);

    QString path_;
    QString target_;
    QByteArray temp_;
    LinkRule rule_;
    mode_t newMode_ = 0644;
    int fd_ = -1;
    bool ok_ = false;
    QString error_;
};
