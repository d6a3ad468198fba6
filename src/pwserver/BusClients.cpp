#include "pwserver/BusClients.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace {

// A server started by the bus whose asker never calls does not stay forever.
constexpr int kNoClientLimitMs = 30000;
// How long a server stays after its last client, for the same client's next link.
constexpr int kLastClientGraceMs = 2000;

} // namespace

TBusClients::TBusClients(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , FConnection(connection)
{
    FWatcher = new QDBusServiceWatcher(this);
    FWatcher->setConnection(FConnection);
    FWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TBusClients::Gone);
}

void TBusClients::Note(const QString& client)
{
    if (client.isEmpty() || FClients.contains(client))
        return;
    FClients.insert(client);
    FWatcher->addWatchedService(client);
    // A caller that left before the watch began would never be reported: look once after watching.
    if (!FConnection.interface()->isServiceRegistered(client).value())
        QMetaObject::invokeMethod(
            this, [this, client] { Gone(client); }, Qt::QueuedConnection);
}

void TBusClients::Gone(const QString& client)
{
    if (!FClients.remove(client))
        return;
    FWatcher->removeWatchedService(client);
    Q_EMIT ClientLeft(client);
    if (FClients.isEmpty())
        Q_EMIT LastClientLeft();
}

void ServeUntilAlone(QCoreApplication& app, TBusClients& clients, std::function<void()> withdraw, bool byBus)
{
    // The name goes first, so a new asker has the bus start a fresh server instead of finding this one.
    const auto endWhenAlone = [&clients, withdraw = std::move(withdraw)] {
        if (clients.Count() != 0)
            return;
        withdraw();
        QCoreApplication::quit();
    };
    QObject::connect(&clients, &TBusClients::LastClientLeft, &app,
                     [&app, endWhenAlone] { QTimer::singleShot(kLastClientGraceMs, &app, endWhenAlone); });
    if (byBus)
        QTimer::singleShot(kNoClientLimitMs, &app, endWhenAlone);
}
