/*
 * Judges each channel's line by its sound blocks: silent for too long, open for too long, or
 * clipping. Block is the main path: it updates the channel's figures and runs the checks, which
 * raise and clear alerts in the book. State supplies the recording flag that the stuck check and
 * the recorded time depend on. There is no timer here: time advances only with the times passed
 * in, so a line that sends no more blocks needs Reset or Unwatched to end its alerts.
 */
#include "health/TLineWatch.h"

#include <algorithm>

#include "i18n/TDict.h"

#include <QDateTime>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QLatin1String(text));
}

} // namespace

TLineWatch::TLineWatch(TAlertBook& book)
    : book_(book)
{
}

void TLineWatch::SetSettings(const THealthSettings& settings, double mainInactivityMin)
{
    settings_ = settings;
    mainInactivityMin_ = mainInactivityMin;
}

void TLineWatch::Reset(int ch)
{
    const size_t i = index(ch);
    // index() gives 0 for a channel that is not accepted, and the other entry points test for the
    // same value.
    if (i == 0)
        return;
    Channel& c = ch_[i];
    // The totals must survive the reset, as they count over all openings of the line. The rest
    // starts anew, including the mark that makes the next block begin a fresh watch.
    const TChannelStats stats = c.stats;
    c = Channel();
    c.stats.recordings = stats.recordings;
    c.stats.recordedMs = stats.recordedMs;
    book_.Clear(TAlertKind::DeadLine, ch, tr_("Channel %1: the line is closed").arg(ch));
    book_.Clear(TAlertKind::StuckOpen, ch, tr_("Channel %1: the line is closed").arg(ch));
    book_.Clear(TAlertKind::Clipping, ch, tr_("Channel %1: the line is closed").arg(ch));
}

// Ends the alerts but keeps the measurements, since the line is still open and may be watched
// again.
void TLineWatch::Unwatched(int ch)
{
    if (index(ch) == 0)
        return;
    book_.Clear(TAlertKind::DeadLine, ch, tr_("Channel %1: no longer watched").arg(ch));
    book_.Clear(TAlertKind::StuckOpen, ch, tr_("Channel %1: no longer watched").arg(ch));
    book_.Clear(TAlertKind::Clipping, ch, tr_("Channel %1: no longer watched").arg(ch));
}

void TLineWatch::State(int ch, bool on, qint64 nowMs)
{
    const size_t i = index(ch);
    if (i == 0)
        return;
    Channel& c = ch_[i];
    // Only the change from off to on counts a recording and sets its start; a repeated "on" must
    // not shorten the measured length.
    if (on && !c.stats.recording) {
        ++c.stats.recordings;
        c.recStartMs = nowMs;
    }
    c.stats.recording = on;
    // The end of a recording settles an alert for its length, but not one for a busy hour, which
    // holds until enough activity has left the hour.
    if (!on && book_.IsActive(TAlertKind::StuckOpen, ch) && !busyHour(settings_.Channel[i], c))
        book_.Clear(TAlertKind::StuckOpen, ch, tr_("Channel %1: no longer stuck open").arg(ch));
}

void TLineWatch::Block(int ch, qint64 nowMs, int levelDb, int frames, int clipped, int durationMs)
{
    const size_t i = index(ch);
    if (i == 0)
        return;
    Channel& c = ch_[i];
    if (!c.started) {
        // The watch begins with the first block of an open line.
        c.started = true;
        // A first block of 100 ms that ends at 5000 starts the silence at 4900, so its own length
        // counts too.
        c.lastSoundMs = nowMs - durationMs; // blocks carry the time of their end
        c.clipMinuteStart = nowMs - durationMs;
        c.bucketMinute = nowMs / 60000;
    }
    c.stats.seen = true;
    c.stats.levelDb = levelDb;
    if (c.stats.recording)
        c.stats.recordedMs += durationMs;
    c.lastMs = nowMs;
    const bool watched = !Watched || Watched(ch);
    // Runs for unwatched channels too: it makes its own watch check, and the time of the last
    // sound has to stay current.
    checkDead(ch, c, nowMs, levelDb);
    if (watched) {
        checkStuck(ch, c, nowMs, durationMs);
        checkClipping(ch, c, nowMs, frames, clipped);
    }
}

