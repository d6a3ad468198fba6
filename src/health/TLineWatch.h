#pragma once
// Line supervision of the channels, from what the voice activation switch measures on every block: a dead line
// (no sound above the noise floor for the dead-line time within the working hours), a channel stuck open (one
// recording longer than its limit, or active more than its share of the last hour) and clipping (more than its
// share of a minute's samples at full scale). Each finding is an alert of the book; each ends with a message
// when the line is well again.
//
// It also counts what the metrics show per channel: state, level, recordings and seconds recorded.
//
// Times are those of the channel's card slot in the clock (blocks carry them), so a virtual card in fast mode
// gives the same alerts at the same sound positions as in real time. Everything runs on the thread that owns
// the switch; nothing is allocated per block.

#include "health/HealthSettings.h"
#include "health/TAlertBook.h"
#include "kernel/Channels.h"

#include <array>
#include <functional>

struct TChannelStats {
    bool recording = false;
    int levelDb = -1000;
    qint64 recordings = 0; // switch-ons
    qint64 recordedMs = 0; // time recorded
    bool seen = false; // a block has come
};

class TLineWatch {
public:
    explicit TLineWatch(TAlertBook& book);

    // The thresholds; mainInactivityMin is the panel's no-activity time (dead-line time 0 follows it).
    void SetSettings(const THealthSettings& settings, double mainInactivityMin);
    // Whether a channel's line is watched now (the assembly: the channel records automatically).
    std::function<bool(int ch)> Watched;

    // One block of channel ch measured at its slot's time nowMs (the block's end): peak level in dB, frames,
    // and how many of them were at full scale; durationMs is the block's length.
    void Block(int ch, qint64 nowMs, int levelDb, int frames, int clipped, int durationMs);
    // The channel switched on or off at its slot's time nowMs.
    void State(int ch, bool on, qint64 nowMs);
    // The channel's line stopped (the card closed): its watch starts afresh when blocks come again, and its
    // line alerts end (a lost capture is an alert of its own).
    void Reset(int ch);
    // The channel is no longer watched (another recording mode): its line alerts end, its counts stay.
    void Unwatched(int ch);

    const TChannelStats& Stats(int ch) const { return ch_[index(ch)].stats; }

private:
    static constexpr int HourBuckets = 60;
    struct Channel {
        TChannelStats stats;
        bool started = false;
        qint64 lastSoundMs = 0;
        qint64 recStartMs = 0;
        qint64 lastMs = 0;
        // Active milliseconds per minute of the last hour; bucketMinute is the minute the newest bucket holds.
        std::array<qint64, HourBuckets> activeMs{};
        qint64 bucketMinute = 0;
        qint64 activeHourMs = 0;
        qint64 clipMinuteStart = 0;
        qint64 clipFrames = 0;
        qint64 clipped = 0;
    };
    static size_t index(int ch) { return size_t(ch >= 1 && ch <= MaxChannels ? ch : 0); }
    int source(int ch) const { return (ch - 1) / 2; }
    void checkDead(int ch, Channel& c, qint64 nowMs, int levelDb);
    void checkStuck(int ch, Channel& c, qint64 nowMs, int durationMs);
    static bool busyHour(const THealthChannel& s, const Channel& c);
    void checkClipping(int ch, Channel& c, qint64 nowMs, int frames, int clipped);

    TAlertBook& book_;
    THealthSettings settings_;
    double mainInactivityMin_ = 20;
    std::array<Channel, MaxChannels + 1> ch_{};
};
