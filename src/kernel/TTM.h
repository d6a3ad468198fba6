#pragma once
// TTM: the worker thread manager. One object for the whole run starts each kind of long job on a thread of its
// own and keeps two flags per kind through which the main thread and the worker cooperate: "running", which
// the worker clears as its last action, and "stop", which the main thread sets to ask the worker to finish
// early (workers that can stop poll it between units of work).
//
// The main thread never blocks while it waits for a worker: StopAndWait polls the running flag every 100 ms and
// keeps dispatching events in between. The flags are atomics; the thread objects belong to the manager, which
// joins a finished thread before it starts the next one of the kind and at its end.
//
// One worker per kind at a time: a start while the kind's worker still runs is refused (false).

#include <QThread>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

enum class TWorkerKind { Packing, Statistics, Mp3, Revision, Backup, Archive, DriveCheck };

class TTM {
public:
    static constexpr int KindCount = 7;

    TTM() = default;
    ~TTM();
    TTM(const TTM&) = delete;
    TTM& operator=(const TTM&) = delete;

    // The manager of the run.
    static TTM& Instance();

    // Starts body on a new thread of the kind: running := true, stop := false, then the thread runs body and
    // clears running when body returns (also when it throws). The priority is the thread's (packing sets its
    // own inside body). False when a worker of the kind still runs or the thread cannot start.
    bool Start(TWorkerKind kind, std::function<void()> body, QThread::Priority priority = QThread::LowPriority);
    // Asks the kind's worker to stop and returns at once.
    void Stop(TWorkerKind kind);
    // Asks it to stop and waits, dispatching events, until it has cleared its running flag.
    void StopAndWait(TWorkerKind kind);
    // Waits, dispatching events, until the kind's worker ends by itself or ms milliseconds have passed; true
    // when it ended.
    bool WaitFor(TWorkerKind kind, int ms);

    bool Running(TWorkerKind kind) const { return slot(kind).running.load(); }
    bool StopRequested(TWorkerKind kind) const { return slot(kind).stop.load(); }

    // The names the rest of the program uses.
    bool StartPacking(std::function<void()> body)
    {
        return Start(TWorkerKind::Packing, std::move(body), QThread::InheritPriority);
    }
    void StopPacking() { Stop(TWorkerKind::Packing); }
    void StopAndWaitPacking() { StopAndWait(TWorkerKind::Packing); }
    bool StartDriveCheck(std::function<void()> body) { return Start(TWorkerKind::DriveCheck, std::move(body)); }
    void StopDriveCheck() { Stop(TWorkerKind::DriveCheck); }
    void StopAndWaitDriveCheck() { StopAndWait(TWorkerKind::DriveCheck); }

private:
    struct Slot {
        std::atomic<bool> running{false};
        std::atomic<bool> stop{true};
        std::unique_ptr<QThread> thread;
    };
    Slot& slot(TWorkerKind kind) { return slots_[size_t(kind)]; }
    const Slot& slot(TWorkerKind kind) const { return slots_[size_t(kind)]; }
    static void join(Slot& s);

    std::array<Slot, KindCount> slots_;
};

// The manager of the run.
inline TTM& TM()
{
    return TTM::Instance();
}
