#include "app/ServiceNotifier.h"

#include "platform/service/ServiceManager.h"

#include <algorithm>

TServiceNotifier::TServiceNotifier(QObject* parent)
    : QObject(parent)
{
    const quint64 periodUs = ServiceManager::WatchdogPeriodUs();
    if (periodUs == 0 || !ServiceManager::Supervised())
        return;
    // Half the period, as the service manager advises: one late tick still arrives in time.
    const quint64 halfMs = std::clamp<quint64>(periodUs / 2000, 1, quint64(24) * 3600 * 1000);
    keepAlive_.setTimerType(Qt::PreciseTimer);
    keepAlive_.setInterval(int(halfMs));
    connect(&keepAlive_, &QTimer::timeout, this, [] { ServiceManager::Notify(QStringLiteral("WATCHDOG=1")); });
    // From the start: loading the configuration and packing what the last run left turn the loop as well.
    keepAlive_.start();
    ServiceManager::Notify(QStringLiteral("WATCHDOG=1"));
}

void TServiceNotifier::Ready(const QString& status)
{
    ServiceManager::Notify(QStringLiteral("READY=1\nSTATUS=") + status);
}

void TServiceNotifier::Stopping()
{
    if (stopping_)
        return;
    stopping_ = true;
    ServiceManager::Notify(QStringLiteral("STOPPING=1"));
}
