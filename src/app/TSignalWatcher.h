#pragma once
// Turns SIGINT and SIGTERM into a Qt signal on the application's thread (self-pipe), so the recorder can shut
// down in order instead of dying mid-write.

#include <QObject>

class QSocketNotifier;

class TSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSignalWatcher(QObject* parent = nullptr);
    ~TSignalWatcher() override;
    // True when the handlers are installed.
    bool Active() const { return notifier_ != nullptr; }

Q_SIGNALS:
    // A termination signal arrived (emitted once per signal, on the event loop).
    void TerminationRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* notifier_ = nullptr;
};
