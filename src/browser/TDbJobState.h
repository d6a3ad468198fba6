#pragma once
// Whether a job on the database window's rows runs: an export, the unpacking for the external player, a
// caller-ID lookup. Each of them runs on the main thread and keeps dispatching events (progress windows, the
// lookup's "Cancel"), so the window's commands can come again meanwhile; while a job runs, the window refuses
// and disables every action that would start a second job on the same rows or pull the rows away under it.
//
// A job holds a TDbJob for as long as it runs; the state is busy while at least one is held, so a job that ends,
// is cancelled, fails or throws gives the actions back when its TDbJob goes. BusyChanged is raised on the way
// into busy and on the way out, never in between.

#include <QObject>
#include <QString>

class TDbJobState;

// One running job: busy from construction to destruction (moves keep it one job).
class TDbJob {
public:
    explicit TDbJob(TDbJobState& state);
    ~TDbJob();
    TDbJob(TDbJob&& other) noexcept;
    TDbJob(const TDbJob&) = delete;
    TDbJob& operator=(const TDbJob&) = delete;
    TDbJob& operator=(TDbJob&&) = delete;

private:
    TDbJobState* state_;
};

class TDbJobState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool Busy() const { return jobs_ > 0; }
    // Why an action is refused while a job runs (translated).
    static QString BusyText();

Q_SIGNALS:
    void BusyChanged(bool busy);

private:
    friend class TDbJob;
    void enter();
    void leave();
    int jobs_ = 0;
};
