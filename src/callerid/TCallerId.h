#pragma once
// What the signalling at the start of a call says: the telephone number, how it was signalled, and the
// date, time and name that an FSK caller-ID message may carry beside it.

#include <QString>

enum class TCallerIdKind {
    None, // no signalling found
    Dtmf, // DTMF digits (dialled, or a DTMF caller-ID string)
    FskBell202, // FSK caller-ID message, Bell 202 (1200 baud, 1200/2200 Hz)
    FskV23, // FSK caller-ID message, V.23 as used by ETSI (1200 baud, 1300/2100 Hz)
};

struct TCallerId {
    TCallerIdKind kind = TCallerIdKind::None;
    QString number; // digits as signalled; empty when none (or withheld)
    QString date; // "MM-DD" from the message's date and time field; empty when absent
    QString time; // "HH:MM"
    QString name; // the caller's name field; empty when absent
    bool withheld = false; // the message says the number is private or unavailable

    bool Found() const { return kind != TCallerIdKind::None; }
};

// "DTMF", "FSK" or "" (none).
QString CallerIdKindText(TCallerIdKind kind);
// "Bell 202", "V.23" or "" (DTMF and none).
QString CallerIdStandardText(TCallerIdKind kind);
// One JSON object: number, kind, standard, date, time, name, withheld.
QString CallerIdJson(const TCallerId& id);
