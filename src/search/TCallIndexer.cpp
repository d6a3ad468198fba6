/*
 * Runs one thread that writes the index file, and lets other threads hand it row changes or search
 * the file. Changes go through push into queue_ or tablesToRead_; run takes both at once, applies
 * the rows in one transaction, then reads the listed tables again and, when due, makes a pass over
 * the tables' stamps. mutex_ guards the queue, the flags and lastError_, while state_ is atomic.
 * The setters for the journal, the interval and the queue limit take no lock, so they belong
 * before Start.
 */
#include "search/TCallIndexer.h"

#include "search/CallIndexSync.h"
#include "search/TCallStore.h"
#include "kernel/Journal.h"

#include <chrono>

TCallIndexer::TCallIndexer(const TCallFolders& folders)
    : folders_(folders)
    , journal_(WriteLine)
{
}

TCallIndexer::~TCallIndexer()
{
    // Joins the thread before the members it uses go away; destroying a std::thread that is still
    // joinable ends the program.
    Stop();
}

void TCallIndexer::note(const QString& line)
{
    if (journal_)
        journal_(line);
}

QString TCallIndexer::LastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

void TCallIndexer::Start()
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
        busy_ = true; // the first pass counts as work until it is through
    }
    // Set before the thread exists, so that it cannot overwrite a Ready the thread has set.
    state_ = TState::Rebuilding;
    thread_ = std::thread([this] { run(); });
}

void TCallIndexer::Stop()
{
    {
        // Set under the mutex, or the thread could test its wait condition, miss both the flag and
        // the wake-up, and sleep on until its next check.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    state_ = TState::Stopped;
    idle_.notify_all();
}

// True also when the index is being stopped; false only when the time runs out first.
bool TCallIndexer::WaitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return stopping_ || (queue_.empty() && tablesToRead_.isEmpty() && !checkNow_ && !busy_);
    });
}

void TCallIndexer::CheckNow()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        checkNow_ = true;
    }
    wake_.notify_all();
}

void TCallIndexer::push(TChange change)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // From the limit on (100000 unless set) only the path is kept. One later read of the table
        // covers any number of its changes, so the set grows with the tables and not with the
        // rows.
        if (change.kind == TChange::Kind::Table || queue_.size() >= queueLimit_)
            tablesToRead_.insert(change.table.path);
        else
            queue_.push_back(std::move(change));
    }
    wake_.notify_one();
}

void TCallIndexer::Add(const TCallTable& table, const TCallRow& row)
{
    push({TChange::Kind::Add, table, row});
}
void TCallIndexer::Update(const TCallTable& table, const TCallRow& row)
{
    push({TChange::Kind::Update, table, row});
}
void TCallIndexer::Remove(const TCallTable& table, uint32_t recNo)
{
    TCallRow row;
    row.recNo = recNo;
    push({TChange::Kind::Remove, table, row});
}
void TCallIndexer::TableChanged(const TCallTable& table)
{
    push({TChange::Kind::Table, table, {}});
}

TCallResult TCallIndexer::Query(const TCallQuery& query)
{
    TCallResult result;
    if (state_ != TState::Ready) {
        result.state = state_ == TState::Failed ? TCallResult::State::Failed : TCallResult::State::Rebuilding;
        result.error = LastError();
        return result;
    }
    try {
        // A connection of its own for each search: the thread's store is not shared, and the
        // write-ahead log lets this read go on while the thread writes.
        TCallStore reader;
        reader.Open(folders_.IndexPath(), true);
        result = reader.Query(query);
    } catch (const ECallIndexError& e) {
        result.state = TCallResult::State::Failed;
        result.error = QString::fromUtf8(e.what());
        if (e.damaged())
            CheckNow(); // the thread meets the damage too and builds the file again
    }
    return result;
}

