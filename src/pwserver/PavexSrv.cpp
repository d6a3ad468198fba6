#include "pwserver/PavexSrv.h"

#include "pwserver/ZnServer.h"

#include <QDBusMessage>

PavexSrv::PavexSrv(TZnServer* server, QObject* parent)
    : QObject(parent)
    , FServer(server)
{
}

void PavexSrv::NoteCaller()
{
    if (calledFromDBus())
        FServer->NoteClient(message().service());
}

void PavexSrv::SetSrvState(int)
{
    NoteCaller();
}
void PavexSrv::Busy()
{
    NoteCaller();
}
void PavexSrv::DocOpen(const QString&)
{
    NoteCaller();
}
void PavexSrv::CfgOpen(const QString&)
{
    NoteCaller();
}
void PavexSrv::CfgSave(const QString&)
{
    NoteCaller();
}
void PavexSrv::CheckLink()
{
    NoteCaller();
}
