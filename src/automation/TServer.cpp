#include "automation/TServer.h"

#include "automation/TGlobalServer.h"

TServer::TServer(const QString& progId)
    : FProgID(progId)
{
}

TServer::~TServer()
{
    Detach();
}

void TServer::Attach()
{
    FIndex = TGlobalServer::FindOrAdd(FProgID);
    if (TGlobalServer* entry = TGlobalServer::At(FIndex))
        entry->AddUser();
    else
        FIndex = -1;
}

TAutoObject TServer::GetObject()
{
    if (!Attached())
        Attach();
    TGlobalServer* entry = TGlobalServer::At(FIndex);
    return entry ? entry->LiveObject() : TAutoObject();
}

void TServer::Detach()
{
    if (!Attached())
        return;
    if (TGlobalServer::ListExists())
        if (TGlobalServer* entry = TGlobalServer::At(FIndex))
            entry->ReleaseUser();
    FIndex = -1;
}
