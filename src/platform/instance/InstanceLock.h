#pragma once
// Single-instance guard: an advisory lock (flock) on a lock file named after the executable in the per-user
// runtime folder. The lock is held while the object lives and is released by the system when the process ends,
// however it ends.

#include <QString>

class TInstanceLock {
public:
    enum class State {
        Taken, // this process holds the lock
        AnotherInstance, // another process holds it
        Unusable, // the lock file could not be used (ErrorText() says why)
    };

    // Tries to take the lock on RuntimeDir() + name + ".lock" (or on lockFile when given).
    explicit TInstanceLock(const QString& name, const QString& lockFile = QString());
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    State Result() const { return state_; }
    // True unless this process holds the lock: a lock that cannot be taken counts as "another copy runs", as a
    // failed mutex did.
    bool AnotherInstance() const { return state_ != State::Taken; }
    // Why the lock is not held: "another copy is running (lock file ...)" or "cannot take the lock file ...: ...";
    // empty when it is.
    const QString& ErrorText() const { return error_; }
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    QString error_;
    State state_ = State::Unusable;
    int fd_ = -1;
};
