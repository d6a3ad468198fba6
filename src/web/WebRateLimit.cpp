/*
 * Counts recent failures per key in a sliding window. A caller asks Allowed before an attempt and
 * reports the outcome with Failed or Succeeded; the three share one locked table of failure times,
 * oldest first.
 */
#include "web/WebRateLimit.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {
constexpr qsizetype kMaxKeys = 100000;
}

TWebRateLimit::TWebRateLimit(int failures, int windowSeconds, Clock clock)
    : failures_(failures)
    , window_(windowSeconds)
    , clock_(std::move(clock))
{
}

qint64 TWebRateLimit::now() const
{
    if (clock_)
        return clock_();
    // Started once, at the first use, and shared by all objects without a clock of their own; only
    // differences between times matter.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed() / 1000;
}

void TWebRateLimit::prune(QList<qint64>& times, qint64 t) const
{
    // With a window of 60 at time 100, a failure at 40 is dropped and one at 41 stays.
    while (!times.isEmpty() && times.first() <= t - window_)
        times.removeFirst();
}

bool TWebRateLimit::Allowed(const QString& key, qint64* retryAfter)
{
    QMutexLocker guard(&lock_);
    const auto it = failed_.find(key);
    if (it == failed_.end())
        return true;
    const qint64 t = now();
    prune(*it, t);
    if (it->size() < failures_)
        return true;
    // With a window of 60, an oldest failure at 50 and the time 80, the wait is 30 seconds.
    if (retryAfter)
        *retryAfter = std::max<qint64>(1, it->first() + window_ - t);
    return false;
}

void TWebRateLimit::Failed(const QString& key)
{
    QMutexLocker guard(&lock_);
    const qint64 t = now();
    if (failed_.size() >= kMaxKeys && !failed_.contains(key)) {
        // Keep the table bounded under a flood of made-up names: forget the keys with nothing left in the window.
        failed_.removeIf([&](auto& entry) {
            prune(entry.value(), t);
            return entry.value().isEmpty();
        });
        if (failed_.size() >= kMaxKeys)
            failed_.erase(failed_.begin());
    }
    QList<qint64>& times = failed_[key];
    prune(times, t);
    times.append(t);
    // Keeping only the newest failures_ times makes the first one the failure whose expiry lets
    // the key in again.
    while (times.size() > failures_)
        times.removeFirst();
}

void TWebRateLimit::Succeeded(const QString& key)
{
    QMutexLocker guard(&lock_);
    failed_.remove(key);
}
