#include "app/TSignalWatcher.h"

#include "app/THaltWatchdog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

// The signals that end the recorder in order: interrupt, the service manager's stop, and the end of the
// terminal or session it was started from.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int sig)
{
    // The write may change errno, which the interrupted code could be about to test.
    const int saved = errno;
    // The halt countdown starts here, not on the event loop: a main thread that is blocked is ended too.
    THaltWatchdog::ArmFromSignal();
    const unsigned char b = static_cast<unsigned char>(sig);
    if (pipeFds[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &b, 1);
    }
    errno = saved;
}

} // namespace

TSignalWatcher::TSignalWatcher(QObject* parent)
    : QObject(parent)
{
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPipe(); });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

TSignalWatcher::~TSignalWatcher()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (const int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

void TSignalWatcher::readPipe()
{
    unsigned char buf[16];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            received_ = buf[i];
            Q_EMIT TerminationRequested(buf[i]);
        }
    }
}
