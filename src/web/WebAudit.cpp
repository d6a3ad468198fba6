/*
 * Keeps the audit log as one JSON object per line, each carrying the hash of the entry before it,
 * plus a head file with the number and hash of the last entry. Append gathers the entries of
 * concurrent threads into batches, and appendAll writes a batch under a file lock: log first, then
 * head, with the log cut back when either fails. Read lists the entries without checking hashes;
 * Verify recomputes the chain from the first line and compares its end with the head.
 */
#include "web/WebAudit.h"

#include "platform/ErrnoText.h"

#include "kernel/FdIo.h"
#include "platform/files/SafeFile.h"
#include "web/WebCrypto.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The "prev" of the first entry, which has none before it. Writing and Verify both start from this
// value, so changing it would make existing logs fail the check.
const QByteArray kNoPrevious(64, '0');

QString headFile(const QString& log)
{
    return log + QStringLiteral(".head");
}

// The hash of an entry: its compact JSON without "hash" (QJsonObject orders its keys, so the text is one).
QByteArray entryHash(QJsonObject o)
{
    // The object is a copy, so the caller keeps its "hash". Removing it lets Verify pass a stored
    // entry and get the same text that appendAll hashed before adding the field.
    o.remove(QStringLiteral("hash"));
    return WebCrypto::Blake2bHex(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The defaults describe an empty log: the first entry then gets number 1, at offset 0.
struct LastEntry {
    qint64 size = 0; // of the log: where the next entry goes
    qint64 seq = 0;
    QByteArray hash = kNoPrevious;
};

// The last complete line of the open log.
bool lastEntry(int fd, LastEntry* last, QString* error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return (*error = ErrnoText(errno)), false;
    const qint64 size = st.st_size;
    last->size = size;
    if (size == 0)
        return true;
    // Only the end is read, so an append costs the same however long the log is: for 1000000
    // bytes, the 65536 from offset 934464.
    const qint64 tail = std::min<qint64>(size, qint64(64) * 1024);
    QByteArray buf(tail, '\0');
    if (::pread(fd, buf.data(), size_t(tail), size - tail) != tail)
        return (*error = QStringLiteral("cannot read the end of the audit log")), false;
    // Appending after an unfinished line would join two entries into one, so the append is refused
    // instead.
    if (!buf.endsWith('\n'))
        return (*error = QStringLiteral("the audit log ends inside an entry")), false;
    buf.chop(1);
    // With a single line in the buffer lastIndexOf gives -1, and the line starts at 0.
    const QByteArray line = buf.mid(buf.lastIndexOf('\n') + 1);
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.isEmpty())
        return (*error = QStringLiteral("the last entry of the audit log is damaged")), false;
    last->seq = o.value(QStringLiteral("seq")).toInteger();
    last->hash = o.value(QStringLiteral("hash")).toString().toLatin1();
    return true;
}

} // namespace

TWebAudit::TWebAudit(QString file)
    : file_(std::move(file))
{
}

bool TWebAudit::Append(const TAuditEntry& entry, QString* error)
{
    // The queue holds pointers to this stack object, so the function must not return before done
    // is set, which happens under queueLock_ once the writer has finished with the entry.
    Pending me{&entry, false, false, {}};
    QMutexLocker guard(&queueLock_);
    queue_.push_back(&me);
    // The first thread to find nobody writing writes every entry queued so far, its own among them; the others
    // wait until a batch has taken theirs.
    while (!me.done) {
        if (writing_) {
            written_.wait(&queueLock_);
            continue;
        }
        writing_ = true;
        std::vector<Pending*> batch;
        // Taking the whole queue and then unlocking lets other threads queue during the disk
        // write; their entries form the next batch. If B and C queue while A writes, whichever
        // wakes first writes both.
        batch.swap(queue_);
        guard.unlock();
        QString why;
        const bool ok = appendAll(batch, &why);
        guard.relock();
        // A batch succeeds or fails as a whole, so every waiting caller gets the same result and
        // reason.
        for (Pending* p : batch) {
            p->ok = ok;
            p->error = why;
            p->done = true;
        }
        // Cleared before the wake-up, so that a woken thread whose entry is still queued can
        // become the next writer.
        writing_ = false;
        written_.wakeAll();
    }
    if (!me.ok && error)
        *error = me.error;
    return me.ok;
}

