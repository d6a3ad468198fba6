#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal on the application's thread (self-pipe), so the recorder
// can shut down in order instead of dying mid-write. Made first thing at the start: a signal that arrives
// while the program is still starting is kept (Received) for the start to act on once it can.

#include <QObject>

class QSocketNotifier;

class TSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSignalWatcher(QObject* parent = nullptr);
    ~TSignalWatcher() override;
    // True when the handlers are installed.
    bool Active() const { return notifier_ != nullptr; }
    // The last termination signal read from the pipe (0 when none came yet).
    int Received() const { return received_; }

Q_SIGNALS:
    // A termination signal arrived (emitted once per signal, on the event loop).
    void TerminationRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};
