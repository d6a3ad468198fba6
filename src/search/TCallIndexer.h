#pragma once
// The embedded call index of a recorder: a thread of its own that owns the index file, takes the row changes
// from a queue, and checks the tables' stamps now and then (so edits made by other programs are found too).
//
// Add, Update, Remove and TableChanged only queue the change (a short lock, no file access): the pack thread
// never waits for the index, however slow or locked its file is. When the queue is very long, further row
// changes are folded into "read the table again".
//
// At its start the thread opens the file; a file that is damaged, cut short or not ours is removed with a
// journal line and built again from the tables. While the index is built, Query answers Rebuilding.

#include "search/CallSources.h"
#include "search/ICallIndex.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TCallIndexer : public ICallIndex {
public:
    enum class TState { Stopped, Rebuilding, Ready, Failed };

    explicit TCallIndexer(const TCallFolders& folders);
    ~TCallIndexer() override;
    TCallIndexer(const TCallIndexer&) = delete;
    TCallIndexer& operator=(const TCallIndexer&) = delete;

    const TCallFolders& Folders() const { return folders_; }
    // How often the thread compares the tables' stamps (milliseconds; one minute unless set).
    void SetCheckInterval(int ms) { checkIntervalMs_ = ms; }
    // Where the lines for the journal go (the journal unless set).
    void SetJournal(std::function<void(const QString&)> journal) { journal_ = std::move(journal); }
    // Row changes kept before they are folded into table reads.
    void SetQueueLimit(size_t limit) { queueLimit_ = limit; }

    void Start();
    // Ends the thread after the change it is applying; what is still queued is found by the stamps next time.
    void Stop();
    TState State() const { return state_; }
    QString LastError() const;
    // Waits until the queue is empty and the thread has applied everything taken so far (tests, shutdown).
    bool WaitIdle(int timeoutMs);
    // Asks for a pass over every table's stamp now.
    void CheckNow();

    void Add(const TCallTable& table, const TCallRow& row) override;
    void Update(const TCallTable& table, const TCallRow& row) override;
    void Remove(const TCallTable& table, uint32_t recNo) override;
    void TableChanged(const TCallTable& table) override;
    TCallResult Query(const TCallQuery& query) override;

private:
    struct TChange {
        enum class Kind { Add, Update, Remove, Table } kind = Kind::Add;
        TCallTable table;
        TCallRow row;
    };

    TCallFolders folders_;
    std::function<void(const QString&)> journal_;
    int checkIntervalMs_ = 60000;
    size_t queueLimit_ = 100000;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<TChange> queue_;
    QSet<QString> tablesToRead_; // folded changes
    bool checkNow_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    QString lastError_;
    std::atomic<TState> state_{TState::Stopped};
    std::thread thread_;

    void push(TChange change);
    void run();
    void note(const QString& line);
};
