/*
 * Turns the capture switch's callbacks into alerts, reopens cards whose line was lost, and writes
 * the recorder's state to files. Measured blocks go through measured() to the line watch, which
 * raises and clears alerts in the book; the book's events are passed on as a signal and, while
 * publishing runs, rewrite the files. A lost card goes from markLost to its retry timer and
 * retry(), and lineStarted ends the loss once the line runs. Line supervision uses the card's own
 * time, while gaps and the published state use the wall clock. Channels count from 1 and cards
 * from 0, two channels to a card.
 */
#include "health/THealthMonitor.h"

#include "capture/TVAS.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "platform/clock/TClock.h"
#include "platform/files/SafeFile.h"

#include <cmath>

#include <unistd.h>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QLatin1String(text));
}

} // namespace

// The line watch is built on the book and the book on the clock, so these members must stay
// declared in that order.
THealthMonitor::THealthMonitor(TClock* clock, QObject* parent)
    : QObject(parent)
    , clock_(clock ? clock : &TClock::Instance())
    , book_(clock_)
    , lines_(book_)
{
    // Reads the public Watched at each call, so it can be set or changed after construction.
    lines_.Watched = [this](int ch) { return !Watched || Watched(ch); };
    // The signal goes out before the files are written. Without a running publishing timer, events
    // write no files.
    book_.OnEvent = [this](const TAlertEvent& e) {
        Q_EMIT AlertEvent(e);
        if (publish_.isActive())
            Publish();
    };
    for (int k = 0; k < CardSlots; ++k) {
        Card& c = cards_[size_t(k)];
        c.retry = new QTimer(this);
        c.retry->setSingleShot(true);
        connect(c.retry, &QTimer::timeout, this, [this, k] { retry(k); });
    }
    // Stale alerts are ended first, so the state written at the end of the same tick no longer
    // lists them.
    connect(&publish_, &QTimer::timeout, this, [this] {
        sweep();
        book_.Tick();
        Publish();
    });
}

THealthMonitor::~THealthMonitor()
{
    // The switch's callbacks capture this object and must not outlive it.
    Detach();
}

void THealthMonitor::SetSettings(const THealthSettings& settings, double mainInactivityMin)
{
    settings_ = settings;
    lines_.SetSettings(settings, mainInactivityMin);
    book_.SetRepeatMs(settings.RepeatMs());
    // Restarted only when the interval really changes, since StartPublishing also writes the files
    // at once and begins a new period.
    if (publish_.isActive() && publishMs_ != settings.StateSec * 1000)
        StartPublishing(settings.StateSec * 1000);
}

void THealthMonitor::Attach(TVAS* vas)
{
    // A switch attached earlier would otherwise keep callbacks into this monitor.
    Detach();
    vas_ = vas;
    vas->OnMeasured = [this](TWaveIn*, int ch, int levelDb, int frames, int clipped) {
        measured(ch, levelDb, frames, clipped);
    };
    vas->OnStart = [this](TVAS*, int card) { lineStarted(card); };
    vas->OnLineEnded = [this](TVAS*, int card, const QString& reason) { lineEnded(card, reason); };
}

void THealthMonitor::Detach()
{
    if (!vas_)
        return;
    vas_->OnMeasured = nullptr;
    vas_->OnStart = nullptr;
    vas_->OnLineEnded = nullptr;
    vas_ = nullptr;
}

void THealthMonitor::ChannelState(int ch, bool on)
{
    if (ch < 1 || ch > MaxChannels)
        return;
    // Channels 1 and 2 belong to card 0, 3 and 4 to card 1; the time is that card's, as for its
    // blocks.
    lines_.State(ch, on, clock_->NowMs((ch - 1) / 2));
}

void THealthMonitor::measured(int ch, int levelDb, int frames, int clipped)
{
    const int card = (ch - 1) / 2;
    const quint32 rate = vas_ ? vas_->Card(card)->GetSampleRate() : 8000;
    // 800 frames at 8000 Hz give 100 ms. The product is taken in 64 bits, as an int would overflow
    // above about 2.1 million frames.
    const int durationMs = rate > 0 ? int(qint64(frames) * 1000 / rate) : 0;
    lines_.Block(ch, clock_->NowMs(card), levelDb, frames, clipped, durationMs);
    // Repeats follow the card's time as well: once per block pair is plenty and costs a loop over the few alerts.
    if (ch % 2 == 0 || !book_.Active().empty())
        book_.Tick();
}

bool THealthMonitor::Lost(int card) const
{
    return card >= 0 && card < CardSlots && cards_[size_t(card)].lost;
}

int THealthMonitor::Retries(int card) const
{
    return card >= 0 && card < CardSlots ? cards_[size_t(card)].retries : 0;
}

void THealthMonitor::lineEnded(int card, const QString& reason)
{
    if (card < 0 || card >= CardSlots || !vas_)
        return;
    // Card 1 covers channels 3 and 4. Both are reset before the loss is judged, so their line
    // alerts end even when the card simply finished its file.
    for (int ch = 2 * card + 1; ch <= 2 * card + 2; ++ch)
        lines_.Reset(ch);
    if (vas_->Card(card)->EndedWithSound())
        return; // a virtual card's file played to its end
    markLost(card, reason);
}

