#pragma once
// TLimitedReport: reports a failure (journal and notifier), at most once a minute for the same step and details.
// A full disk is retried every few seconds; its report must not flood the journal. Thread-safe.

#include <QHash>
#include <QString>

#include <mutex>

class TClock;

class TLimitedReport {
public:
    // The same failure is reported again only after this long.
    static constexpr qint64 RepeatMs = 60000;

    explicit TLimitedReport(TClock* clock = nullptr);
    void SetClock(TClock* clock);
    // Reports unless the same step and details were reported less than RepeatMs ago.
    void Report(const QString& step, const QString& details);

private:
    std::mutex mutex_;
    TClock* clock_;
    QHash<QString, qint64> lastMs_;
};
