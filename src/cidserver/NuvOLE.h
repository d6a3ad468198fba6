#pragma once
// The object of "NUV.NuvOLE": one caller-ID analysis at a time. Start hands the WAV file to a worker thread
// and returns at once; Busy is true until the analysis has ended, and waits up to kBusyWaitMs for that end
// before it answers (the caller pauses between two Busy calls, while an analysis takes a few milliseconds: so
// the first Busy usually answers false instead of costing the caller a pause); Number_Get gives the number it
// found (empty when none, when the file could not be read, or when the analysis was stopped before it found
// one); Stop ends a running analysis and returns when it has ended. A new Start first ends the one before.
// CheckLink answers the recorder's liveness probe.

#include "callerid/TCallerId.h"
#include "cidserver/NuvInterfaceXml.h"

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class NuvOLE : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "NUV.INuvOLE")
    Q_CLASSINFO("D-Bus Introspection", NUV_INUVOLE_XML)
public:
    static constexpr int kBusyWaitMs = 50;

    explicit NuvOLE(QObject* parent = nullptr);
    ~NuvOLE() override;

    // The whole result of the last analysis (the bus members give its number only).
    TCallerId LastResult() const;

Q_SIGNALS:
    // Every incoming bus call names its sender here, so the server can follow its clients.
    void Called(const QString& sender);

public Q_SLOTS:
    Q_SCRIPTABLE void Start(const QString& FileName);
    Q_SCRIPTABLE bool Busy();
    Q_SCRIPTABLE QString Number_Get();
    Q_SCRIPTABLE void Stop();
    Q_SCRIPTABLE void CheckLink();

private:
    void NoteCaller();
    void EndWorker();

    std::thread FWorker;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::condition_variable FEnded; // raised when an analysis ends
    bool FBusy = false; // guarded by FLock
    TCallerId FResult; // guarded by FLock
};
