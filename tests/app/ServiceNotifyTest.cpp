// The service manager's view of the recorder: a socket of the test's own stands in for $NOTIFY_SOCKET and shows
// readiness, the keep-alive from the main loop, its silence while that loop is blocked (the service manager
// would call the recorder stalled and restart it) and the stopping notice.

#include "app/ServiceNotifier.h"

#include "support/TestApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int WaitMs = 60000; // upper bound only: each wait returns as soon as the message is there

// A datagram socket that collects every notification in the order it arrived, on a thread of its own, so that
// it goes on listening while the test blocks its main thread.
class NotifyListener {
public:
    NotifyListener()
    {
        path_ = dir_.path() + QStringLiteral("/notify");
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path_);
        if (fd_ < 0 || size_t(p.size()) >= sizeof addr.sun_path)
            return;
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return;
        bound_ = true;
        reader_ = std::thread([this] { read(); });
    }
    ~NotifyListener()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool Bound() const { return bound_; }
    QString Path() const { return path_; }

    // Sends a datagram of the test's own: everything after it in the list was sent after this call.
    void Mark(const QByteArray& text)
    {
        const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path_);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ::sendto(s, text.constData(), size_t(text.size()), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::close(s);
    }

    // Runs `hold` between two marks of the test's own. The index of the second mark when no keep-alive came in
    // between, -1 when one did (or a mark did not arrive).
    int SilentDuring(const std::function<void()>& hold)
    {
        const QByteArray tag = QByteArray::number(++marks_);
        Mark("TEST=BEGIN" + tag);
        hold();
        Mark("TEST=END" + tag);
        const int begin = WaitFor("TEST=BEGIN" + tag);
        const int end = WaitFor("TEST=END" + tag);
        if (begin < 0 || end <= begin || Find("WATCHDOG=1", begin, end) >= 0)
            return -1;
        return end;
    }

    // Index of the first datagram at or after `from` with `line` as one of its lines, waiting for it (the event
    // loop of this thread turns meanwhile); -1 when none came in time.
    int WaitFor(const QByteArray& line, int from = 0, int timeoutMs = WaitMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const int at = Find(line, from);
            if (at >= 0 || deadline.hasExpired())
                return at;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    int Find(const QByteArray& line, int from = 0, int to = -1)
    {
        QMutexLocker guard(&lock_);
        const int end = to < 0 ? int(got_.size()) : std::min(to, int(got_.size()));
        for (int i = std::max(from, 0); i < end; ++i)
            if (got_[i].split('\n').contains(line))
                return i;
        return -1;
    }
    int Count(const QByteArray& line)
    {
        QMutexLocker guard(&lock_);
        int n = 0;
        for (const QByteArray& d : got_)
            n += d.split('\n').count(line);
        return n;
    }
    QByteArray At(int i)
    {
        QMutexLocker guard(&lock_);
        return got_.value(i);
    }

private:
    void read()
    {
        char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                QMutexLocker guard(&lock_);
                got_.append(QByteArray(buffer, int(n)));
            }
        }
    }

    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    QMutex lock_;
    QList<QByteArray> got_;
    int marks_ = 0;
};

// Sets the service manager's variables for the life of the object and clears them again.
class ServiceEnvironment {
public:
    ServiceEnvironment(const QString& socket, const QByteArray& watchdogUsec, const QByteArray& watchdogPid = {})
    {
        set("NOTIFY_SOCKET", QFile::encodeName(socket));
        set("WATCHDOG_USEC", watchdogUsec);
        set("WATCHDOG_PID", watchdogPid);
    }
    ~ServiceEnvironment()
    {
        for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
            ::unsetenv(name);
    }

private:
    static void set(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            ::unsetenv(name);
        else
            ::setenv(name, value.constData(), 1);
    }
};

TEST(ServiceNotifier, KeepAliveAtHalfTheWatchdogPeriodOfThisProcess)
{
    struct Case {
        const char* what;
        QByteArray usec;
        QByteArray pid;
        int keepAliveMs;
    };
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const Case cases[] = {
        {"30 s period", "30000000", {}, 15000},
        {"30 s period for this process", "30000000", self, 15000},
        {"a period for another process", "30000000", QByteArray::number(qint64(::getpid()) + 1), 0},
        {"no period", {}, {}, 0},
        {"a garbled period", "soon", {}, 0},
        {"a zero period", "0", {}, 0},
    };
    TestApp();
    NotifyListener listener;
    ASSERT_TRUE(listener.Bound());
    for (const Case& c : cases) {
        ServiceEnvironment env(listener.Path(), c.usec, c.pid);
        TServiceNotifier notifier;
        EXPECT_EQ(notifier.KeepAliveMs(), c.keepAliveMs) << c.what;
    }
}

