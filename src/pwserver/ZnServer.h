#pragma once
// The server process's bus side: it claims the class's bus name, exports the class's object at "/", hands
// out "zn_o.PavexSrv" objects, and keeps track of its clients (every bus peer that has called it). When the
// last client has left the bus, LastClientLeft is raised and the process ends.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

class Main;
class TBusClients;
class PavexSrv;
class Tfrm_zn_o;

enum class TZnClass { Main, PavexSrv };

// Exports object at "/" (first, so the first call that the name brings finds it) and claims the well-known
// bus name without queueing or replacement. False with a reason when the bus refuses or the name is taken.
bool ExportAndClaimBusName(QDBusConnection& connection, QObject* object, const QString& name, QString* error);

class TZnServer : public QObject {
    Q_OBJECT
public:
    // Objects of "zn_o.PavexSrv" one client may hold at once; more requests are refused.
    static constexpr int kMaxObjectsPerClient = 64;

    // prompt: the password window (nullptr without a screen); used by the class "zn_o.Main" only.
    TZnServer(const QDBusConnection& connection, TZnClass cls, Tfrm_zn_o* prompt, QObject* parent = nullptr);
    ~TZnServer() override;

    static QString BusName(TZnClass cls);

    // Exports the object and claims the bus name. False with a reason when the name is taken or the bus
    // refuses.
    bool Start(QString* error);

    // Gives the bus name back (before the process ends).
    void Withdraw();

    QDBusConnection& Connection() { return FConnection; }
    int ClientCount() const;
    TBusClients& Clients() { return *FClients; }

    // Called by the objects for every incoming call: a new caller becomes a client and is watched.
    void NoteClient(const QString& client);
    // A new "zn_o.PavexSrv" object owned by the client; an empty path with a reason when refused.
    QDBusObjectPath NewPavexSrv(const QString& client, QString* error);

Q_SIGNALS:
    void ClientLeft(const QString& client);
    void LastClientLeft();

private:
    void OnClientGone(const QString& client);

    QDBusConnection FConnection;
    TZnClass FClass;
    Tfrm_zn_o* FPrompt;
    QObject* FRootObject = nullptr;
    Main* FMain = nullptr;
    TBusClients* FClients = nullptr;
    struct OwnedObject {
        QString client;
        QString path;
        ::PavexSrv* object;
    };
    std::vector<OwnedObject> FObjects;
    quint64 FNextObject = 1;
};
