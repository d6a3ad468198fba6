/*
 * Keeps the list of active alerts and reports each change of their life through one callback.
 * Raise adds or updates the entry for a kind and subject, Tick repeats those that have waited long
 * enough, and Clear removes one; all three send their events through emitEvent. Each changes the
 * list before it calls the listener, so the listener sees the book as it is after the event. Times
 * are taken from the clock source stored with the alert, and sentMs is what paces the repeats.
 */
#include "health/TAlertBook.h"

#include "platform/clock/TClock.h"

#include <algorithm>
#include <array>

namespace {

struct KindName {
    TAlertKind kind;
    const char* name;
};
// Serves both directions of the name lookup. A kind without a row here gets an empty name and
// cannot be read back.
constexpr std::array<KindName, 7> kKindNames{{
    {TAlertKind::DeadLine, "dead_line"},
    {TAlertKind::StuckOpen, "stuck_open"},
    {TAlertKind::Clipping, "clipping"},
    {TAlertKind::CaptureLost, "capture_lost"},
    {TAlertKind::RingOverwrite, "ring_overwrite"},
    {TAlertKind::BackupLate, "backup_late"},
    {TAlertKind::BackupMissing, "backup_missing"},
}};

} // namespace

QString AlertKindName(TAlertKind kind)
{
    for (const KindName& k : kKindNames) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return {};
}

// Exact, case-sensitive match; on false *kind is left unchanged.
bool AlertKindFromName(const QString& name, TAlertKind* kind)
{
    for (const KindName& k : kKindNames) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

QString SeverityName(TSeverity severity)
{
    switch (severity) {
    case TSeverity::Ok: return QStringLiteral("OK");
    case TSeverity::Warning: return QStringLiteral("WARNING");
    case TSeverity::Critical: return QStringLiteral("CRITICAL");
    case TSeverity::Unknown: break;
    }
    return QStringLiteral("UNKNOWN");
}

QString AlertEventTypeName(TAlertEvent::Type type)
{
    switch (type) {
    case TAlertEvent::Type::Raised: return QStringLiteral("raised");
    case TAlertEvent::Type::Repeated: return QStringLiteral("repeated");
    case TAlertEvent::Type::Cleared: break;
    }
    return QStringLiteral("cleared");
}

// A null clock selects the shared instance.
TAlertBook::TAlertBook(TClock* clock)
    : clock_(clock ? clock : &TClock::Instance())
{
}

qint64 TAlertBook::now(int source) const
{
    return clock_->NowMs(source);
}

// The event holds its own copies, so it stays whole even if the listener removes the alert from
// the book. Without a listener the book still changes, but silently.
void TAlertBook::emitEvent(TAlertEvent::Type type, const TAlert& alert, const QString& text, qint64 at)
{
    if (!OnEvent)
        return;
    TAlertEvent e;
    e.type = type;
    e.alert = alert;
    e.text = text;
    e.atMs = at;
    OnEvent(e);
}

// Callers may repeat this as long as a problem lasts: only the first call and a rise in severity
// send an event. Other calls just refresh text, severity and source, and leave the repeat timer
// alone.
void TAlertBook::Raise(TAlertKind kind, int subject, TSeverity severity, const QString& text, int source)
{
    const auto it = std::find_if(active_.begin(), active_.end(),
                                 [&](const TAlert& a) { return a.kind == kind && a.subject == subject; });
    const qint64 at = now(source);
    if (it == active_.end()) {
        TAlert a;
        a.kind = kind;
        a.subject = subject;
        a.severity = severity;
        a.text = text;
        a.source = source;
        a.sinceMs = at;
        a.sentMs = at;
        active_.push_back(a);
        emitEvent(TAlertEvent::Type::Raised, a, text, at);
        return;
    }
    // Compared before the old severity is overwritten below. Warning to Critical is 2 > 1 and
    // sends an event; Critical to Warning is taken over quietly.
    const bool worse = int(severity) > int(it->severity);
    it->severity = severity;
    it->text = text;
    it->source = source;
    if (worse) {
        // A problem that got worse is news, not a repeat.
        it->sentMs = at;
        emitEvent(TAlertEvent::Type::Raised, *it, text, at);
    }
}

void TAlertBook::Clear(TAlertKind kind, int subject, const QString& text)
{
    const auto it = std::find_if(active_.begin(), active_.end(),
                                 [&](const TAlert& a) { return a.kind == kind && a.subject == subject; });
    if (it == active_.end())
        return;
    // Copied because erasing invalidates the iterator, and the event still needs the alert and its
    // clock source.
    const TAlert a = *it;
    active_.erase(it);
    emitEvent(TAlertEvent::Type::Cleared, a, text, now(a.source));
}

bool TAlertBook::IsActive(TAlertKind kind, int subject) const
{
    return std::any_of(active_.begin(), active_.end(),
                       [&](const TAlert& a) { return a.kind == kind && a.subject == subject; });
}

// Must be called regularly, since the book has no timer of its own. An interval of 0 or less turns
// repeats off.
void TAlertBook::Tick()
{
    if (repeatMs_ <= 0)
        return;
    // By index: a listener may raise or clear alerts while it hears of a repeat.
    for (size_t i = 0; i < active_.size(); ++i) {
        const qint64 at = now(active_[i].source);
        // With an interval of 60000 and the last event at 10000, a tick at 69999 does nothing and
        // one at 70000 repeats.
        if (at - active_[i].sentMs < repeatMs_)
            continue;
        // One repeat per call, whatever the gap: a card that comes back after hours does not send a burst.
        active_[i].sentMs = at;
        // A copy, as the listener may change the list and so move or remove the entry.
        const TAlert a = active_[i];
        emitEvent(TAlertEvent::Type::Repeated, a, a.text, at);
    }
}

// Goes by the numeric order of the severities, so Unknown (3) outranks Critical (2).
TSeverity TAlertBook::Worst() const
{
    TSeverity w = TSeverity::Ok;
    for (const TAlert& a : active_) {
        if (int(a.severity) > int(w))
            w = a.severity;
    }
    return w;
}
