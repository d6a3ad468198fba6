#pragma once
// The recorder's side of the service manager's notification protocol (sd-daemon): readiness, status, stopping
// and the watchdog keep-alive, sent as datagrams to the socket named by $NOTIFY_SOCKET.
//
// Without $NOTIFY_SOCKET (a start from a shell, a desktop session, a test) every call does nothing and says so
// by returning false, so callers need no check of their own. Any thread may call; each call is one datagram.

#include <QString>

namespace ServiceManager {

// True when a service manager listens for notifications ($NOTIFY_SOCKET is set).
bool Supervised();

// Sends one notification ("READY=1", "WATCHDOG=1", "STOPPING=1", "STATUS=...", several joined by '\n').
// True when it was sent.
bool Notify(const QString& state);

// The watchdog period the service manager asked for ($WATCHDOG_USEC, for this process by $WATCHDOG_PID), in
// microseconds; 0 when no watchdog is set.
quint64 WatchdogPeriodUs();

} // namespace ServiceManager
