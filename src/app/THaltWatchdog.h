#pragma once
// Ends the process when a shutdown hangs: 20 s after the shutdown began it writes the journal line "Halt" and
// ends the process, whatever the main thread is doing.
//
// It depends neither on the event loop nor on the thread it watches: its own thread waits on a pipe from the
// start. Start() arms it from any thread, and a termination signal arms it from inside the signal handler
// (ArmFromSignal writes one byte to the pipe, which is async-signal-safe), so a main thread blocked anywhere,
// even before the event loop runs, is still ended.

#include <thread>

class THaltWatchdog {
public:
    static constexpr int kHaltSeconds = 20;

    explicit THaltWatchdog(int seconds = kHaltSeconds);
    // Disarms and ends the watching thread.
    ~THaltWatchdog();
    THaltWatchdog(const THaltWatchdog&) = delete;
    THaltWatchdog& operator=(const THaltWatchdog&) = delete;

    // The shutdown begins: the countdown starts (a second call changes nothing).
    void Start();
    // Starts the countdown of the watchdog that exists, if any. Async-signal-safe.
    static void ArmFromSignal();

private:
    void run();

    int seconds_;
    int pipe_[2] = {-1, -1};
    std::thread thread_;
};
