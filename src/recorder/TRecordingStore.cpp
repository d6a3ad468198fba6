/*
 * Answers the readers' questions from the ledger, the hand-over and the run mode, and puts a
 * restored day's pack state in place of the current one before the pack pipeline reads it again.
 */
#include "recorder/TRecordingStore.h"

#include "db/RecordSchema.h"
#include "db/TableTriple.h"
#include "kernel/ErrorNotifier.h"

#include <QFile>

TRecordingStore::TRecordingStore()
{
    RecordSchema::Define(mainSource_.DefFields());
    parts_.ledger.SetDataSource(&mainSource_);
}

TRecordingStore::~TRecordingStore()
{
    parts_.ledger.Close();
}

bool TRecordingStore::RestoreDayState(const QString& tableName, const QString& dbDir)
{
    const QString dayState = dbDir + TableTriple::BaseName(tableName) + QStringLiteral(".PAR");
    const QString state = TPackLedger::StateFileName(dbDir);
    bool ok = true;
    if (QFile::exists(dayState)) {
        // QFile::copy does not overwrite an existing file, so the current state file has to go
        // first.
        QFile::remove(state);
        if (!QFile::copy(dayState, state)) {
            ShowErrorAndJournal(QStringLiteral("Recover"),
                                QStringLiteral("cannot copy \"%1\" to \"%2\"").arg(dayState, state));
            ok = false;
        }
    }
    // Also done when there was no day state file or the copy failed; ok alone tells the caller
    // about the copy.
    if (packing_)
        packing_->ReloadState();
    return ok;
}

qint64 TRecordingStore::RingWritePos(int ch) const
{
    if (!packing_ && !parts_.ledger.StateLoaded())
        return -1;
    return parts_.ledger.PackPos(ch);
}

double TRecordingStore::LastPacked(int ch) const
{
    return parts_.ledger.LastPack(ch);
}

QDate TRecordingStore::RecordingDay() const
{
    return parts_.ledger.TableDay();
}

int TRecordingStore::WaitingRecords() const
{
    return parts_.handOver.WaitingTotal();
}

TRunModeKind TRecordingStore::RunModeKind() const
{
    return parts_.runMode.Kind();
}
