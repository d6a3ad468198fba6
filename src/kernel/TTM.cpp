/*
 * Runs each kind's body on a QThread kept in that kind's slot: Start sets the flags before the
 * thread starts, the worker clears running on its way out, and the waiting methods poll that flag.
 */
#include "kernel/TTM.h"

#include "kernel/Kernel.h"

#include <QElapsedTimer>

namespace {

constexpr int PollMs = 100;

} // namespace

TTM::~TTM()
{
    for (Slot& s : slots_) {
        s.stop = true;
        join(s);
    }
}

TTM& TTM::Instance()
{
    static TTM manager;
    return manager;
}

void TTM::join(Slot& s)
{
    if (s.thread) {
        s.thread->wait();
        s.thread.reset();
    }
}

bool TTM::Start(TWorkerKind kind, std::function<void()> body, QThread::Priority priority)
{
    Slot& s = slot(kind);
    if (s.running)
        return false;
    join(s); // the last worker of the kind has cleared its flag; its thread ends now if it has not yet
    s.running = true;
    s.stop = false;
    s.thread.reset(QThread::create([&s, body = std::move(body)] {
        struct ClearRunning {
            std::atomic<bool>& flag;
            ~ClearRunning() { flag = false; }
        } clear{s.running};
        body();
    }));
    s.thread->start(priority);
    return true;
}

void TTM::Stop(TWorkerKind kind)
{
    slot(kind).stop = true;
}

void TTM::StopAndWait(TWorkerKind kind)
{
    Stop(kind);
    while (Running(kind))
        PauseWithMessages(PollMs);
    // The flag falls shortly before the thread itself ends, so the join waits only for that
    // remainder.
    join(slot(kind));
}

bool TTM::WaitFor(TWorkerKind kind, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The pause shrinks to the time left: with 30 ms to go it is 30, not 100, and never below 1.
    while (Running(kind) && timer.elapsed() < ms)
        PauseWithMessages(std::min<int>(PollMs, std::max<int>(1, ms - int(timer.elapsed()))));
    return !Running(kind);
}
