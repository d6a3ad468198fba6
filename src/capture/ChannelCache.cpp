#include "capture/ChannelCache.h"

#include "i18n/TDict.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

QString fileProblem(const char* what, const QString& file, int err)
{
    return tr_(what) + QStringLiteral(" \"") + QDir::toNativeSeparators(file) + QStringLiteral("\": ") + ErrnoText(err);
}

TCacheOutcome failed(const QString& message)
{
    TCacheOutcome out;
    out.message = message;
    return out;
}

void removeRows(const TCacheJob& job, TCacheOutcome* out)
{
    if (job.deleteRows)
        out->rowsDeleted = job.deleteRows(job.channel, &out->problems);
}

} // namespace

int AllocateOnDisk(int fd, qint64 offset, qint64 length)
{
    // posix_fallocate returns its error number instead of setting errno, so rc itself is tested
    // for an interrupted call.
    int rc;
    do
        rc = ::posix_fallocate(fd, off_t(offset), off_t(length));
    while (rc == EINTR);
    return rc;
}

TCacheOutcome ReserveChannelCache(const TCacheJob& job)
{
    if (job.file.isEmpty() || job.size <= 0)
        return failed(tr_("The channel has no buffer file or its size is 0"));
    // The check comes before anything is made: a drive that is not there gets no folder.
    const double sizeMB = double(job.size) / 1048576.0;
    QString message;
    if (job.checkDisk && !job.checkDisk(job.file, sizeMB + 2, &message))
        return failed(message);
    const QString folder = QFileInfo(job.file).absolutePath();
    if (!QDir().mkpath(folder))
        return failed(fileProblem("Cannot create the folder", folder, errno ? errno : EACCES));

    // The old cache stays whole until the new one is claimed to its last byte.
    TReplaceFile file(job.file);
    if (!file.Open())
        return failed(file.ErrorText());
    const TAllocateStep allocate = job.allocate ? job.allocate : TAllocateStep(AllocateOnDisk);
    // A size of 102400 bytes (100 records) takes a stride of 65565 and a last one of 36835, so the
    // strides end exactly at job.size.
    for (qint64 done = 0; done < job.size;) {
        const qint64 step = std::min(CacheStride, job.size - done);
        const int err = allocate(file.Handle(), done, step);
        if (err != 0) {
            file.Discard();
            return failed(fileProblem("Cannot reserve the buffer file", job.file, err));
        }
        done += step;
        if (job.progress)
            job.progress(done, job.size);
    }
    struct stat st {};
    // Allocating past the end also extends the file, so its length must now equal job.size. EIO
    // stands for both a failed fstat and a wrong length.
    if (::fstat(file.Handle(), &st) != 0 || st.st_size != job.size) {
        file.Discard();
        return failed(fileProblem("Cannot reserve the buffer file", job.file, EIO));
    }
    if (!file.Commit())
        return failed(file.ErrorText());

    TCacheOutcome out;
    out.ok = true;
    // Tables that could not be changed are listed in problems and leave ok true.
    removeRows(job, &out);
    return out;
}

TCacheOutcome DeleteChannelCacheFile(const TCacheJob& job)
{
    if (job.file.isEmpty())
        return failed(tr_("The channel has no buffer file or its size is 0"));
    // Something odd at the path (a folder, a FIFO) is not a cache: nothing is touched.
    const QString odd = OddFileText(job.file);
    if (!odd.isEmpty())
        return failed(odd);
    TCacheOutcome out;
    removeRows(job, &out);
    // A file that is already gone counts as deleted. On other errors out is returned as it is,
    // because the rows are already removed and the caller still needs their count.
    if (::unlink(QFile::encodeName(job.file).constData()) != 0 && errno != ENOENT) {
        out.message = fileProblem("Cannot delete the buffer file", job.file, errno);
        return out;
    }
    out.ok = true;
    return out;
}