void TCallIndexer::run()
{
    const QString path = folders_.IndexPath();
    TCallStore store;
    TCallSyncHooks hooks;
    hooks.journal = journal_;
    // Takes mutex_, which is not recursive, so a sync call that may ask this hook must not run
    // with the mutex held.
    hooks.stop = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    };

    // Opens the file, building it again when it is not usable; false when even a new one fails.
    const auto open = [&]() {
        try {
            QString why;
            OpenCallIndex(store, path, &why);
            if (!why.isEmpty())
                note(QStringLiteral("Call index - rebuilt from the tables: %1").arg(why));
            return true;
        } catch (const ECallIndexError& e) {
            std::lock_guard<std::mutex> lock(mutex_);
            lastError_ = QString::fromUtf8(e.what());
            return false;
        }
    };
    // One pass over every table's stamp. While another process builds the index, it is tried again soon.
    bool caughtUp = false;
    const auto check = [&]() {
        if (!store.Complete())
            state_ = TState::Rebuilding;
        TCallSyncReport report;
        // Without a full pass the state stays as it is, and the next try comes after 1000 ms
        // instead of the check interval.
        caughtUp = CatchUpCallIndex(store, folders_, hooks, &report) && !report.stopped;
        if (caughtUp)
            state_ = TState::Ready;
    };
    const auto soon = [&] {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(caughtUp ? checkIntervalMs_ : 1000);
    };
    bool usable = false;
    auto nextCheck = std::chrono::steady_clock::now();
    // Damage found while working: the file is removed, and the loop makes it anew at once.
    const auto recover = [&](const ECallIndexError& e) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastError_ = QString::fromUtf8(e.what());
        }
        if (!e.damaged())
            return;
        // The store must let go of the files before they are removed. Setting nextCheck to now
        // then makes the loop open a new file without waiting.
        store.Close();
        TCallStore::RemoveFiles(path);
        note(QStringLiteral("Call index - rebuilt from the tables: %1").arg(QString::fromUtf8(e.what())));
        state_ = TState::Rebuilding;
        usable = false;
        nextCheck = std::chrono::steady_clock::now();
    };

    usable = open();
    if (usable) {
        try {
            check();
        } catch (const ECallIndexError& e) {
            recover(e);
        }
    } else {
        state_ = TState::Failed;
    }
    if (usable)
        nextCheck = soon();

    for (;;) {
        std::deque<TChange> batch;
        QSet<QString> tables;
        bool checkAll = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A file removed for damage is made anew before the thread counts as idle.
            busy_ = !usable && state_ != TState::Failed;
            if (!busy_)
                idle_.notify_all();
            wake_.wait_until(lock, nextCheck,
                             [this] { return stopping_ || !queue_.empty() || !tablesToRead_.isEmpty() || checkNow_; });
            if (stopping_)
                return;
            // Taken under the lock and applied outside it, so push waits only for the swap. busy_
            // is set in the same locked section, so WaitIdle cannot see an empty queue while a
            // batch is still unapplied.
            batch.swap(queue_);
            tables.swap(tablesToRead_);
            checkAll = checkNow_ || std::chrono::steady_clock::now() >= nextCheck;
            checkNow_ = false;
            busy_ = true;
        }
        if (!usable) {
            usable = open();
            if (!usable) {
                // The changes just taken are dropped here; once the file opens again, checkAll
                // makes a pass over the stamps.
                state_ = TState::Failed;
                nextCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(checkIntervalMs_);
                continue;
            }
            checkAll = true;
        }
        try {
            if (!batch.empty()) {
                store.Begin();
                try {
                    for (const TChange& c : batch) {
                        switch (c.kind) {
                        case TChange::Kind::Add: store.AddRow(c.table, c.row); break;
                        case TChange::Kind::Update: store.UpdateRow(c.table, c.row); break;
                        case TChange::Kind::Remove: store.RemoveRow(c.table, c.row.recNo); break;
                        case TChange::Kind::Table: break;
                        }
                    }
                    store.Commit();
                } catch (...) {
                    store.Rollback();
                    // What did not go in is read from the tables instead.
                    for (const TChange& c : batch)
                        tables.insert(c.table.path);
                    throw;
                }
            }
            TCallSyncReport report;
            for (const QString& t : tables)
                if (!t.isEmpty())
                    ReadCallTable(store, TCallTable{CallSources::KindOf(folders_, t), t}, hooks, report);
            if (checkAll) {
                check();
                nextCheck = soon();
            }
        } catch (const ECallIndexError& e) {
            // The lock ends with this block, because recover takes the same mutex. After damage
            // nothing is put back: the new file is filled from the tables.
            if (!e.damaged()) {
                // A file locked by another program for long: the tables are read again later.
                std::lock_guard<std::mutex> lock(mutex_);
                for (const QString& t : tables)
                    tablesToRead_.insert(t);
            }
            recover(e);
            if (!e.damaged()) {
                std::unique_lock<std::mutex> lock(mutex_);
                // The paths put back would end the next wait at once, so without this pause the
                // thread would spin while the file stays locked.
                wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; });
            }
        }
    }
}
