#pragma once
// Whose turn it is to write a table that one writer keeps open for good (the recorder) while others (sorvactl,
// the web service's comment edits, scripts) need it for a moment.
//
// The writer that holds a table holds the flock of its ".cds" for as long as the table is open. A writer that
// finds it taken announces that it waits with a lock on one byte of the table file far past any record (an
// open file description lock: independent of the flock and of every other descriptor, also of this process),
// and withdraws the announcement as soon as it holds the table. The holder looks for an announcement between
// its changes (TPVXDataSource::YieldTurn) and gives the table up for one turn. The byte is never read or
// written: the lock only names the table.

namespace TableTurn {

// Announces that this descriptor waits for the table; true when it holds the announcement (another waiter may
// hold it already: the holder yields for either). Never blocks.
bool Announce(int fd);
// Withdraws this descriptor's announcement (nothing when it has none).
void Withdraw(int fd);
// True when a descriptor other than fd announced that it waits.
bool Wanted(int fd);

} // namespace TableTurn
