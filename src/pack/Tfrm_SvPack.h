#pragma once
// Tfrm_SvPack: the pack pipeline (core object of the hidden packing window; its widget attaches later).
//
// It takes the records the hand-over holds, codes each into its channel's packed ring, and writes it down in
// the ledger (the day table's row, the pack state). The hand-over, the ledger and the run mode belong to the
// recording store (recorder/TRecordingStore.h, where the life of a record is laid out); the pipeline is given
// them, or keeps its own when it is made alone. It runs the new-day alarm and the free-space check. The
// packing thread (TPackThr) runs its cycle through PackNext.
//
// One record travels so: it waits in the hand-over; PackNext reads it from the channel buffer, codes it block by
// block into the channel's packed ring, appends its row whole (channel, start, length, ring position and
// length), flushes the table, saves the pack state, and only then takes the record off the list. A crash at any
// point therefore loses no record that was listed: at worst a record is packed a second time after a start
// (when the crash fell between the row and the list), and the rows flushed before it stay readable. A record
// whose packed ring or row cannot be written (full disk, a folder that cannot be written) is reported and stays
// waiting; packing tries again after RetryDelayMs.
//
// Threads: PackNext runs on the packing thread (or on the main thread when the run drains the lists at a reset
// or at the end, with the thread stopped). It reads no settings record and no window: the thread takes a
// settings snapshot (WorkerSettings, ChannelPackSettings) each pass, CycleTime is an atomic, the run mode is the
// store's atomic flag. Status texts and the "row added" notice leave as signals, queued to the main thread's
// receivers.

#include "capture/THandOver.h"
#include "config/Cfg.h"
#include "config/TWindowCore.h"
#include "db/TZnEdTbl.h"
#include "kernel/TCFile.h"
#include "kernel/TDurationHistogram.h"
#include "pack/IPackControl.h"
#include "pack/TLimitedReport.h"
#include "pack/TPackLedger.h"
#include "pack/TPackParts.h"
#include "platform/clock/TAlClock.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <memory>

class ICallIndex;
class TClock;
class TPVXDataSource;
class TWavPack;

class Tfrm_SvPack : public TWindowCore, public TOneInstance<Tfrm_SvPack>, public IPackControl {
    Q_OBJECT
public:
    // Made alone: the pipeline keeps a hand-over, a ledger and a run mode of its own.
    explicit Tfrm_SvPack(QObject* parent = nullptr, TClock* clock = nullptr);
    // Working on the recording store's parts.
    explicit Tfrm_SvPack(TPackParts parts, QObject* parent = nullptr, TClock* clock = nullptr);
    ~Tfrm_SvPack() override;

    // The hand-over of the run: the sound card settings and the recorder are given it.
    THandOver& HandOver() { return parts_.handOver; }
    TPackLedger& Ledger() { return parts_.ledger; }

    // Settings of "Cfg.Pack": "tm_newFiles", "Start", "TicTac", "Cyc_T". CycleTime is read by the thread
    // while the settings dialog may change it.
    QTime NewFilesTime{0, 0, 1};
    bool PackingOn = true;
    std::atomic<bool> TicTac{false}; // beep on the packing end (read by the packing thread)
    std::atomic<int> CycleTime{100};

    // Seconds from a recording's end (its listing) to its row in the day table, of every record packed since
    // the start (records an earlier run listed are left out: their end is not known).
    const TDurationHistogram& PackLatency() const { return packLatency_; }

    // The data source rows are appended to (the store's main one), given before the configuration loads.
    void SetDataSource(TPVXDataSource* ds);
    TZnEdTbl& PackTable() { return parts_.ledger.Table(); }
    // The call index that hears of every row once it is flushed (none: nothing is told).
    void SetCallIndex(ICallIndex* index) { parts_.ledger.SetCallIndex(index); }

    // Opens the table of the day for appending (creating it, recovering it from its copies). False when it
    // could not be opened (reported), and in client mode (the database folder is another recorder's).
    bool OpenDayTable(const QDate& day) override;
    // The day whose table takes the rows.
    QDate TableDay() const { return parts_.ledger.TableDay(); }

    // The pack state file "Pack.PAR" in the database folder, and the day table's copy of it (TPackLedger).
    static QString StateFileName();
    QString DayStateFileName() const;
    // Reads the pack state file (a missing or damaged one starts the channels it does not name at 0).
    void LoadState();
    // A pack state file as LoadState reads it, without touching the pipeline (readers in other threads and
    // processes: the maintenance runs, the command-line tool).
    using TStoredState = TPackLedger::TStoredState;
    static TStoredState ReadStateFile(const QString& file) { return TPackLedger::ReadStateFile(file); }
    // Writes the day table's copy, then "Pack.PAR". False (reported) when a write failed.
    bool SaveState();
    qint64 PackPos(int ch) const { return parts_.ledger.PackPos(ch); }
    double LastPack(int ch) const { return parts_.ledger.LastPack(ch); }