void THealthMonitor::StartFailed(int card, const QString& reason)
{
    // An active card has a working line, so a failed start is not taken as a loss.
    if (card < 0 || card >= CardSlots || !vas_ || vas_->Card(card)->Active())
        return;
    markLost(card, reason);
}

void THealthMonitor::markLost(int card, const QString& reason)
{
    Card& c = cards_[size_t(card)];
    // A card that is already lost keeps its first loss time, its retry count and its grown pause,
    // so the gap is measured from the beginning and the journal gets one line for it.
    if (!c.lost) {
        c.lost = true;
        c.lostWallMs = clock_->WallMs();
        c.nextRetryMs = retryBaseMs_;
        c.retries = 0;
        WriteLine(Dict()
                      .Translate(QStringLiteral("Health: card %1: capture lost, gap begins: %2"))
                      .arg(card + 1)
                      .arg(reason));
    }
    book_.Raise(TAlertKind::CaptureLost, card + 1, TSeverity::Critical,
                tr_("Card %1: capture lost (%2)").arg(card + 1).arg(reason));
    // Restarting the single timer replaces a pending attempt, so a card never has two waiting.
    c.retry->start(c.nextRetryMs);
}

// Works only on the alerts of the lines themselves; a lost capture is ended by retry() or
// lineStarted(). A disabled channel is reset and measures afresh when it opens again, while an
// unwatched one keeps its measurements.
void THealthMonitor::sweep()
{
    if (book_.Active().empty())
        return;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        if (vas_ && vas_->GetDisabled(ch))
            lines_.Reset(ch);
        else if (Watched && !Watched(ch))
            lines_.Unwatched(ch);
    }
}

void THealthMonitor::retry(int card)
{
    Card& c = cards_[size_t(card)];
    // The timer may fire after the switch was detached, when there is nothing to reopen.
    if (!c.lost || !vas_)
        return;
    if (vas_->GetDisabled(2 * card + 1) && vas_->GetDisabled(2 * card + 2)) {
        // Both channels were switched off meanwhile: nothing waits for this line.
        c.lost = false;
        book_.Clear(TAlertKind::CaptureLost, card + 1, tr_("Card %1: no channel records on it now").arg(card + 1));
        return;
    }
    ++c.retries;
    // The channels that ran before the loss are the ones still enabled: stopping a channel disables it.
    for (int ch = 2 * card + 1; ch <= 2 * card + 2; ++ch) {
        if (!vas_->GetDisabled(ch))
            vas_->StartChannel(ch);
    }
    // Success is read from the card, not from the start calls, since one running channel is enough
    // to have the line open.
    if (vas_->Card(card)->Active())
        return; // lineStarted cleared the alert
    // The alert is raised again with the reason of this attempt, which may differ from the one
    // that first ended the line.
    const QString why = vas_->Card(card)->LastErrorText();
    book_.Raise(TAlertKind::CaptureLost, card + 1, TSeverity::Critical,
                tr_("Card %1: capture lost (%2)").arg(card + 1).arg(why));
    // From a base of 1000 ms the pauses run 1, 2, 4, 8 s and so on; with RetryMaxSec at 60 they go
    // from 32 s to 60 s and stay there.
    c.nextRetryMs = std::min(c.nextRetryMs * 2, settings_.RetryMaxSec * 1000);
    c.retry->start(c.nextRetryMs);
}

// Called for each line start, ordinary ones included; only a card marked as lost has something to
// end.
void THealthMonitor::lineStarted(int card)
{
    if (card < 0 || card >= CardSlots)
        return;
    Card& c = cards_[size_t(card)];
    if (!c.lost)
        return;
    c.lost = false;
    c.retry->stop();
    // Adding 500 rounds to the nearest second: 2499 ms gives 2 s, 2500 ms gives 3 s.
    const qint64 gapS = (clock_->WallMs() - c.lostWallMs + 500) / 1000;
    WriteLine(
        Dict().Translate(QStringLiteral("Health: card %1: capture is back, gap of %2 s")).arg(card + 1).arg(gapS));
    book_.Clear(TAlertKind::CaptureLost, card + 1, tr_("Card %1: capture is back after %2 s").arg(card + 1).arg(gapS));
}

