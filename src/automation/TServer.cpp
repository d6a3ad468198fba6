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
    bool connectedNow = false;
    if (!Attached()) {
        Attach();
        const TGlobalServer* entry = TGlobalServer::At(FIndex);
        connectedNow = entry && entry->UserCount() == 1;
    }
    TGlobalServer* entry = TGlobalServer::At(FIndex);
    if (!entry)
        return {};
    // An object created a moment ago by attaching needs no probe, and a creation that just failed is not
    // repeated at once (a server that does not start would make the caller wait twice).
    return connectedNow ? entry->Object() : entry->LiveObject();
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
