#pragma once
// The caller-ID server process's bus side: it exports the analysis object at "/", claims "NUV.NuvOLE", and
// follows its clients (every bus peer that has called it); the process ends when none is left (ServeUntilAlone).

#include <QDBusConnection>
#include <QObject>
#include <QString>

class NuvOLE;
class TBusClients;

class TNuvServer : public QObject {
    Q_OBJECT
public:
    static QString BusName() { return QStringLiteral("NUV.NuvOLE"); }

    explicit TNuvServer(const QDBusConnection& connection, QObject* parent = nullptr);
    ~TNuvServer() override;

    // Exports the object and claims the bus name. False with a reason when the name is taken or the bus
    // refuses.
    bool Start(QString* error);
    // Gives the bus name back (before the process ends).
    void Withdraw();

    TBusClients& Clients() { return *FClients; }
    NuvOLE* Object() const { return FObject; }

private:
    QDBusConnection FConnection;
    NuvOLE* FObject = nullptr;
    TBusClients* FClients = nullptr;
};
