#pragma once
// The audit log: one JSON object per line, appended, never rewritten. Each entry carries its number, the time
// (UTC), who, from where, what ("login", "login-failed", "logout", "play", "download", "comment", "comment-failed",
// "user-add", "user-passwd", "user-remove"), which call ("mm.dd.yy/recno") and a detail, then "prev" (the
// hash of the entry before it; 64 zeros for the first) and "hash" (BLAKE2b-256 of the entry's compact JSON
// without "hash"). A changed entry breaks its own hash, a removed one the next entry's "prev". The last
// entry's number and hash are also kept in "<log>.head" (replaced whole after every append), so a cut-off
// end of the log is found too.
//
// Appends from several processes (the service, sorvactl) exclude each other with an advisory lock on the log.
// Threads: Append may be called from any thread. Appends that arrive while one is being written are written
// together next (one write, one flush to the disk, one head), each still returning only once its entry is on
// the disk: a hundred players starting at once wait for a few flushes, not for a hundred.

#include <QList>
#include <QMutex>
#include <QWaitCondition>
#include <QString>

#include <vector>

struct TAuditEntry {
    QString user, from, event, call, detail;
};

struct TAuditRecord : TAuditEntry {
    qint64 seq = 0;
    QString time;
};

struct TAuditCheck {
    bool ok = true;
    qint64 entries = 0;
    qint64 badLine = 0; // 1-based line of the first fault; 0 when none or when the end is missing
    QString problem;
};

class TWebAudit {
public:
    explicit TWebAudit(QString file);
    const QString& File() const { return file_; }

    // Appends one entry. False with *error when the log cannot be written (the caller refuses the action it
    // was about to log, so nothing happens unrecorded).
    bool Append(const TAuditEntry& entry, QString* error = nullptr);

    // Reads every entry (a damaged line stops the reading).
    QList<TAuditRecord> Read(QString* error = nullptr) const;

    // Checks the whole chain and the head file.
    TAuditCheck Verify() const;

private:
    struct Pending {
        const TAuditEntry* entry = nullptr;
        bool done = false;
        bool ok = false;
        QString error;
    };
    // Writes the entries after the log's last one, all or none; false with *error.
    bool appendAll(const std::vector<Pending*>& batch, QString* error);

    const QString file_;
    QMutex queueLock_;
    QWaitCondition written_; // a batch has been written (or refused)
    std::vector<Pending*> queue_; // GUARDED_BY(queueLock_): entries waiting for the next batch
    bool writing_ = false; // GUARDED_BY(queueLock_): a thread writes a batch now
};
