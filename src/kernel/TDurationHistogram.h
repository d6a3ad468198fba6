#pragma once
// Durations counted into fixed buckets, for a histogram metric (the time from a recording's end to its row in
// the day table, ...). One thread observes, another reads: every call takes the object's lock, which is held
// for a few additions only.

#include <QtGlobal>

#include <mutex>
#include <vector>

class TDurationHistogram {
public:
    // The buckets' upper bounds in seconds, ascending; a last bucket without bound takes the rest.
    explicit TDurationHistogram(std::vector<double> upperBounds);

    // A negative or undefined duration is not counted.
    void Observe(double seconds);

    struct TCounts {
        std::vector<double> bounds;
        std::vector<quint64> cumulative; // per bound: the durations up to it
        quint64 count = 0; // every duration counted
        double sum = 0; // their sum in seconds
    };
    TCounts Read() const;

private:
    mutable std::mutex lock_;
    std::vector<double> bounds_;
    std::vector<quint64> counts_; // per bucket, not cumulative; one more than the bounds
    double sum_ = 0;
};
