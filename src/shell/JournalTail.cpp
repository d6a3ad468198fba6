/*
 * Reads what a journal file has gained since the last call and splits it into finished lines and
 * an unfinished end. The offset moves past finished lines only, so the open end is read again,
 * longer, next time.
 */
#include "shell/JournalTail.h"

#include "platform/files/SafeFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString PlainLineEnds(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // Pairs go first; otherwise one "\r\n" would become two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TJournalTail::TJournalTail(qint64 maxBytes)
    : maxBytes_(maxBytes)
{
}

void TJournalTail::Reset()
{
    started_ = false;
    fileName_.clear();
    offset_ = 0;
    device_ = inode_ = -1;
    afterCr_ = false;
}

TJournalTail::TPiece TJournalTail::Read(const QString& fileName)
{
    TPiece piece;
    QFile f; // only a regular file, opened without blocking: a FIFO named like a day's journal would hang the window
    struct stat st {};
    if (!OpenRegularQFile(f, fileName, O_RDONLY) || fstat(f.handle(), &st) != 0) {
        // Forgetting the position makes the next successful read start from the beginning.
        Reset();
        piece.anew = true;
        return piece;
    }
    const qint64 size = qint64(st.st_size);
    // Another name, another inode or a file shorter than the offset means the remembered position
    // no longer applies.
    if (!started_ || fileName != fileName_ || qint64(st.st_dev) != device_ || qint64(st.st_ino) != inode_
        || size < offset_) {
        piece.anew = true;
        started_ = true;
        fileName_ = fileName;
        device_ = qint64(st.st_dev);
        inode_ = qint64(st.st_ino);
        offset_ = 0;
        afterCr_ = false;
    }
    // maxBytes_ bounds the position in the file, not the size of one read.
    const qint64 wanted = std::min(size, maxBytes_) - offset_;
    if (wanted <= 0 || !f.seek(offset_))
        return piece;
    QByteArray bytes = f.read(wanted);
    qint64 skipped = 0;
    if (afterCr_ && bytes.startsWith('\n')) {
        bytes.remove(0, 1); // the second half of a "\r\n" whose "\r" ended the last piece
        skipped = 1;
        afterCr_ = false;
    }
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] != '\n' && bytes[end - 1] != '\r')
        --end;
    if (end > 0)
        afterCr_ = bytes[end - 1] == '\r';
    piece.lines = PlainLineEnds(bytes.left(end));
    piece.open = PlainLineEnds(bytes.mid(end));
    // With "ab\ncd", end is 3: "cd" goes out as open and the next read starts at its "c". A
    // dropped "\n" must be counted too, or it would be read again.
    offset_ += skipped + end;
    return piece;
}
