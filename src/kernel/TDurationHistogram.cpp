/*
 * Adds each duration to the one bucket found by binary search in the sorted bounds; Read turns the
 * buckets into running totals under the lock that Observe takes.
 */
#include "kernel/TDurationHistogram.h"

#include <algorithm>
#include <cmath>

TDurationHistogram::TDurationHistogram(std::vector<double> upperBounds)
    : bounds_(std::move(upperBounds))
    , counts_(bounds_.size() + 1, 0)
{
    std::sort(bounds_.begin(), bounds_.end());
}

void TDurationHistogram::Observe(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return;
    // lower_bound makes a bound inclusive: with bounds 1 and 5, 1.0 goes to bucket 0, 1.5 to
    // bucket 1 and 7 to the last one.
    const auto bucket = size_t(std::lower_bound(bounds_.begin(), bounds_.end(), seconds) - bounds_.begin());
    std::lock_guard<std::mutex> lock(lock_);
    ++counts_[bucket];
    sum_ += seconds;
}

TDurationHistogram::TCounts TDurationHistogram::Read() const
{
    TCounts out;
    out.bounds = bounds_;
    std::lock_guard<std::mutex> lock(lock_);
    quint64 running = 0;
    for (size_t k = 0; k < bounds_.size(); ++k) {
        running += counts_[k];
        out.cumulative.push_back(running);
    }
    out.count = running + counts_.back();
    out.sum = sum_;
    return out;
}
