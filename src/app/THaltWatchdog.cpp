#include "app/THaltWatchdog.h"

#include "i18n/TDict.h"
#include "kernel/Journal.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr char kArm = 'A';
constexpr char kQuit = 'Q';

// The write end of the pipe of the watchdog that exists (-1: none), for the signal handler.
std::atomic<int> g_armFd{-1};

void sendByte(int fd, char b)
{
    if (fd < 0)
        return;
    // Only a write interrupted by a signal is repeated; other errors drop the byte.
    while (::write(fd, &b, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

THaltWatchdog::THaltWatchdog(int seconds)
    : seconds_(seconds)
{
    if (::pipe2(pipe_, O_CLOEXEC) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    thread_ = std::thread([this] { run(); });
    g_armFd.store(pipe_[1]);
}

THaltWatchdog::~THaltWatchdog()
{
    int expected = pipe_[1];
    g_armFd.compare_exchange_strong(expected, -1);
    sendByte(pipe_[1], kQuit);
    if (thread_.joinable())
        thread_.join();
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void THaltWatchdog::Start()
{
    sendByte(pipe_[1], kArm);
}

void THaltWatchdog::ArmFromSignal()
{
    sendByte(g_armFd.load(), kArm);
}

void THaltWatchdog::run()
{
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    Clock::time_point deadline;
    for (;;) {
        int timeout = -1;
        if (armed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                WriteLine(Dict().Translate(QStringLiteral("Halt")));
                ::_exit(1);
            }
            timeout = int(left);
        }
        pollfd p{pipe_[0], POLLIN, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n <= 0)
            continue; // time is up (checked above) or interrupted
        char b = 0;
        const ssize_t got = ::read(pipe_[0], &b, 1);
        if (got <= 0 || b == kQuit)
            return;
        if (b == kArm && !armed) {
            armed = true;
            deadline = Clock::now() + std::chrono::seconds(seconds_);
        }
    }
}
