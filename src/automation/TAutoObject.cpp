/*
 * Calls members of a bus object by name and sorts each failure into a TAutoError kind. Handles
 * made by ObjectAt share one TAutoBusLink, whose destructor closes the connection once the last of
 * them is dropped. A null handle or a closed connection is answered at once, before any message is
 * built.
 */
#include "automation/TAutoObject.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

TAutoError ClassifyBusError(const QString& errorName)
{
    static const struct {
        const char* name;
        TAutoError kind;
    } kinds[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.NoReply", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.Timeout", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.TimedOut", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.Disconnected", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.NoServer", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.NoNetwork", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.UnknownMethod", TAutoError::UnknownMember},
        {"org.freedesktop.DBus.Error.UnknownObject", TAutoError::UnknownMember},
        {"org.freedesktop.DBus.Error.UnknownInterface", TAutoError::UnknownMember},
        {"org.freedesktop.DBus.Error.UnknownProperty", TAutoError::UnknownMember},
        {"org.freedesktop.DBus.Error.InvalidArgs", TAutoError::BadArguments},
        {"org.freedesktop.DBus.Error.InvalidSignature", TAutoError::BadArguments},
    };
    for (const auto& k : kinds)
        if (errorName == QLatin1String(k.name))
            return k.kind;
    // A name outside the table, such as org.freedesktop.DBus.Error.AccessDenied, lands here, so
    // callers take the server to be still there.
    return TAutoError::ServerError;
}

TAutoBusLink::TAutoBusLink(const QDBusConnection& connection)
    : FConnection(connection)
{
}

TAutoBusLink::~TAutoBusLink()
{
    // Taken first, because the next statement replaces the connection that the name is read from.
    const QString name = FConnection.name();
    FConnection = QDBusConnection(QString()); // drop our reference before closing
    QDBusConnection::disconnectFromBus(name);
}

TAutoObject::TAutoObject(std::shared_ptr<TAutoBusLink> bus, const QString& service, const QString& path)
    : FBus(std::move(bus))
    , FService(service)
    , FPath(path)
{
}

TAutoResult TAutoObject::Call(const QString& member, const QVariantList& args, int timeoutMs) const
{
    TAutoResult result;
    if (!FBus) {
        result.error = TAutoError::NullObject;
        result.errorText = QStringLiteral("no automation object");
        return result;
    }
    QDBusConnection& connection = FBus->Connection();
    if (!connection.isConnected()) {
        result.error = TAutoError::ServerGone;
        // Filled in by hand so that callers comparing errorName see a real bus error name;
        // ClassifyBusError maps it to ServerGone as well.
        result.errorName = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
        result.errorText = QStringLiteral("not connected to the session bus");
        return result;
    }
    // No interface name: the member is found by name on the object, as a late-bound call does.
    QDBusMessage call = QDBusMessage::createMethodCall(FService, FPath, QString(), member);
    call.setArguments(args);
    // Block waits without running the event loop, so the calling thread handles no events for up
    // to timeoutMs.
    const QDBusMessage reply = connection.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        result.values = reply.arguments();
        return result;
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        result.errorName = reply.errorName();
        result.errorText = reply.errorMessage();
    } else {
        // Neither a return nor an error came back; the NoReply name makes the classification below
        // yield ServerGone.
        result.errorName = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
        result.errorText = QStringLiteral("no answer");
    }
    result.error = ClassifyBusError(result.errorName);
    return result;
}

TAutoObject TAutoObject::ObjectAt(const QString& path) const
{
    if (!FBus)
        return {};
    return TAutoObject(FBus, FService, path);
}

bool TAutoObject::SameObject(const TAutoObject& other) const
{
    // The links are compared by address, so handles from two separate CreateAutoObject calls
    // differ even with equal service and path. Two null handles are equal.
    return FBus == other.FBus && FService == other.FService && FPath == other.FPath;
}
