#pragma once
// The one clock of capture, listing and packing.
//
// Every time source (a card slot 0..7) reads the wall clock, unless a card drives it with its sample clock: a
// virtual card played as fast as possible attaches its slot as a stream, starting at the wall-clock moment the
// card opens, and advances it by the samples it delivers (start + samples / rate). Off-delays, record start
// times and lengths are then counted in sample time, so a one-hour file gives the same cut points and times in
// seconds as in one hour of real time.
//
// Timers (TClockTimer) of a wall-driven source are QTimers; those of a stream-driven source fire inside
// AdvanceStream, in deadline order, before the block that reaches their deadline is handed on.
//
// The wall clock itself can be replaced (tests, alarms that must cross midnight). Reading the time is safe from
// any thread; attaching, advancing and the timers belong to the thread that owns the clock.

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

class TClockTimer;

class TClock : public QObject {
    Q_OBJECT
public:
    static constexpr int SourceCount = 8; // card slots
    static constexpr int WallSource = -1; // the wall clock itself

    explicit TClock(QObject* parent = nullptr);
    ~TClock() override;

    // The process-wide clock.
    static TClock& Instance();

    // The wall clock in milliseconds since the epoch (UTC).
    qint64 WallMs() const;
    // Replaces the wall clock (an empty function restores the system clock).
    void SetWallSource(std::function<qint64()> source);

    // Time of a source in milliseconds since the epoch: its stream time while a card drives it, the wall
    // clock otherwise (and for sources outside 0..7).
    qint64 NowMs(int source) const;
    // The same as local date and time.
    QDateTime Now(int source) const;
    bool IsStreamDriven(int source) const;

    // A card starts driving the source; its time starts at startMs. Running timers of the source restart
    // in stream time.
    void AttachStream(int source, qint64 startMs);
    // The source's time moves to nowMs (never backwards); every timer whose deadline has come fires, earliest
    // first. A periodic timer that stays enabled fires again each interval that fits.
    void AdvanceStream(int source, qint64 nowMs);
    // The source returns to the wall clock; running timers of the source restart as wall-clock timers.
    void DetachStream(int source);

private:
    friend class TClockTimer;
    void Register(TClockTimer* timer);
    void Unregister(TClockTimer* timer);
    void Rearm(int source);
    static bool ValidSource(int source) { return source >= 0 && source < SourceCount; }

    std::function<qint64()> wall_;
    std::array<std::atomic<bool>, SourceCount> streamed_{};
    std::array<std::atomic<qint64>, SourceCount> streamMs_{};
    std::vector<TClockTimer*> timers_;
};

// A timer with the semantics of a form timer: enabling a running timer does not restart it; changing the
// interval of a running timer restarts it; it repeats until disabled. An interval of 0 never fires.
class TClockTimer : public QObject {
    Q_OBJECT
public:
    explicit TClockTimer(int source, QObject* parent = nullptr, TClock* clock = nullptr);
    ~TClockTimer() override;

    void SetInterval(int ms);
    int Interval() const { return interval_; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    int Source() const { return source_; }

Q_SIGNALS:
    void Timeout();

private:
    friend class TClock;
    void Arm();
    void FireFromStream();

    TClock* clock_;
    int source_;
    int interval_ = 1000;
    bool enabled_ = false;
    qint64 deadline_ = 0; // stream time of the next firing while stream-driven
    bool streamArmed_ = false;
    QTimer wallTimer_;
};
