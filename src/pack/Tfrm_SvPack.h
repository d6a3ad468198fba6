#pragma once
// Tfrm_SvPack: the pack pipeline (core object of the hidden packing window; its widget attaches later).
//
// It owns the hand-over between capture and packing (channel buffer names, recorded lists and their counters),
// the pack state (per channel the next position in the packed ring and the start of the last packed record,
// kept in "Pack.PAR" and beside the day table), the cursor through which rows are appended to the day table,
// the new-day alarm and the free-space check. The packing thread (TPackThr) runs its cycle through PackNext.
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
// or at the end, with the thread stopped). The table cursor is used under tableMutex_, the pack state under
// stateMutex_; the new-day alarm and the main thread's readers take the same locks. Status texts and the
// "row added" notice leave as signals, queued to the main thread's receivers.

#include "capture/THandOver.h"
#include "config/Cfg.h"
#include "config/TWindowCore.h"
#include "db/TZnEdTbl.h"
#include "platform/clock/TAlClock.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

class TClock;
class TPVXDataSource;
class TWavPack;

class Tfrm_SvPack : public TWindowCore, public TOneInstance<Tfrm_SvPack> {
    Q_OBJECT
public:
    explicit Tfrm_SvPack(QObject* parent = nullptr, TClock* clock = nullptr);
    ~Tfrm_SvPack() override;

    // The hand-over of the run: the sound card settings and the recorder are given it.
    THandOver& HandOver() { return handOver_; }

    // Settings of "Cfg.Pack": "tm_newFiles", "Start", "TicTac", "Cyc_T".
    QTime NewFilesTime{0, 0, 1};
    bool PackingOn = true;
    bool TicTac = false;
    int CycleTime = 100;

    // The data source rows are appended to (the database window's main one), given before the configuration
    // loads; and whether the database window runs in client mode (no rows are added then).
    void SetDataSource(TPVXDataSource* ds);
    std::function<bool()> ClientMode;
    TZnEdTbl& PackTable() { return tbl_Pack; }

    // Opens the table of the day for appending (creating it, recovering it from its copies). False when it
    // could not be opened (reported).
    bool OpenDayTable(const QDate& day);
    // The day whose table takes the rows.
    QDate TableDay() const;

    // The pack state file "Pack.PAR" in the database folder, and the day table's copy of it.
    static QString StateFileName();
    QString DayStateFileName() const;
    // Reads the pack state file (a missing or damaged one starts the channels it does not name at 0).
    void LoadState();
    // A pack state file as LoadState reads it, without touching the pipeline (readers in other threads and
    // processes: the maintenance runs, the command-line tool).
    struct TStoredState {
        ChannelArray<qint64> packPos{};
        ChannelArray<double> lastPack{};
    };
    static TStoredState ReadStateFile(const QString& file);
    // Writes the day table's copy, then "Pack.PAR". False (reported) when a write failed.
    bool SaveState();
    qint64 PackPos(int ch) const;
    double LastPack(int ch) const;

    // Packing on: the stored switch and the thread. TogglePacking flips the switch.
    void SwitchPackingOn();
    void TogglePacking();
    bool PackingRunning() const;
    // Stops the thread and waits for it (events keep being dispatched).
    void StopAndWaitPacking();

    enum class TPackResult { Nothing, Packed, Dropped, Retry };
    // Packs the oldest waiting record of the channel with the packer given. Nothing when none waits, Dropped
    // when the record was taken without a row (empty, too short, client mode, damaged), Retry when it could not
    // be stored now and stays waiting.
    TPackResult PackNext(int ch, TWavPack& packer);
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

    // The free-space check of the packed rings' drives; the texts of the channels that lack room.
    QStringList CheckFreeSpace();
    // The new-day alarm: the table of the clock's day takes the rows from now on.
    void NewDay();
    TAlClock& NewFilesAlarm() { return alClkNewFiles_; }

    // The packer's settings for a channel (the form's design values, then the channel's).
    static void SetUpPacker(TWavPack& packer);

    // While true, the thread packs nothing (a storage failure was reported; retried later).
    static constexpr int RetryDelayMs = 10000;

    // The thread's cycle, for TPackThr.
    TClock* Clock() const { return clock_; }
    bool InRetryPause() const;
    // The thread has announced itself and read the pack state.
    void ThreadReady();

Q_SIGNALS:
    // A text for the database window's information panel.
    void StatusText(const QString& text);
    // A row was added to the day table.
    void RowAdded();
    // The day table was restored from copy 0, 1 or 2 (the database window journals it and takes the state).
    void TableRecovered(int copy, const QString& tableName);
    // The new-day alarm is about to open the new day's table, and has opened it (the database window keeps
    // its view and marks).
    void NewDayStarting();
    void NewDayStarted(const QDate& endedDay, const QDate& newDay);
    // The free-space check found too little room (the timed message's text).
    void SpaceWarning(const QString& caption, const QString& text);

protected:
    void CompleteLoad() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;

private:
    // Reports a failure (journal and notifier), at most once a minute for the same step and channel.
    void report(const QString& step, const QString& details);
    bool appendRow(int ch, const THandedRecord& record, qint64 startPos, qint64 lenPos, QString* error);
    void consume(const THandedRecord& record);
    // Moves each channel's position past the rows of the open day table (and its last start up to theirs).
    void reconcileWithTable();

    THandOver handOver_;
    TClock* clock_;
    TZnEdTbl tbl_Pack;
    TAlClock alClkNewFiles_;
    QTimer tmrCheckFree_;
    QDate tableDay_;

    mutable std::recursive_mutex tableMutex_;
    mutable std::mutex stateMutex_;
    ChannelArray<qint64> packPos_{};
    ChannelArray<double> lastPack_{};
    bool stateLoaded_ = false;
    ChannelArray<bool> ringSizeReported_{};

    std::mutex reportMutex_;
    QHash<QString, qint64> lastReportMs_;
    std::atomic<qint64> retryAfterMs_{0};
    std::atomic<bool> threadReady_{false};
};
