#pragma once
// The append/delete handshake shared by every data source of every process of the user: an append sequence
// (append, fill the fields, post) and a delete never run at the same time. One advisory lock file in the
// user's runtime folder excludes other processes; a mutex excludes the other threads of this process. The
// lock is re-entrant on one thread, so a delete inside an append sequence of the same thread goes through.

#include <QString>

namespace DbHandshake {

// Blocks until the handshake is free (or already held by this thread), then holds it.
void Acquire();
// Takes the handshake only when that needs no waiting; true when this thread holds it afterwards.
bool TryAcquire();
// Gives back one Acquire of this thread; the last one frees the handshake.
void Release();
// True when this thread holds the handshake.
bool HeldByThisThread();
// The lock file: AppPaths::RuntimeDir() + "Sorvane-VX.db.lock" unless set otherwise (tests).
QString LockFilePath();
void SetLockFilePath(const QString& path);

// Holds the handshake for a scope.
class Guard {
public:
    Guard() { Acquire(); }
    ~Guard() { Release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

} // namespace DbHandshake
