/*
 * Keeps one entry per program identifier in a process-wide list and connects or drops its object
 * as users come and go. Entries are never removed, so an index stays valid until the list is
 * destroyed; after that listFreed makes the static lookups return -1 or nullptr.
 */
#include "automation/TGlobalServer.h"

#include "automation/AutoActivation.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Trivially destructible, so it still reads correctly while other statics are being destroyed.
constinit bool listFreed = false;

struct ServerList {
    // The body runs before the members are destroyed, so the flag is already set while the entries
    // go.
    ~ServerList() { listFreed = true; }
    std::vector<std::unique_ptr<TGlobalServer>> entries;
};

void ReleaseAllObjects();

ServerList& List()
{
    static ServerList list;
    static const bool releaseAtExit = [] {
        // The bus connections belong to the application object: they close with it, not after it.
        qAddPostRoutine(ReleaseAllObjects);
        return true;
    }();
    Q_UNUSED(releaseAtExit);
    return list;
}

void ReleaseAllObjects()
{
    if (listFreed)
        return;
    for (auto& entry : List().entries)
        entry->Disconnect();
}

} // namespace

TGlobalServer::TGlobalServer(const QString& progId)
    : FProgID(progId)
{
}

void TGlobalServer::Connect()
{
    // Dropped first, so that the old connection closes before a new one opens, unless a copy of
    // the handle still holds it.
    FObject = TAutoObject();
    FObject = CreateAutoObject(FProgID);
}

void TGlobalServer::Disconnect()
{
    FObject = TAutoObject();
}

bool TGlobalServer::LinkAlive() const
{
    if (FObject.IsNull())
        return false;
    const TAutoResult probe = FObject.Call(QStringLiteral("CheckLink"));
    // A server without that member still answered, so it is there.
    return probe.error != TAutoError::ServerGone && probe.error != TAutoError::NullObject;
}

TAutoObject TGlobalServer::LiveObject()
{
    if (!LinkAlive())
        Connect();
    return FObject;
}

void TGlobalServer::AddUser()
{
    // The user is counted even when connecting fails; a later LiveObject tries again.
    if (FUserCount++ == 0)
        Connect();
}

void TGlobalServer::ReleaseUser()
{
    // A surplus release is ignored, so the count never goes negative.
    if (FUserCount <= 0)
        return;
    if (--FUserCount == 0)
        FObject = TAutoObject();
}

int TGlobalServer::IndexOf(const QString& progId)
{
    if (listFreed)
        return -1;
    const auto& entries = List().entries;
    for (int i = int(entries.size()) - 1; i >= 0; --i)
        if (entries[size_t(i)]->ProgID().compare(progId, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TGlobalServer::FindOrAdd(const QString& progId)
{
    if (listFreed)
        return -1;
    const int found = IndexOf(progId);
    if (found >= 0)
        return found;
    auto& entries = List().entries;
    // Held by pointer, so growth of the vector leaves pointers returned by At valid.
    entries.push_back(std::make_unique<TGlobalServer>(progId));
    return int(entries.size()) - 1;
}

TGlobalServer* TGlobalServer::At(int index)
{
    if (listFreed || index < 0)
        return nullptr;
    auto& entries = List().entries;
    return size_t(index) < entries.size() ? entries[size_t(index)].get() : nullptr;
}

bool TGlobalServer::ListExists()
{
    return !listFreed;
}
