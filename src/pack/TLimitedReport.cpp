#include "pack/TLimitedReport.h"

#include "platform/clock/TClock.h"
#include "kernel/ErrorNotifier.h"

TLimitedReport::TLimitedReport(TClock* clock)
    : clock_(clock ? clock : &TClock::Instance())
{
}

void TLimitedReport::SetClock(TClock* clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock ? clock : &TClock::Instance();
}

void TLimitedReport::Report(const QString& step, const QString& details)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const qint64 now = clock_->WallMs();
        const QString key = step + QLatin1Char('\n') + details;
        const auto it = lastMs_.constFind(key);
        if (it != lastMs_.constEnd() && now - it.value() < RepeatMs && now >= it.value())
            return;
        lastMs_.insert(key, now);
    }
    ShowErrorAndJournal(step, details);
}
