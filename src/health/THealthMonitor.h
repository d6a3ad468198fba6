#pragma once
// The recorder watching itself: line supervision of every channel (TLineWatch), capture lines that are lost
// and reopened, the alert book, and the published state (HealthState.h) with the metrics file.
//
// Capture lost: a card whose line ends on its own (a USB card pulled, an ALSA error, a virtual card's file gone)
// is a critical alert at once. Its channels are reopened with back-off (RetryBaseMs, doubling up to the
// settings' RetryMaxSec); when the line runs again recording resumes by itself and the alert clears with the
// length of the gap. What was recorded before the gap is closed and listed when the line ends, as for any stop.
// A virtual card that plays its file to the end without looping, while the file is still there, has simply
// ended: no alert. A card whose file is removed or replaced while it plays ends within a second as lost.
//
// Runs on the thread of the voice activation switch (the UI thread); the publishing timer is a wall-clock
// timer: the state is for other processes, which read the wall clock.

#include "health/HealthSettings.h"
#include "health/HealthState.h"
#include "health/StorageForecast.h"
#include "health/TAlertBook.h"
#include "health/TLineWatch.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

class TClock;
class TVAS;

class THealthMonitor : public QObject {
    Q_OBJECT
public:
    explicit THealthMonitor(TClock* clock = nullptr, QObject* parent = nullptr);
    ~THealthMonitor() override;

    void SetSettings(const THealthSettings& settings, double mainInactivityMin);
    const THealthSettings& Settings() const { return settings_; }
    // Hooks the switch's block, start and line-end events (the switch must outlive the monitor or Detach).
    void Attach(TVAS* vas);
    void Detach();
    // A card's line could not be opened for the channels that are to record on it: lost from the start, and
    // tried again like a line that ended.
    void StartFailed(int card, const QString& reason);
    // A channel switched on or off (the assembly forwards the switch's state events).
    void ChannelState(int ch, bool on);
    // Whether a channel is watched now; unset: every channel.
    std::function<bool(int ch)> Watched;
    // Figures of the whole recorder for the published state (pack queue, ring days left, free space).
    std::function<std::vector<THealthGauge>()> Gauges;
    // The recorder's histograms for the metrics (the pack latency).
    std::function<std::vector<THealthHistogram>()> Histograms;

    // The storage forecast of now: its alarms go into the book, its figures into the published state.
    void SetForecast(const TStorageForecast& forecast);

    TAlertBook& Book() { return book_; }
    // The texts of the active alerts of a channel's line (its own and its card's lost capture).
    QStringList ChannelProblems(int ch) const;
    // Every active alert's text, the worst first.
    QStringList ProblemLines() const;
    const TLineWatch& Lines() const { return lines_; }

    // The first pause before a lost line is reopened.
    void SetRetryBaseMs(int ms) { retryBaseMs_ = ms; }
    bool Lost(int card) const;
    // Reopen attempts of the card's line since it was lost.
    int Retries(int card) const;

    // Publishing: the state file (and the metrics file, when set) every interval and at every alert event.
    void StartPublishing(int intervalMs = 10000);
    void StopPublishing();
    THealthSnapshot Snapshot() const;
    // Writes the files now; false with *error when one could not be written (reported once per failing
    // stretch through the journal by the caller).
    bool Publish(QString* error = nullptr);

Q_SIGNALS:
    void AlertEvent(const TAlertEvent& event);

private:
    struct Card {
        bool lost = false;
        qint64 lostWallMs = 0;
        int nextRetryMs = 0;
        int retries = 0;
        QTimer* retry = nullptr;
    };
    void measured(int ch, int levelDb, int frames, int clipped);
    void lineEnded(int card, const QString& reason);
    void lineStarted(int card);
    void markLost(int card, const QString& reason);
    void retry(int card);
    // Ends the alerts of lines that are no longer watched or no longer open (a channel switched off stops
    // sending blocks, so nothing else would end them).
    void sweep();

    TClock* clock_;
    TVAS* vas_ = nullptr;
    THealthSettings settings_;
    TAlertBook book_;
    TLineWatch lines_;
    std::array<Card, CardSlots> cards_{};
    int retryBaseMs_ = 1000;
    QTimer publish_;
    int publishMs_ = 10000;
    QString lastPublishError_;
    std::vector<THealthGauge> forecastGauges_;
};
