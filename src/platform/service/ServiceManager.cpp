#include "platform/service/ServiceManager.h"

#include <systemd/sd-daemon.h>

namespace ServiceManager {

bool Supervised()
{
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

bool Notify(const QString& state)
{
    if (!Supervised())
        return false;
    // The environment stays: every later keep-alive needs $NOTIFY_SOCKET again.
    return ::sd_notify(0, state.toUtf8().constData()) > 0;
}

quint64 WatchdogPeriodUs()
{
    uint64_t usec = 0;
    if (::sd_watchdog_enabled(0, &usec) <= 0)
        return 0;
    return usec;
}

} // namespace ServiceManager
