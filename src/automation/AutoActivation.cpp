#include "automation/AutoActivation.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>

#include <atomic>
#include <unistd.h>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");

bool IsNameElement(QStringView element)
{
    if (element.isEmpty() || element.front().isDigit())
        return false;
    for (QChar c : element) {
        const bool ok =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// One question to the bus daemon, answered before the deadline; an invalid message when it failed.
QDBusMessage AskBus(QDBusConnection& connection, const QString& member, const QVariantList& args,
                    const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return QDBusMessage();
    QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, member);
    call.setArguments(args);
    QDBusMessage reply = connection.call(call, QDBus::Block, int(left));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QDBusMessage();
    return reply;
}

QStringList NameList(QDBusConnection& connection, const QString& member, const QDeadlineTimer& deadline)
{
    const QDBusMessage reply = AskBus(connection, member, {}, deadline);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().first().toStringList() : QStringList();
}

// The bus name that answers to progId: the exact name when the bus knows it, else the last known name
// equal to it ignoring letter case (program identifiers are case-insensitive). Empty when none.
QString ResolveName(QDBusConnection& connection, const QString& progId, const QDeadlineTimer& deadline)
{
    const QStringList known = NameList(connection, QStringLiteral("ListNames"), deadline)
        + NameList(connection, QStringLiteral("ListActivatableNames"), deadline);
    if (known.contains(progId))
        return progId;
    QString found;
    for (const QString& name : known)
        if (!name.startsWith(u':') && name.compare(progId, Qt::CaseInsensitive) == 0)
            found = name;
    return found;
}

QDBusConnection OpenConnection()
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("sorva-automation-%1").arg(++counter);
    // The address is read at every connection, so a bus that changed since the last one is honoured.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(address, name);
}

} // namespace

bool IsValidProgID(const QString& progId)
{
    if (progId.size() > 255 || progId.startsWith(u'.'))
        return false;
    const QList<QStringView> parts = QStringView(progId).split(u'.');
    if (parts.size() < 2)
        return false;
    for (QStringView part : parts)
        if (!IsNameElement(part))
            return false;
    return true;
}

TAutoObject CreateAutoObject(const QString& progId)
{
    if (!IsValidProgID(progId))
        return {};
    // One limit for the whole creation, whatever step the bus or the server is slow in.
    const QDeadlineTimer deadline(kAutoStartTimeoutMs);
    auto bus = std::make_shared<TAutoBusLink>(OpenConnection());
    QDBusConnection& connection = bus->Connection();
    if (!connection.isConnected())
        return {};

    const QString name = ResolveName(connection, progId, deadline);
    if (name.isEmpty())
        return {};
    // Already running or started now: both are fine. The bus gives up on its own limit; ours is shorter.
    if (AskBus(connection, QStringLiteral("StartServiceByName"), {name, 0u}, deadline).type()
        != QDBusMessage::ReplyMessage)
        return {};
    const QDBusMessage owner = AskBus(connection, QStringLiteral("GetNameOwner"), {name}, deadline);
    if (owner.type() != QDBusMessage::ReplyMessage)
        return {};
    const QString unique = owner.arguments().first().toString();
    if (!unique.startsWith(u':'))
        return {};

    // Only a server of our own user gets our calls (and the texts they carry).
    const QDBusMessage uid = AskBus(connection, QStringLiteral("GetConnectionUnixUser"), {unique}, deadline);
    if (uid.type() != QDBusMessage::ReplyMessage || uid.arguments().first().toUInt() != uint(geteuid()))
        return {};

    return TAutoObject(std::move(bus), unique, QStringLiteral("/"));
}
