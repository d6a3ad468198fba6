#pragma once
// The alerts of the run and their life: each problem is one alert, keyed by its kind and subject (a channel
// 1..16, a card slot 1..8 or 0 for the whole recorder).
//
//   (none) --Raise--> active       event Raised, once
//   active --Raise--> active       text and severity follow; a rise in severity is a new Raised event
//   active --Tick---> active       event Repeated, every repeat interval while it lasts (0: never)
//   active --Clear--> (none)       event Cleared, with the message that says it is over
//
// Times come from the clock source the alert was raised with (a card in fast mode runs on its stream clock), so
// hours of line run in seconds with the same events. Everything runs on the thread that owns the clock.

#include <QString>

#include <functional>
#include <vector>

class TClock;

enum class TAlertKind { DeadLine, StuckOpen, Clipping, CaptureLost, RingOverwrite, BackupLate, BackupMissing };

// The plugin codes of monitoring systems.
enum class TSeverity { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// "dead_line", "stuck_open", ... (metrics, JSON); "" for none.
QString AlertKindName(TAlertKind kind);
bool AlertKindFromName(const QString& name, TAlertKind* kind);
// "OK", "WARNING", "CRITICAL", "UNKNOWN".
QString SeverityName(TSeverity severity);

struct TAlert {
    TAlertKind kind = TAlertKind::DeadLine;
    int subject = 0;
    TSeverity severity = TSeverity::Warning;
    QString text;
    int source = -1; // clock source of its times
    qint64 sinceMs = 0; // raised
    qint64 sentMs = 0; // last Raised or Repeated event
};

struct TAlertEvent {
    enum class Type { Raised, Repeated, Cleared };
    Type type = Type::Raised;
    TAlert alert;
    QString text; // the alert's text; for Cleared the message saying it is over
    qint64 atMs = 0;
};
// "raised", "repeated", "cleared".
QString AlertEventTypeName(TAlertEvent::Type type);

class TAlertBook {
public:
    explicit TAlertBook(TClock* clock = nullptr);

    void SetRepeatMs(qint64 ms) { repeatMs_ = ms; }
    qint64 RepeatMs() const { return repeatMs_; }

    void Raise(TAlertKind kind, int subject, TSeverity severity, const QString& text, int source = -1);
    // Nothing happens for an alert that is not active.
    void Clear(TAlertKind kind, int subject, const QString& text);
    bool IsActive(TAlertKind kind, int subject) const;
    // Repeats every active alert whose interval has passed (cheap when none has).
    void Tick();

    const std::vector<TAlert>& Active() const { return active_; }
    // The worst severity among the active alerts (Ok when none).
    TSeverity Worst() const;

    // Every event, in order; the routes and the published state listen here.
    std::function<void(const TAlertEvent&)> OnEvent;

private:
    qint64 now(int source) const;
    void emitEvent(TAlertEvent::Type type, const TAlert& alert, const QString& text, qint64 at);

    TClock* clock_;
    qint64 repeatMs_ = 60 * 60000;
    std::vector<TAlert> active_;
};