    // Packing on: the stored switch and the thread. TogglePacking flips the switch.
    void SwitchPackingOn() override;
    void TogglePacking();
    bool PackingRunning() const;
    // Stops the thread and waits for it (events keep being dispatched).
    void StopAndWaitPacking();

    enum class TPackResult { Nothing, Packed, Dropped, Retry };
    // Packs the oldest waiting record of the channel with the packer given. Nothing when none waits, Dropped
    // when the record was taken without a row (empty, too short, client mode, damaged), Retry when it could not
    // be stored now and stays waiting. The thread passes the settings snapshot of its pass; without one, a
    // snapshot is taken for the call.
    TPackResult PackNext(int ch, TWavPack& packer, const TWorkerSettings& settings);
    TPackResult PackNext(int ch, TWavPack& packer) { return PackNext(ch, packer, WorkerSettings()); }
    // Packs what waits, on the calling thread, until nothing waits or budgetMs have passed (the thread must
    // not run). Returns the records still waiting.
    int PackWaiting(int budgetMs);
    // The end of the run: packs what waits within budgetMs, stops the thread, and resets the buffers and lists
    // of every channel with nothing waiting (a channel whose records could not all be packed keeps its files;
    // the next start packs them).
    void Shutdown(int budgetMs);

    // Lets another program that waits to change the day table (sorvactl, comment edits) have it now; the
    // packing thread calls it every cycle, also when nothing waits to be packed.
    void GiveTableTurn();

    // The free-space check of the packed rings' volumes; the texts of the channels that lack room (each also
    // journalled; together raised as one SpaceWarning). The volume is named by its mount point.
    QStringList CheckFreeSpace();
    // The room on a folder's volume in MiB and the volume's mount point (replaceable by tests).
    std::function<double(const QString& folder)> FreeSpaceOf = TCFile::FreeSpaceMB;
    std::function<QString(const QString& folder)> MountPointOf = TCFile::MountPoint;
    // The new-day alarm: the table of the clock's day takes the rows from now on. While a card played faster than
    // real time drives the clock, its stream time moves the day instead (a packed record that ends on a later
    // day opens that day's table), and the wall clock's alarm does nothing.
    void NewDay();
    TAlClock& NewFilesAlarm() { return alClkNewFiles_; }

    // The packer's settings for a channel (the form's design values, then the channel's).
    static void SetUpPacker(TWavPack& packer);

    // A channel whose record could not be stored (a storage failure was reported) is not packed for this long;
    // the other channels go on.
    static constexpr int RetryDelayMs = 10000;
    // How long a start packs the records of an earlier run before the channels record (the rest drains later).
    static constexpr int StartPackBudgetMs = 5000;

    // The thread's cycle, for TPackThr.
    TClock* Clock() const { return clock_; }
    // Whether channel ch waits for its retry (ch 0: whether any channel does).
    bool InRetryPause(int ch = 0) const;
    // The thread has announced itself and read the pack state.
    void ThreadReady();

    // IPackControl
    bool PackingWanted() const override { return PackingOn; }
    void StopPackingAndClose() override;
    void ReloadState() override { LoadState(); }

Q_SIGNALS:
    // A text for the database window's information panel.
    void StatusText(const QString& text);
    // A row was added to the day table.
    void RowAdded();
    // A row was added while "Beep on the packing end" (TicTac) is on: the program beeps.
    void PackingEndBeep();
    // The day table was restored from copy 0, 1 or 2 (the database window journals it and takes the state).
    void TableRecovered(int copy, const QString& tableName);
    // The new-day alarm is about to open the new day's table, and has opened it (the database window keeps
    // its view and marks).
    void NewDayStarting();
    void NewDayStarted(const QDate& endedDay, const QDate& newDay);
    // The free-space check found too little room (the timed message's text: every channel short of room).
    void SpaceWarning(const QString& caption, const QString& text);

protected:
    void CompleteLoad() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;

private:
    void init();
    void consume(const THandedRecord& record);
    // Drops a record whose sound the channel's writer has written over, with a journal line naming it.
    void dropOverwritten(const THandedRecord& record);
    void openNewDay(const QDate& day);
    // Whether a card slot's stream (a card played faster than real time) drives the clock.
    bool streamDriven() const;
    bool clientMode() const { return parts_.runMode.IsClient(); }

    std::unique_ptr<TOwnPackParts> own_; // made alone only
    TPackParts parts_;
    TClock* clock_;
    TLimitedReport report_; // at most once a minute for the same step and channel
    TAlClock alClkNewFiles_;
    QTimer tmrCheckFree_;
    ChannelArray<bool> ringSizeReported_{};
    ChannelArray<std::atomic<qint64>> retryAfterMs_{};
    std::atomic<bool> threadReady_{false};
    TDurationHistogram packLatency_{{0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 300, 1800}};
};
