/*
 * Ties the analysis object to the bus: Start puts it there under the server's name, and each
 * sender it reports goes to the client list.
 */
#include "cidserver/NuvServer.h"

#include "cidserver/NuvOLE.h"
#include "pwserver/BusClients.h"
#include "pwserver/ZnServer.h"

#include <QDBusConnectionInterface>

TNuvServer::TNuvServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , FConnection(connection)
{
    FObject = new NuvOLE(this);
    FClients = new TBusClients(FConnection, this);
    // Connected before Start exports the object, so even the first call is noted.
    connect(FObject, &NuvOLE::Called, FClients, &TBusClients::Note);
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