TEST(ServiceNotifier, SendsNothingOutsideAService)
{
    TestApp();
    NotifyListener listener;
    ASSERT_TRUE(listener.Bound());
    ::setenv("WATCHDOG_USEC", "200000", 1);
    {
        TServiceNotifier notifier;
        EXPECT_EQ(notifier.KeepAliveMs(), 0);
        notifier.Ready(QStringLiteral("up"));
        notifier.Stopping();
    }
    ::unsetenv("WATCHDOG_USEC");
    listener.Mark("TEST=END");
    EXPECT_EQ(listener.WaitFor("TEST=END"), 0) << "nothing came before the test's own mark";
}

TEST(ServiceNotifier, KeepAliveStopsWhileTheMainLoopIsBlocked)
{
    TestApp();
    NotifyListener listener;
    ASSERT_TRUE(listener.Bound());
    constexpr int PeriodMs = 400;
    ServiceEnvironment env(listener.Path(), QByteArray::number(PeriodMs * 1000));
    TServiceNotifier notifier;
    ASSERT_EQ(notifier.KeepAliveMs(), PeriodMs / 2);

    notifier.Ready(QStringLiteral("Sorvane-VX ver.4.01 running"));
    const int ready = listener.WaitFor("READY=1");
    ASSERT_GE(ready, 0);
    EXPECT_TRUE(listener.At(ready).contains("STATUS=Sorvane-VX ver.4.01 running"));
    const int firstPing = listener.WaitFor("WATCHDOG=1", ready);
    ASSERT_GE(firstPing, 0);
    ASSERT_GE(listener.WaitFor("WATCHDOG=1", firstPing + 1), 0) << "the keep-alive repeats while the loop turns";

    // The loop hangs for three periods: no keep-alive in between, so the service manager's period runs out.
    const int resumed =
        listener.SilentDuring([] { std::this_thread::sleep_for(std::chrono::milliseconds(3 * PeriodMs)); });
    ASSERT_GE(resumed, 0) << "no keep-alive from a blocked loop";

    // The loop turns again: so does the keep-alive.
    EXPECT_GE(listener.WaitFor("WATCHDOG=1", resumed), 0);

    notifier.Stopping();
    notifier.Stopping();
    listener.Mark("TEST=END");
    ASSERT_GE(listener.WaitFor("TEST=END"), 0);
    EXPECT_EQ(listener.Count("STOPPING=1"), 1);
}

// The whole recorder under a stand-in service manager: readiness once it runs, the keep-alive, silence while the
// process is stopped, and the stopping notice and an orderly end on SIGTERM.
TEST(ServiceNotifier, RecorderProcessNotifiesItsServiceManager)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    NotifyListener listener;
    ASSERT_TRUE(listener.Bound());
    constexpr int PeriodMs = 1000;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* d : {"home", "xdg", "run", "data"})
        QDir().mkpath(tmp.path() + u'/' + QLatin1String(d));
    env.insert(QStringLiteral("SORVA_HOME"), tmp.path() + QStringLiteral("/home/"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/xdg/"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("NOTIFY_SOCKET"), listener.Path());
    env.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(PeriodMs * 1000));
    env.remove(QStringLiteral("WATCHDOG_PID"));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(SORVA_BIN_DIR "/Sorva_VX"), {QStringLiteral("--headless")});
    ASSERT_TRUE(p.waitForStarted(WaitMs));
    const pid_t pid = pid_t(p.processId());
    const auto cleanup = qScopeGuard([&] {
        if (p.state() != QProcess::NotRunning) {
            ::kill(pid, SIGCONT);
            p.kill();
            p.waitForFinished(WaitMs);
        }
    });

    const int ready = listener.WaitFor("READY=1");
    ASSERT_GE(ready, 0) << "no readiness";
    EXPECT_TRUE(listener.At(ready).contains(" running")) << listener.At(ready).constData();
    const int ping = listener.WaitFor("WATCHDOG=1", ready);
    ASSERT_GE(ping, 0) << "no keep-alive after readiness";

    // Stopped, the recorder sends nothing for two periods: the service manager would see it stalled.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const auto state = [pid] {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray s = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const int close = s.lastIndexOf(')');
        return close > 0 && close + 2 < s.size() ? s[close + 2] : '?';
    };
    const QDeadlineTimer stopDeadline(WaitMs);
    while (state() != 'T' && !stopDeadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(state(), 'T');
    const int continued =
        listener.SilentDuring([] { std::this_thread::sleep_for(std::chrono::milliseconds(2 * PeriodMs)); });
    ASSERT_GE(continued, 0) << "no keep-alive from a stopped recorder";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_GE(listener.WaitFor("WATCHDOG=1", continued), 0) << "the keep-alive comes back";

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_GE(listener.WaitFor("STOPPING=1", continued), 0);
    ASSERT_TRUE(p.waitForFinished(WaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
