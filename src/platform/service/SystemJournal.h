#pragma once
// The system journal as a second home of the recorder's journal lines: while the process runs as a service
// whose output the journal takes ($JOURNAL_STREAM names this process's stderr or stdout), each line of the day
// journal is also sent to it (sd-journal) with a priority and, when the line names a channel, the channel number
// as the field SORVA_CHANNEL (`journalctl SORVA_CHANNEL=3`). Elsewhere nothing is sent.
//
// Any thread may call Send; a journal that cannot be reached loses the entry silently, as the day file's writer
// does: the journal never stops its caller.

#include <QString>

namespace SystemJournal {

// True when lines go to the system journal (decided once, at the first call).
bool Active();

// Sends one journal line (line breaks become blanks). Does nothing when not Active().
void Send(const QString& message);

// What Send derives from a line, apart so that it can be checked without a journal.
struct TEntry {
    int priority = 6; // syslog priority: 4 warning, 6 informational
    int channel = 0; // 1..16, or 0 when the line names no channel
};
TEntry Classify(const QString& message);

// True when a $JOURNAL_STREAM value ("device:inode") names this process's stderr or stdout.
bool StreamIsOurs(const QByteArray& journalStream);

} // namespace SystemJournal