void TLineWatch::checkDead(int ch, Channel& c, qint64 nowMs, int levelDb)
{
    const THealthChannel& s = settings_.Channel[size_t(ch)];
    // A level equal to the floor still counts as silence.
    if (levelDb > s.FloorDb) {
        c.lastSoundMs = nowMs;
        book_.Clear(TAlertKind::DeadLine, ch, tr_("Channel %1: sound is back").arg(ch));
        return;
    }
    const qint64 deadMs = settings_.DeadMs(ch, mainInactivityMin_);
    // A negative limit means that silence is not supervised on this channel.
    if (deadMs < 0 || nowMs - c.lastSoundMs < deadMs)
        return;
    // Only here, at most once per block of a silent line past its time, is the local hour worked out.
    const bool watched = !Watched || Watched(ch);
    if (!watched || !s.WorkingHour(QDateTime::fromMSecsSinceEpoch(nowMs).time().hour())) {
        // Outside the working hours (or while not watched) silence is expected: the count starts again.
        c.lastSoundMs = nowMs;
        book_.Clear(TAlertKind::DeadLine, ch, tr_("Channel %1: outside its working hours").arg(ch));
        return;
    }
    // Raised once per silence, so the text keeps the minutes reached at that moment, rounded down:
    // 1,830,000 ms reads as 30 min.
    if (!book_.IsActive(TAlertKind::DeadLine, ch)) {
        book_.Raise(TAlertKind::DeadLine, ch, TSeverity::Warning,
                    tr_("Channel %1: no sound for %2 min").arg(ch).arg((nowMs - c.lastSoundMs) / 60000), source(ch));
    }
}

void TLineWatch::checkStuck(int ch, Channel& c, qint64 nowMs, int durationMs)
{
    const THealthChannel& s = settings_.Channel[size_t(ch)];
    // The hour is 60 one-minute buckets; a bucket that falls out of the hour leaves the running sum.
    const qint64 minute = nowMs / 60000;
    if (minute != c.bucketMinute) {
        // Going from minute 100 to 103 empties buckets 41, 42 and 43. After a pause of an hour or
        // more, 60 steps empty them all, and further steps would find only zeros.
        const qint64 steps = std::min<qint64>(minute - c.bucketMinute, HourBuckets);
        for (qint64 k = 1; k <= steps; ++k) {
            qint64& b = c.activeMs[size_t((c.bucketMinute + k) % HourBuckets)];
            c.activeHourMs -= b;
            b = 0;
        }
        c.bucketMinute = minute;
    }
    if (c.stats.recording) {
        // The whole block is credited to the minute it ends in. The bucket and the running sum
        // must change together, or the subtraction above would leave a wrong sum.
        c.activeMs[size_t(minute % HourBuckets)] += durationMs;
        c.activeHourMs += durationMs;
    }
    const qint64 runMs = c.stats.recording ? nowMs - c.recStartMs : 0;
    // A limit of 0 turns this test off, and a recording of exactly the limit does not count yet.
    const bool longRecord = s.StuckMin > 0 && runMs > qint64(s.StuckMin) * 60000;
    if (longRecord) {
        book_.Raise(TAlertKind::StuckOpen, ch, TSeverity::Warning,
                    tr_("Channel %1: one recording has lasted %2 min").arg(ch).arg(runMs / 60000), source(ch));
    } else if (busyHour(s, c)) {
        // The share is rounded down: 2,700,000 ms of activity reads as 75 %.
        book_.Raise(TAlertKind::StuckOpen, ch, TSeverity::Warning,
                    tr_("Channel %1: active %2 % of the last hour").arg(ch).arg(c.activeHourMs * 100 / 3600000),
                    source(ch));
    } else if (book_.IsActive(TAlertKind::StuckOpen, ch)) {
        book_.Clear(TAlertKind::StuckOpen, ch, tr_("Channel %1: no longer stuck open").arg(ch));
    }
}

// Measured against a full hour even when the line opened later, so 20 minutes of constant
// recording make 33 %. At 50 % the sum must exceed 1,800,000 ms; a limit of 0, or of 100 and more,
// turns the test off.
bool TLineWatch::busyHour(const THealthChannel& s, const Channel& c)
{
    return s.StuckPct > 0 && s.StuckPct < 100 && c.activeHourMs * 100 > qint64(s.StuckPct) * 3600000;
}

void TLineWatch::checkClipping(int ch, Channel& c, qint64 nowMs, int frames, int clipped)
{
    const THealthChannel& s = settings_.Channel[size_t(ch)];
    c.clipFrames += frames;
    c.clipped += clipped;
    // The window closes with the first block that reaches 60 s, so it can run over by part of a
    // block.
    if (nowMs - c.clipMinuteStart < 60000)
        return;
    // Each whole minute is judged on its own.
    const bool clipping =
        s.ClipPct > 0 && c.clipFrames > 0 && double(c.clipped) * 100.0 > s.ClipPct * double(c.clipFrames);
    // At 8000 Hz a minute holds 480,000 frames, so a limit of 1 % is passed from 4801 clipped
    // samples on. With a limit of 0 the minute counts as free of clipping, which also ends an
    // alert raised under an earlier setting.
    if (clipping) {
        book_.Raise(TAlertKind::Clipping, ch, TSeverity::Warning,
                    tr_("Channel %1: %2 % of the samples clipped in a minute")
                        .arg(ch)
                        .arg(QString::number(double(c.clipped) * 100.0 / double(c.clipFrames), 'f', 1)),
                    source(ch));
    } else {
        book_.Clear(TAlertKind::Clipping, ch, tr_("Channel %1: no more clipping").arg(ch));
    }
    // The next window starts where this one ended, so no block is counted twice or left out.
    c.clipMinuteStart = nowMs;
    c.clipFrames = 0;
    c.clipped = 0;
}