void THealthMonitor::SetForecast(const TStorageForecast& forecast)
{
    ApplyForecast(book_, forecast);
    // Rebuilt from nothing, so a folder or ring that has dropped out of the forecast leaves no old
    // figure behind. The new list is published with the next snapshot.
    forecastGauges_.clear();
    // A ring without traffic keeps its sound for good: no figure rather than infinity.
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const double days = forecast.ringDays[size_t(ch)];
        if (std::isfinite(days))
            forecastGauges_.push_back(
                {QStringLiteral("ring_days_left"),
                 QStringLiteral("Days of sound the channel's ring keeps at the traffic of the last days."), days, ch});
    }
    // Folder figures carry 0 where ring figures carry the channel; as channels start at 1, the two
    // cannot be mixed up.
    for (const TStorageForecast::FolderDays& f : forecast.folders) {
        if (std::isfinite(f.days))
            forecastGauges_.push_back({f.name + QStringLiteral("_days_until_full"),
                                       QStringLiteral("Days until the folder is full at the growth of the last days."),
                                       f.days, 0});
        // Free space is given even when the days are not finite, as on a folder that does not
        // grow.
        if (f.exists)
            forecastGauges_.push_back({f.name + QStringLiteral("_free_bytes"),
                                       QStringLiteral("Free space on the folder's volume in bytes."),
                                       double(f.freeBytes), 0});
    }
}

QStringList THealthMonitor::ChannelProblems(int ch) const
{
    QStringList out;
    for (const TAlert& a : book_.Active()) {
        // The kind must be checked along with the number: a lost capture is numbered by card, so
        // card 3's alert must not show up at channel 3.
        const bool own = a.subject == ch
            && (a.kind == TAlertKind::DeadLine || a.kind == TAlertKind::StuckOpen || a.kind == TAlertKind::Clipping
                || a.kind == TAlertKind::RingOverwrite);
        // Channels 3 and 4 both give 2, the number under which markLost raises the alert of the
        // second card.
        const bool card = a.kind == TAlertKind::CaptureLost && a.subject == (ch - 1) / 2 + 1;
        if (own || card)
            out << a.text;
    }
    return out;
}

QStringList THealthMonitor::ProblemLines() const
{
    // A copy, because sorting must not disturb the book. The sort is stable, so alerts of equal
    // severity stay in the book's order.
    std::vector<TAlert> alerts = book_.Active();
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const TAlert& a, const TAlert& b) { return int(a.severity) > int(b.severity); });
    QStringList out;
    for (const TAlert& a : alerts)
        out << a.text;
    return out;
}

void THealthMonitor::StartPublishing(int intervalMs)
{
    // Set before Publish, because the snapshot written there states this interval.
    publishMs_ = intervalMs;
    publish_.start(intervalMs);
    Publish();
}

void THealthMonitor::StopPublishing()
{
    // This also ends the writing at alert events, which depends on the timer being active. The
    // files keep their last content.
    publish_.stop();
}

THealthSnapshot THealthMonitor::Snapshot() const
{
    THealthSnapshot s;
    s.pid = qint64(::getpid());
    s.updatedMs = clock_->WallMs();
    s.intervalMs = publishMs_;
    s.alerts = book_.Active();
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const TChannelStats& st = lines_.Stats(ch);
        // A channel counts as watched only after a block has come in since its line was opened, as
        // Reset() clears the seen mark.
        const bool watched = (!Watched || Watched(ch)) && st.seen;
        // A closed channel stays listed while it has recordings to its name, because Reset() keeps
        // those totals.
        if (!watched && st.recordings == 0)
            continue;
        THealthChannelState c;
        c.channel = ch;
        c.watched = watched;
        c.recording = st.recording;
        c.levelDb = st.levelDb;
        c.recordings = st.recordings;
        c.recordedSeconds = double(st.recordedMs) / 1000.0;
        // Alerts numbered by something other than a channel are left out; otherwise the loss of
        // card 3 would count for channel 3.
        for (const TAlert& a : book_.Active()) {
            if (a.subject == ch && a.kind != TAlertKind::CaptureLost && a.kind != TAlertKind::BackupLate
                && a.kind != TAlertKind::BackupMissing)
                ++c.alerts;
        }
        s.channels.push_back(c);
    }
    s.gauges = forecastGauges_;
    // Both callbacks are optional, and calling an empty std::function would throw.
    if (Gauges) {
        const std::vector<THealthGauge> more = Gauges();
        s.gauges.insert(s.gauges.end(), more.begin(), more.end());
    }
    if (Histograms)
        s.histograms = Histograms();
    return s;
}

bool THealthMonitor::Publish(QString* error)
{
    const THealthSnapshot s = Snapshot();
    QString problem;
    bool ok =
        TReplaceFile::WriteWhole(HealthStateFile(), HealthStateJson(s), TReplaceFile::LinkRule::ReplaceLink, &problem);
    // The metrics file is tried only after the state file was written, so the problem reported is
    // that of the first failure.
    if (ok && !settings_.MetricsFile.isEmpty())
        ok = TReplaceFile::WriteWhole(settings_.MetricsFile, PrometheusText(s), TReplaceFile::LinkRule::ReplaceLink,
                                      &problem);
    if (!ok) {
        // Said once per failing stretch: a full disk must not fill the journal.
        if (problem != lastPublishError_)
            WriteLine(Dict().Translate(QStringLiteral("Health: the state cannot be published: ")) + problem);
        // The text is remembered, so a different problem within the same stretch is logged as
        // well.
        lastPublishError_ = problem;
        if (error)
            *error = problem;
        return false;
    }
    // Forgotten on success, so the same problem is logged again when it comes back.
    lastPublishError_.clear();
    return true;
}
