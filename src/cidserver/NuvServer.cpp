#include "cidserver/NuvServer.h"

#include "cidserver/NuvOLE.h"
#include "pwserver/ZnServer.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

TNuvServer::TNuvServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , FConnection(connection)
{
    FObject = new NuvOLE(this);
    connect(FObject, &NuvOLE::Called, this, &TNuvServer::NoteClient);
    FWatcher = new QDBusServiceWatcher(this);
    FWatcher->setConnection(FConnection);
    FWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TNuvServer::OnClientGone);
}

TNuvServer::~TNuvServer()
{
    FConnection.unregisterObject(QStringLiteral("/"));
}

bool TNuvServer::Start(QString* error)
{
    return ExportAndClaimBusName(FConnection, FObject, BusName(), error);
}

void TNuvServer::Withdraw()
{
    if (FConnection.isConnected())
        FConnection.interface()->unregisterService(BusName());
}

void TNuvServer::NoteClient(const QString& client)
{
    if (client.isEmpty() || FClients.contains(client))
        return;
    FClients.insert(client);
    FWatcher->addWatchedService(client);
    // A caller that left before the watch began would never be reported: look once after watching.
    if (!FConnection.interface()->isServiceRegistered(client).value())
        QMetaObject::invokeMethod(this, [this, client] { OnClientGone(client); }, Qt::QueuedConnection);
}

void TNuvServer::OnClientGone(const QString& client)
{
    if (!FClients.remove(client))
        return;
    FWatcher->removeWatchedService(client);
    if (FClients.isEmpty())
        Q_EMIT LastClientLeft();
}