bool TWebAudit::appendAll(const std::vector<Pending*>& batch, QString* err)
{
    const int fd = OpenRegularFile(file_, O_RDWR | O_CREAT | O_NOFOLLOW, err, 0600);
    if (fd < 0)
        return false;
    // Closing the descriptor also releases the flock, so every return after the open goes through
    // here.
    auto done = [&](bool ok) {
        ::close(fd);
        return ok;
    };
    // writing_ orders only the threads using this object; the file lock also keeps out another
    // process or object appending to the same log. The last entry must be read after it, or two
    // writers could continue from the same one.
    if (::flock(fd, LOCK_EX) != 0)
        return (*err = QStringLiteral("cannot lock the audit log '%1'").arg(file_)), done(false);
    LastEntry last;
    if (!lastEntry(fd, &last, err))
        return (*err = QStringLiteral("%1: %2").arg(file_, *err)), done(false);
    QByteArray lines;
    qint64 seq = last.seq;
    QByteArray hash = last.hash;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const Pending* p : batch) {
        const TAuditEntry& entry = *p->entry;
        // Numbers and hashes run on through the batch: after entry 41, two entries become 42 and
        // 43, with 43 carrying the hash of 42 as "prev".
        QJsonObject o{{QStringLiteral("seq"), ++seq},           {QStringLiteral("time"), now},
                      {QStringLiteral("user"), entry.user},     {QStringLiteral("from"), entry.from},
                      {QStringLiteral("event"), entry.event},   {QStringLiteral("call"), entry.call},
                      {QStringLiteral("detail"), entry.detail}, {QStringLiteral("prev"), QString::fromLatin1(hash)}};
        // Computed before "hash" is inserted, and carried into the next turn as its "prev".
        hash = entryHash(o);
        o.insert(QStringLiteral("hash"), QString::fromLatin1(hash));
        lines += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    // The batch goes out in one write at the old end and is synced before the head is touched, so
    // the head does not name entries that have not reached the disk.
    if (!WriteAllAt(fd, lines.constData(), size_t(lines.size()), last.size) || ::fdatasync(fd) != 0) {
        *err = QStringLiteral("cannot write the audit log '%1': %2").arg(file_, ErrnoText(errno));
        // A part of the entries written before the disk refused the rest would end the log inside an entry: cut
        // it off.
        if (::ftruncate(fd, last.size) != 0)
            *err += QStringLiteral(" (and the part written stays: %1)").arg(ErrnoText(errno));
        return done(false);
    }
    const QByteArray head =
        QJsonDocument(QJsonObject{{QStringLiteral("seq"), seq}, {QStringLiteral("hash"), QString::fromLatin1(hash)}})
            .toJson(QJsonDocument::Compact);
    // The head is what reveals entries cut from the end: the chain of a shortened log is still
    // consistent in itself.
    if (!TReplaceFile::WriteWhole(headFile(file_), head, TReplaceFile::LinkRule::ReplaceLink, err, 0600)) {
        // The actions are refused, so the log must not claim them, and log and head must stay of one moment: take
        // the entries back.
        if (::ftruncate(fd, last.size) != 0 || ::fdatasync(fd) != 0)
            *err += QStringLiteral(" (and the entries stay in the log without their head: %1)").arg(ErrnoText(errno));
        return done(false);
    }
    return done(true);
}

