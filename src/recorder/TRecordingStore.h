#pragma once
// TRecordingStore: the one owner of the run's recordings on their way from capture to the readers.
//
// It owns the main data source of the day tables (the database window's "ds_Main" refers to it), the
// hand-over between capture and packing, the ledger the pack pipeline writes each record down in (the day
// table's cursor and the pack state: the ring positions), and the run mode (local or client). Capture lists
// into the hand-over, the pack pipeline works on PackParts(), and every reader goes through IRecordingReader;
// nothing here calls back down into a window. The packing thread's controls are registered by the program
// (SetPacking), so the database window and the client mode start and stop packing without knowing the form.
//
// The life of a record (each line: the state, and the function that moves it on):
//
//   RECORDING    its channel writes sound into the channel buffer ring (TVAS)
//       |        TRecordLister::BufferReady -> THandOver::ListRecord
//       v
//   LISTED       "Record<n>" in the channel's recorded list and in the hand-over's memory; survives a crash
//       |        Tfrm_SvPack::PackNext: THandOver::Peek, TWavPack::Start .. TWavPack::Append per block
//       v
//   PACKED       coded into the channel's packed ring at the ledger's position (no row yet: a crash here
//       |        packs the record again at the next start, over the same place in the ring)
//       |        TPackLedger::AppendRow (Post + Flush of the day table)
//       v
//   ROW FLUSHED  the day table holds its row (channel, start, length, ring position and length)
//       |        TPackLedger::SetPacked + TPackLedger::SaveState (the day's copy, then "Pack.PAR")
//       v
//   STATE SAVED  the ring position is past it (a crash here: the next start finds its start equal to the
//       |        last packed one and drops the listed copy, Tfrm_SvPack::PackNext)
//       |        THandOver::Take (writes "Packed" into the list)
//       v
//   TAKEN        off the list; readers see it through the day table until the ring overwrites its sound
//                (IRecordingReader::RingWritePos)
//
//   A record that cannot be packed now (full disk, folder not writable) stays LISTED (TPackResult::Retry); one
//   that can never be (empty, too short, outside its buffer, client mode) is taken without a row (Dropped).
//
// Threads: the accessors are for the user-interface thread, which wires the run; the parts are thread-safe
// themselves (THandOver per channel lock, TPackLedger table and state locks, TRunMode atomic), and so is the
// reader interface.

#include "capture/THandOver.h"
#include "config/RunMode.h"
#include "db/TPVXDataSource.h"
#include "pack/IPackControl.h"
#include "pack/TPackLedger.h"
#include "pack/TPackParts.h"
#include "recorder/IRecordingReader.h"

class TRecordingStore final : public IRecordingReader {
public:
    TRecordingStore();
    ~TRecordingStore() override;
    TRecordingStore(const TRecordingStore&) = delete;
    TRecordingStore& operator=(const TRecordingStore&) = delete;

    // The main data source of the day tables (schema defined); the pack ledger appends through it.
    TPVXDataSource& MainSource() { return mainSource_; }
    THandOver& HandOver() { return parts_.handOver; }
    TPackLedger& Ledger() { return parts_.ledger; }
    TRunMode& RunMode() { return parts_.runMode; }
    // What the pack pipeline works on.
    TPackParts PackParts() { return parts_.Parts(); }

    // The call index of the run, the one the ledger tells of each row (nullptr while none runs): readers that
    // change rows (comments, numbers, deletes, revision, backup, archive) tell it too, so it is in step at once.
    ICallIndex* CallIndex() const { return parts_.ledger.CallIndex(); }

    // The pack pipeline's controls, registered by the program for the life of the pipeline (nullptr clears).
    void SetPacking(IPackControl* packing) { packing_ = packing; }
    // nullptr while none is registered (a database window made alone).
    IPackControl* Packing() const { return packing_; }

    // The day table tableName (of dbDir) was restored from its copy 1 or 2: its day state file becomes the
    // current "Pack.PAR" and the pack pipeline reads it again. False (reported) when the copy failed.
    bool RestoreDayState(const QString& tableName, const QString& dbDir);

    // IRecordingReader
    qint64 RingWritePos(int ch) const override;
    double LastPacked(int ch) const override;
    QDate RecordingDay() const override;
    int WaitingRecords() const override;
    TRunModeKind RunModeKind() const override;

private:
    TPVXDataSource mainSource_; // before the parts: the ledger's cursor on it goes first
    TOwnPackParts parts_;
    IPackControl* packing_ = nullptr;
};
