#pragma once
// Tells the service manager how the recorder is doing: "READY=1" once the recorder is up (after its "running"
// line), "WATCHDOG=1" from the main loop at half the watchdog period the unit asks for, and "STOPPING=1" when
// the shutdown begins. A main loop that hangs sends no keep-alive, and the service manager restarts the
// recorder when the period has passed.
//
// Outside a service (no $NOTIFY_SOCKET) it sends nothing and arms no timer. Main thread only: the keep-alive is
// a timer of the thread that makes the object, on purpose, so that it proves that thread's loop turns.

#include <QObject>
#include <QTimer>

class TServiceNotifier : public QObject {
    Q_OBJECT
public:
    explicit TServiceNotifier(QObject* parent = nullptr);

    // The recorder is up: readiness and a status line for `systemctl status`.
    void Ready(const QString& status);
    // The shutdown begins (a second call changes nothing); the keep-alive goes on until the process ends.
    void Stopping();

    // The keep-alive interval in ms (half the watchdog period), 0 when no watchdog is set.
    int KeepAliveMs() const { return keepAlive_.isActive() ? keepAlive_.interval() : 0; }

private:
    QTimer keepAlive_;
    bool stopping_ = false;
};
