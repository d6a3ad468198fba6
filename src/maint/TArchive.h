#pragma once
// The archive: recordings kept for good, each with its own sound file cut out of its channel's packed ring, and
// a row in the single archive table "SvArc.cds" of the archive folder.
//
// An archived row holds Chanel, StartTime, LenTime and Comment of its source row and in Smp the name of its sound
// file; StartPos, LenPos and TelNo stay empty. The sound file is a plain copy of the row's ring bytes, named with
// the channel number, the days since 1 January 0001 plus one and the milliseconds since midnight of the moment of
// archiving, and ".smp" (373158043200000.smp: channel 3, 31 December 2003 at 12:00:00.000). A name that is taken
// already moves on by a millisecond, so two rows archived in one millisecond get two files.
//
// A sound file appears whole or not at all (written under a temporary name), and a row is added only after its
// file is complete: a full, missing or read-only target adds nothing and leaves the main database untouched.
//
// Threads: one thread at a time uses an archive object (the archive thread, or the command-line tool).

#include "db/TPVXDataSource.h"
#include "db/TZnEdTbl.h"
#include "maint/TRingState.h"

#include <QDateTime>
#include <QString>

class TArchive {
public:
    // A row to archive, as its source table holds it.
    struct TItem {
        int channel = 0;
        double startTime = 0;
        double lenTime = 0;
        QString comment;
        qint64 startPos = 0;
        qint64 lenPos = 0;
    };
    struct TOutcome {
        bool ok = false;
        QString message;   // why it failed
        QString soundFile; // the file written
    };

    TArchive();

    // The archive folder (ending with '/'); a change closes the table.
    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);
    // Client mode: the table is opened for reading only and nothing is archived.
    void SetReadOnly(bool readOnly);
    // Opens the archive table, creating it when missing (not when read-only). False with the reason; read-only
    // with no archive table yet is false without one (there is nothing to show).
    bool Open(QString* error = nullptr);
    void Close();
    TPVXDataSource& DataSource() { return ds_; }
    TZnEdTbl& Cursor() { return tbl_; }

    // Archives one row: its sound file first, then its row (under the append handshake). now: the moment that
    // names the file. A failure adds nothing and always says why (TOutcome::message).
    TOutcome Add(const TItem& item, const TRingState& rings, const QDateTime& now);

    // The row of a source table at a record number (the data source open).
    static TItem ItemOf(TPVXDataSource& ds, int64_t recNo);
    // The sound file of an archive row: the archive folder + its Smp (empty for a name that leaves the folder).
    QString SoundFileOf(const QString& smp) const;
    static QString SoundFileName(int channel, const QDateTime& moment);

private:
    QString folder_;
    bool readOnly_ = false;
    TPVXDataSource ds_;
    TZnEdTbl tbl_;
};
