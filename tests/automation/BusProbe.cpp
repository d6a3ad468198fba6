/*
 * Opens a separate connection to the bus at a given address and asks that bus who owns a name and
 * which process that is. Waiting for a departure combines a watcher, a timer and a final query.
 */
#include "BusProbe.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

namespace {
// Safety limit only: the awaited event normally comes within milliseconds.
constexpr int kSafetyLimitMs = 30000;

QString NextName()
{
    static std::atomic<int> n{0};
    // Qt keeps connections by name, so a fresh name gives each probe its own.
    return QStringLiteral("test-probe-%1").arg(++n);
}
} // namespace

BusProbe::BusProbe(const QString& address)
    : FConnection(QDBusConnection::connectToBus(address, NextName()))
    , FName(FConnection.name())
{
}

BusProbe::~BusProbe()
{
    // The member's reference is dropped first, so that disconnecting by name can really close the
    // connection.
    FConnection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(FName);
}

QString BusProbe::Owner(const QString& name)
{
    const QDBusReply<QString> owner = FConnection.interface()->serviceOwner(name);
    return owner.isValid() ? owner.value() : QString();
}

qint64 BusProbe::Pid(const QString& uniqueName)
{
    const QDBusReply<uint> pid = FConnection.interface()->servicePid(uniqueName);
    return pid.isValid() ? qint64(pid.value()) : -1;
}

bool BusProbe::WaitForNameGone(const QString& name)
{
    QDBusServiceWatcher watcher(name, FConnection, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(kSafetyLimitMs, &loop, &QEventLoop::quit);
    // Asked after the watch began, so a departure in between is not missed.
    if (Owner(name).isEmpty())
        return true;
    // The signal and the time limit both end the loop, so the owner is asked once more.
    loop.exec();
    return Owner(name).isEmpty();
}

QString BinPath(const QString& name)
{
    return QStringLiteral(SORVA_BIN_DIR "/") + name;
}
