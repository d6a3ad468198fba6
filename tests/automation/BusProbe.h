#pragma once
// The test's own view of a private bus: who owns a name, which process that is, and waiting (event-driven,
// with a generous safety limit) until a name has gone.

#include <QDBusConnection>
#include <QString>

class BusProbe {
public:
    explicit BusProbe(const QString& address);
    ~BusProbe();

    bool Connected() { return FConnection.isConnected(); }
    // The unique name owning a well-known name, or empty.
    QString Owner(const QString& name);
    // The process id of a bus peer, or -1.
    qint64 Pid(const QString& uniqueName);
    // True once nobody owns the name (at once when nobody does now).
    bool WaitForNameGone(const QString& name);

private:
    QDBusConnection FConnection;
    QString FName;
};

// Where the built executables are.
QString BinPath(const QString& name);