QList<TAuditRecord> TWebAudit::Read(QString* error) const
{
    QList<TAuditRecord> out;
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(file_, &bytes, &why)) {
        // A log that does not exist yet is simply an empty list; an error is reported only for a
        // file that is there but unreadable.
        if (error && QFile::exists(file_))
            *error = why;
        return out;
    }
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // Reading stops at the first damaged line, and the records before it are still returned
        // along with the error.
        if (o.isEmpty()) {
            if (error)
                *error = QStringLiteral("a damaged line in the audit log");
            break;
        }
        TAuditRecord r;
        r.seq = o.value(QStringLiteral("seq")).toInteger();
        r.time = o.value(QStringLiteral("time")).toString();
        r.user = o.value(QStringLiteral("user")).toString();
        r.from = o.value(QStringLiteral("from")).toString();
        r.event = o.value(QStringLiteral("event")).toString();
        r.call = o.value(QStringLiteral("call")).toString();
        r.detail = o.value(QStringLiteral("detail")).toString();
        out.append(r);
    }
    return out;
}

TAuditCheck TWebAudit::Verify() const
{
    TAuditCheck c;
    auto fail = [&](qint64 line, const QString& problem) {
        c.ok = false;
        c.badLine = line;
        c.problem = problem;
        return c;
    };
    QByteArray bytes;
    QString why;
    const bool exists = QFile::exists(file_);
    if (exists && !ReadRegularFile(file_, &bytes, &why))
        return fail(0, why);
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return fail(bytes.count('\n') + 1, QStringLiteral("the log ends inside an entry"));
    QByteArray prev = kNoPrevious;
    qint64 lineNo = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        ++lineNo;
        // Splitting "a\nb\n" gives a third, empty piece, which is the normal end. An empty line
        // anywhere else goes on to the parser and is reported.
        if (line.isEmpty() && lineNo == bytes.count('\n') + 1)
            break;
        QJsonParseError pe{};
        const QJsonObject o = QJsonDocument::fromJson(line, &pe).object();
        if (pe.error != QJsonParseError::NoError || o.isEmpty())
            return fail(lineNo, QStringLiteral("the entry is no JSON object"));
        // Numbers must run without gaps from 1: with two entries passed, a third line numbered 4
        // is reported as 4 where 3 was due.
        if (o.value(QStringLiteral("seq")).toInteger() != c.entries + 1)
            return fail(lineNo,
                        QStringLiteral("entry number %1 where %2 was due (an entry was removed or moved)")
                            .arg(o.value(QStringLiteral("seq")).toInteger())
                            .arg(c.entries + 1));
        if (o.value(QStringLiteral("prev")).toString().toLatin1() != prev)
            return fail(lineNo, QStringLiteral("the entry does not follow the one before it (an entry was removed)"));
        const QByteArray hash = o.value(QStringLiteral("hash")).toString().toLatin1();
        // Any altered field changes the recomputed hash. An entry rehashed after a change passes
        // here, but then the "prev" of the next entry, or the head for the last one, no longer
        // matches.
        if (entryHash(o) != hash)
            return fail(lineNo, QStringLiteral("the entry was changed after it was written"));
        prev = hash;
        ++c.entries;
    }
    QByteArray head;
    if (!ReadRegularFile(headFile(file_), &head, &why)) {
        // No entries and no head file is the state before the first append, not a loss.
        if (c.entries == 0 && !QFile::exists(headFile(file_)))
            return c;
        return fail(
            0, QStringLiteral("the head file '%1' is missing: the log cannot be shown complete").arg(headFile(file_)));
    }
    // After the loop prev holds the hash of the last entry, so number and hash must both match. A
    // log ending at 8 under a head saying 10 is reported with both numbers.
    const QJsonObject h = QJsonDocument::fromJson(head).object();
    if (h.value(QStringLiteral("seq")).toInteger() != c.entries
        || h.value(QStringLiteral("hash")).toString().toLatin1() != prev)
        return fail(
            0,
            QStringLiteral("the log ends at entry %1 but %2 entries were written (entries at the end were removed)")
                .arg(c.entries)
                .arg(h.value(QStringLiteral("seq")).toInteger()));
    return c;
}
