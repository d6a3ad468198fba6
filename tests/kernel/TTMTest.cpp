// The worker thread manager on its own: the flags of a kind through a worker's life, a worker that ends by
// itself, one worker per kind, waiting with events dispatched, and every worker stopped when the manager ends.
// Workers are held at gates the test opens, so nothing depends on how fast a thread runs.

#include "kernel/TTM.h"
#include "support/TestApp.h"

#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// A worker that polls its stop flag as a packing or statistics worker does between units of work.
void PollUntilStopped(TTM& tm, TWorkerKind kind, std::atomic<int>& rounds)
{
    while (!tm.StopRequested(kind)) {
        ++rounds;
        QThread::msleep(1);
    }
}

TEST(WorkerThreads, FlagsFollowAWorkerFromStartToAStopRequest)
{
    TTM tm;
    EXPECT_FALSE(tm.Running(TWorkerKind::Statistics));
    EXPECT_TRUE(tm.StopRequested(TWorkerKind::Statistics)) << "stop is set until the first start";

    std::promise<void> started;
    std::atomic<int> rounds{0};
    Qt::HANDLE workerThread = nullptr;
    ASSERT_TRUE(tm.Start(TWorkerKind::Statistics, [&] {
        workerThread = QThread::currentThreadId();
        started.set_value();
        PollUntilStopped(tm, TWorkerKind::Statistics, rounds);
    }));
    started.get_future().wait();
    EXPECT_NE(workerThread, QThread::currentThreadId());
    EXPECT_TRUE(tm.Running(TWorkerKind::Statistics));
    EXPECT_FALSE(tm.StopRequested(TWorkerKind::Statistics));
    EXPECT_FALSE(tm.Running(TWorkerKind::Backup)) << "the kinds are independent";

    // One worker per kind: a second start is refused while the first runs; another kind starts.
    EXPECT_FALSE(tm.Start(TWorkerKind::Statistics, [] {}));
    std::promise<void> otherRan;
    ASSERT_TRUE(tm.Start(TWorkerKind::Backup, [&] { otherRan.set_value(); }));
    otherRan.get_future().wait();
    EXPECT_TRUE(tm.WaitFor(TWorkerKind::Backup, 60000));

    tm.Stop(TWorkerKind::Statistics);
    EXPECT_TRUE(tm.StopRequested(TWorkerKind::Statistics));
    tm.StopAndWait(TWorkerKind::Statistics);
    EXPECT_FALSE(tm.Running(TWorkerKind::Statistics));
}

TEST(WorkerThreads, AWorkerThatEndsByItselfClearsItsFlagAndTheKindStartsAgain)
{
    TTM tm;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    int runs = 0;
    ASSERT_TRUE(tm.Start(TWorkerKind::Revision, [&, open] {
        open.wait();
        ++runs;
    }));
    EXPECT_FALSE(tm.WaitFor(TWorkerKind::Revision, 0)) << "held at its gate: still running";
    gate.set_value();
    EXPECT_TRUE(tm.WaitFor(TWorkerKind::Revision, 60000));
    EXPECT_FALSE(tm.Running(TWorkerKind::Revision));
    EXPECT_FALSE(tm.StopRequested(TWorkerKind::Revision)) << "nobody asked it to stop";

    ASSERT_TRUE(tm.Start(TWorkerKind::Revision, [&] { ++runs; }));
    tm.StopAndWait(TWorkerKind::Revision);
    EXPECT_EQ(runs, 2);
}

TEST(WorkerThreads, WaitingDispatchesTheEventsTheWorkerSends)
{
    TestApp();
    TTM tm;
    QObject receiver;
    std::atomic<bool> delivered{false};
    ASSERT_TRUE(tm.Start(TWorkerKind::DriveCheck, [&] {
        // The worker hands a result to the main thread and ends only once the main thread has taken it: a wait
        // that blocked the main thread would never return.
        QMetaObject::invokeMethod(
            &receiver, [&] { delivered = true; }, Qt::QueuedConnection);
        while (!delivered)
            QThread::msleep(1);
    }));
    tm.StopAndWait(TWorkerKind::DriveCheck);
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(tm.Running(TWorkerKind::DriveCheck));
}

TEST(WorkerThreads, TheManagerStopsAndJoinsEveryWorkerWhenItEnds)
{
    std::atomic<int> rounds{0};
    std::atomic<int> ended{0};
    std::promise<void> bothStarted[2];
    {
        TTM tm;
        ASSERT_TRUE(tm.StartPacking([&] {
            bothStarted[0].set_value();
            PollUntilStopped(tm, TWorkerKind::Packing, rounds);
            ++ended;
        }));
        ASSERT_TRUE(tm.Start(TWorkerKind::Statistics, [&] {
            bothStarted[1].set_value();
            PollUntilStopped(tm, TWorkerKind::Statistics, rounds);
            ++ended;
        }));
        bothStarted[0].get_future().wait();
        bothStarted[1].get_future().wait();
    } // the destructor asks both to stop and waits for their threads
    EXPECT_EQ(ended, 2) << "both workers saw the stop request and ended before the manager did";
}

} // namespace
