#pragma once
// Single-instance guard: an advisory lock (flock) on a lock file named after the executable in the per-user
// runtime folder. The lock is held while the object lives and is released by the system when the process ends,
// however it ends.

#include <QString>

class TInstanceLock {
public:
    // Tries to take the lock on RuntimeDir() + name + ".lock" (or on lockFile when given).
    explicit TInstanceLock(const QString& name, const QString& lockFile = QString());
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // True when another process holds the lock, or the lock file could not be used (counts as "another copy
    // runs", as a failed mutex did).
    bool AnotherInstance() const { return fd_ < 0; }
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    int fd_ = -1;
};
