#include "platform/clock/TClock.h"

#include <algorithm>

TClock::TClock(QObject* parent)
    : QObject(parent)
{
    for (auto& s : streamed_)
        s.store(false);
    for (auto& m : streamMs_)
        m.store(0);
}

TClock::~TClock()
{
    // Timers may outlive the clock. Without it they skip Unregister and arm on the wall timer.
    for (TClockTimer* t : timers_)
        t->clock_ = nullptr;
}

TClock& TClock::Instance()
{
    static TClock clock;
    return clock;
}

qint64 TClock::WallMs() const
{
    if (wall_)
        return wall_();
    return QDateTime::currentMSecsSinceEpoch();
}

void TClock::SetWallSource(std::function<qint64()> source)
{
    wall_ = std::move(source);
}

qint64 TClock::NowMs(int source) const
{
    if (ValidSource(source) && streamed_[size_t(source)].load())
        return streamMs_[size_t(source)].load();
    return WallMs();
}

QDateTime TClock::Now(int source) const
{
    return QDateTime::fromMSecsSinceEpoch(NowMs(source));
}

bool TClock::IsStreamDriven(int source) const
{
    return ValidSource(source) && streamed_[size_t(source)].load();
}

void TClock::AttachStream(int source, qint64 startMs)
{
    if (!ValidSource(source))
        return;
    // The time is stored before the flag, so whoever sees the source as streamed does not read a
    // stale time.
    streamMs_[size_t(source)].store(startMs);
    streamed_[size_t(source)].store(true);
    Rearm(source);
}

void TClock::DetachStream(int source)
{
    if (!ValidSource(source) || !streamed_[size_t(source)].load())
        return;
    streamed_[size_t(source)].store(false);
    // Timers start a full interval again on the wall clock; the part already elapsed is not
    // carried over.
    Rearm(source);
}

void TClock::AdvanceStream(int source, qint64 nowMs)
{
    if (!IsStreamDriven(source))
        return;
    auto& now = streamMs_[size_t(source)];
    if (nowMs < now.load())
        nowMs = now.load();
    // Fire the due timers one at a time, earliest first; a handler may enable, disable or delete timers, so
    // the list is searched again after every firing. Time stands at each deadline while its timer fires.
    for (;;) {
        TClockTimer* due = nullptr;
        for (TClockTimer* t : timers_) {
            if (t->source_ == source && t->streamArmed_ && t->deadline_ <= nowMs
                && (!due || t->deadline_ < due->deadline_))
                due = t;
        }
        if (!due)
            break;
        if (due->deadline_ > now.load())
            now.store(due->deadline_);
        due->FireFromStream();
    }
    now.store(nowMs);
}

void TClock::Register(TClockTimer* timer)
{
    timers_.push_back(timer);
}

void TClock::Unregister(TClockTimer* timer)
{
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TClock::Rearm(int source)
{
    for (TClockTimer* t : timers_) {
        if (t->source_ == source && t->enabled_)
            t->Arm();
    }
}

// ---------------------------------------------------------------------------------------------------------------

TClockTimer::TClockTimer(int source, QObject* parent, TClock* clock)
    : QObject(parent)
    , clock_(clock ? clock : &TClock::Instance())
    , source_(source)
{
    clock_->Register(this);
    wallTimer_.setTimerType(Qt::PreciseTimer);
    connect(&wallTimer_, &QTimer::timeout, this, [this] {
        if (enabled_)
            Q_EMIT Timeout();
    });
}

TClockTimer::~TClockTimer()
{
    if (clock_)
        clock_->Unregister(this);
}

void TClockTimer::SetInterval(int ms)
{
    interval_ = std::max(0, ms);
    if (enabled_)
        Arm();
}

void TClockTimer::SetEnabled(bool enabled)
{
    // Enabling a running timer does not restart its interval; SetInterval does.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_) {
        Arm();
    } else {
        wallTimer_.stop();
        streamArmed_ = false;
    }
}

void TClockTimer::Arm()
{
    // Both drives are cleared first, so a timer is never left running on wall and stream time
    // together.
    wallTimer_.stop();
    streamArmed_ = false;
    // An interval of 0 leaves the timer enabled but idle. Armed on a stream, its deadline would
    // never move on and AdvanceStream would fire it endlessly.
    if (!enabled_ || interval_ <= 0)
        return;
    if (clock_ && clock_->IsStreamDriven(source_)) {
        deadline_ = clock_->NowMs(source_) + interval_;
        streamArmed_ = true;
    } else {
        wallTimer_.start(interval_);
    }
}

void TClockTimer::FireFromStream()
{
    // A periodic timer: the next deadline is set before the handler runs, so a handler that disables or
    // restarts the timer has the last word.
    deadline_ += interval_;
    Q_EMIT Timeout();
}
