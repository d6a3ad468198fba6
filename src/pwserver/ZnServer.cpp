#include "pwserver/ZnServer.h"

#include "pwserver/BusClients.h"
#include "pwserver/Main.h"
#include "pwserver/PavexSrv.h"

#include <QDBusConnectionInterface>
#include <algorithm>

bool ExportAndClaimBusName(QDBusConnection& connection, QObject* object, const QString& name, QString* error)
{
    if (!connection.isConnected()) {
        *error = QStringLiteral("no session bus: ") + connection.lastError().message();
        return false;
    }
    if (!connection.registerObject(QStringLiteral("/"), object, QDBusConnection::ExportScriptableSlots)) {
        *error = QStringLiteral("cannot export the object: ") + connection.lastError().message();
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection.interface()->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *error = QStringLiteral("cannot take the bus name ") + name
            + (reply.isValid() ? QStringLiteral(": another server has it")
                               : QStringLiteral(": ") + reply.error().message());
        return false;
    }
    return true;
}

TZnServer::TZnServer(const QDBusConnection& connection, TZnClass cls, Tfrm_zn_o* prompt, QObject* parent)
    : QObject(parent)
    , FConnection(connection)
    , FClass(cls)
    , FPrompt(prompt)
{
    FClients = new TBusClients(FConnection, this);
    connect(FClients, &TBusClients::ClientLeft, this, &TZnServer::OnClientGone);
    connect(FClients, &TBusClients::LastClientLeft, this, &TZnServer::LastClientLeft);
}

TZnServer::~TZnServer()
{
    for (const OwnedObject& o : FObjects) {
        FConnection.unregisterObject(o.path);
        delete o.object;
    }
    FConnection.unregisterObject(QStringLiteral("/"));
}

QString TZnServer::BusName(TZnClass cls)
{
    return cls == TZnClass::Main ? QStringLiteral("zn_o.Main") : QStringLiteral("zn_o.PavexSrv");
}

bool TZnServer::Start(QString* error)
{
    if (!FConnection.isConnected()) {
        *error = QStringLiteral("no session bus: ") + FConnection.lastError().message();
        return false;
    }
    if (FClass == TZnClass::Main) {
        FMain = new Main(this, FPrompt, this);
        FRootObject = FMain;
    } else {
        FRootObject = new ::PavexSrv(this, this);
    }
    return ExportAndClaimBusName(FConnection, FRootObject, BusName(FClass), error);
}

void TZnServer::Withdraw()
{
    if (FConnection.isConnected())
        FConnection.interface()->unregisterService(BusName(FClass));
}

int TZnServer::ClientCount() const
{
    return FClients->Count();
}

void TZnServer::NoteClient(const QString& client)
{
    FClients->Note(client);
}

QDBusObjectPath TZnServer::NewPavexSrv(const QString& client, QString* error)
{
    const auto owned =
        std::count_if(FObjects.begin(), FObjects.end(), [&](const OwnedObject& o) { return o.client == client; });
    if (owned >= kMaxObjectsPerClient) {
        *error = QStringLiteral("too many PavexSrv objects for one client");
        return {};
    }
    const QString path = QStringLiteral("/PavexSrv/%1").arg(FNextObject++);
    auto* object = new ::PavexSrv(this);
    if (!FConnection.registerObject(path, object, QDBusConnection::ExportScriptableSlots)) {
        delete object;
        *error = QStringLiteral("cannot export a PavexSrv object");
        return {};
    }
    FObjects.push_back({client, path, object});
    return QDBusObjectPath(path);
}

void TZnServer::OnClientGone(const QString& client)
{
    if (FMain)
        FMain->DropClient(client);
    std::erase_if(FObjects, [&](const OwnedObject& o) {
        if (o.client != client)
            return false;
        FConnection.unregisterObject(o.path);
        o.object->deleteLater();
        return true;
    });
    Q_EMIT ClientLeft(client);
}
