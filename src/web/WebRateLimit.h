#pragma once
// Sign-in attempts, limited per key (an account name, a client address): after `failures` failed attempts
// within `window`, further attempts for that key are refused until the oldest of them leaves the window. A
// success clears the key's failures. Keys seen are bounded: the oldest are dropped when too many pile up.
//
// Threads: every method takes the object's lock. The clock is injectable (seconds, monotonic).

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

class TWebRateLimit {
public:
    using Clock = std::function<qint64()>; // seconds
    TWebRateLimit(int failures, int windowSeconds, Clock clock = {});

    // Whether an attempt for key may go ahead now; when not, *retryAfter (when given) holds the seconds to wait.
    bool Allowed(const QString& key, qint64* retryAfter = nullptr);
    void Failed(const QString& key);
    void Succeeded(const QString& key);

private:
    qint64 now() const;
    void prune(QList<qint64>& times, qint64 t) const;

    const int failures_;
    const int window_;
    const Clock clock_;
    QMutex lock_;
    QHash<QString, QList<qint64>> failed_; // GUARDED_BY(lock_)
};
