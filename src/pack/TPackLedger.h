#pragma once
// TPackLedger: where the pack pipeline writes a packed record down.
//
// It keeps the day table that takes one row per record (a cursor on the recording store's main data source,
// with its safety copies) and the pack state: per channel the next position in the packed ring and the start
// of the last packed record, kept in "Pack.PAR" of the database folder and in a copy beside the day table. The
// recording store owns the one ledger of the run (a pack pipeline made alone keeps its own); the pack pipeline
// appends, the database window and the other readers read the positions.
//
// A state file that is lost, damaged or older than the table (a crash between the row and the state) never
// sends a channel back over sound that rows of the open day point to: LoadState moves each channel past them.
//
// Threads: thread-safe. The table cursor is used under tableMutex_ (and the data source's own lock), the
// positions under stateMutex_. The database folder is passed in by the caller: the pack thread's comes from
// its settings snapshot, never from the settings record itself.

#include "capture/THandOver.h"
#include "config/Cfg.h"
#include "db/TZnEdTbl.h"
#include "pack/TLimitedReport.h"

#include <QDate>
#include <QObject>
#include <QString>

class ICallIndex;

#include <array>
#include <atomic>
#include <mutex>

class TClock;
class TPVXDataSource;

class TPackLedger : public QObject {
    Q_OBJECT
public:
    explicit TPackLedger(QObject* parent = nullptr);
    ~TPackLedger() override;

    // ---- the day table -------------------------------------------------------------------------------------
    // The data source rows are appended to, given before the first day opens.
    void SetDataSource(TPVXDataSource* ds);
    // The clock of the day a row goes into when no day is open yet, and of the failure reports.
    void SetClock(TClock* clock);
    TZnEdTbl& Table() { return table_; }
    // The safety copies of the day table: copy 1 after every copy1T rows, copy 2 after every copy2N.
    void SetCopyPolicy(bool copy1On, int copy1T, bool copy2On, int copy2N);
    // Opens the table of the day in dbDir for appending (creating it, recovering it from its copies). False
    // when it could not be opened (reported) or there is no data source.
    bool OpenDay(const QDate& day, const QString& dbDir);
    // Whether the table of this day is open already.
    bool DayOpen(const QDate& day) const;
    // The day whose table takes the rows.
    QDate TableDay() const;
    void Close();
    // Lets another program that waits to change the day table (sorvactl, comment edits) have it now.
    void GiveTableTurn();
    // Opens the table of the day rows go into when none is open (the table's day, or the clock's). False when
    // it could not be opened.
    bool OpenIfClosed(const QString& dbDir);
    // Before the first record after LoadState is packed: opens the day table when the state has not met the rows
    // of one yet (they tell which record was packed last). Nothing once it has.
    void MeetTable(const QString& dbDir);
    // Appends the record's row whole (channel, start, length, ring position and length) and flushes the
    // table; opens the day first when none is open. False with the reason when the row could not be stored.
    bool AppendRow(int ch, const THandedRecord& record, qint64 startPos, qint64 lenPos, const QString& dbDir,
                   QString* error);
    // The call index that hears of every row once it is flushed (none: nothing is told). It only queues the
    // row, so the pack thread never waits for it.
    void SetCallIndex(ICallIndex* index) { callIndex_ = index; }
    // The call index of the run (nullptr while none runs): the windows tell it of their own edits too.
    ICallIndex* CallIndex() const { return callIndex_; }

    // ---- the pack state ------------------------------------------------------------------------------------
    struct TStoredState {
        ChannelArray<qint64> packPos{};
        ChannelArray<double> lastPack{};
    };
    // "Pack.PAR" in the database folder, and the open day table's copy of it.
    static QString StateFileName(const QString& dbDir);
    QString DayStateFileName(const QString& dbDir) const;
    // A pack state file as LoadState reads it (a missing or damaged one starts the channels it does not name
    // at 0), without touching the ledger: readers in other threads and processes.
    static TStoredState ReadStateFile(const QString& file);
    // Reads "Pack.PAR" of dbDir, then moves each channel past the rows of the open day table (or of the first
    // day table opened after it, when none is open yet).
    void LoadState(const QString& dbDir);
    bool StateLoaded() const;
    // The record of channel ch starting at `start` (days since 30.12.1899), lenSeconds long, was packed; the
    // ring goes on at nextPos (records of 1024 bytes).
    void SetPacked(int ch, qint64 nextPos, double start, qint64 lenSeconds = -1);
    // Whether the record of channel ch that starts at `start` and lasts lenSeconds is the one packed last: the
    // channel's newest row of the open day table (its last appended, whatever the start times of the rows
    // around it), or without one the record the pack state names. A start after a crash between the row and
    // the list finds the record still listed and drops it so.
    bool IsLastPacked(int ch, double start, qint64 lenSeconds) const;
    // Writes the day table's copy, then "Pack.PAR", for channels 1..channels. False (reported) when a write
    // failed.
    bool SaveState(const QString& dbDir, int channels);
    qint64 PackPos(int ch) const;
    double LastPack(int ch) const;

Q_SIGNALS:
    // The day table was restored from copy 0, 1 or 2.
    void TableRecovered(int copy, const QString& tableName);

private:
    std::atomic<ICallIndex*> callIndex_{nullptr};
    // False when no table is open.
    bool reconcileWithTable();
    QDate clockDay() const;
    // The journal line of a safety copy made or failed (under tableMutex_, as every post is).
    void noteCopy(int copy, const QString& tableName, bool made);

    TZnEdTbl table_;
    std::array<QString, 2> copyNoted_; // per copy: "made <table>" / "failed <table>" as last journalled
    TClock* clock_;
    TLimitedReport report_;
    QDate tableDay_;
    mutable std::recursive_mutex tableMutex_;
    mutable std::mutex stateMutex_;
    ChannelArray<qint64> packPos_{};
    ChannelArray<double> lastPack_{};
    // The record packed last per channel (a length of -1: not known, only its start).
    struct TPackedRecord {
        double start = 0;
        qint64 lenSeconds = -1;
    };
    ChannelArray<TPackedRecord> lastRecord_{};
    bool stateLoaded_ = false;
    std::atomic<bool> reconciled_{false}; // the loaded state has met the rows of a day table
};
