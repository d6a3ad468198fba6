#include "cidserver/NuvServer.h"

#include "cidserver/NuvOLE.h"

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
    if (!FConnection.isConnected()) {
        *error = QStringLiteral("no session bus: ") + FConnection.lastError().message();
        return false;
    }
    // The object is there before the name, so the first call that the name brings finds it.
    if (!FConnection.registerObject(QStringLiteral("/"), FObject, QDBusConnection::ExportScriptableSlots)) {
        *error = QStringLiteral("cannot export the object: ") + FConnection.lastError().message();
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = FConnection.interface()->registerService(
        BusName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *error = QStringLiteral("cannot take the bus name ") + BusName() +
                 (reply.isValid() ? QStringLiteral(": another server has it") : QStringLiteral(": ") + reply.error().message());
        return false;
    }
    return true;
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
