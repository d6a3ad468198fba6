#pragma once
// A late-bound handle on an object of an automation server on the session bus: members are called by
// name and every failure says which kind it is, so callers can tell a dead server from a missing member.

#include "automation/AutoTimeouts.h"

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

enum class TAutoError {
    None, // the call succeeded
    NullObject, // the handle holds no object (the server could not be reached or started)
    ServerGone, // the server process is gone, or the call could not be delivered or answered in time
    UnknownMember, // the object has no member (or interface, or path) of that name
    BadArguments, // the member exists but refused the arguments
    ServerError, // the member ran and reported an error of its own
};

struct TAutoResult {
    TAutoError error = TAutoError::None;
    QString errorName; // the bus error name, e.g. "org.freedesktop.DBus.Error.ServiceUnknown"
    QString errorText; // the error's message (never carries the call's arguments)
    QVariantList values; // out values of a successful call

    bool Ok() const { return error == TAutoError::None; }
    // The first out value; an invalid (empty) variant when the member returns nothing.
    QVariant Value() const { return values.isEmpty() ? QVariant() : values.first(); }
};

// Sorts a bus error name into the kinds above.
TAutoError ClassifyBusError(const QString& errorName);

// One open connection to the bus that the handles of one server share. When the last handle using it is
// dropped, the connection is closed: the server sees its client leave, as a released reference.
class TAutoBusLink {
public:
    explicit TAutoBusLink(const QDBusConnection& connection);
    ~TAutoBusLink();
    TAutoBusLink(const TAutoBusLink&) = delete;
    TAutoBusLink& operator=(const TAutoBusLink&) = delete;

    QDBusConnection& Connection() { return FConnection; }

private:
    QDBusConnection FConnection;
};

class TAutoObject {
public:
    TAutoObject() = default; // null
    TAutoObject(std::shared_ptr<TAutoBusLink> bus, const QString& service, const QString& path);

    bool IsNull() const { return !FBus; }
    // The unique bus name of the server process and the object's path; empty for a null handle.
    QString Service() const { return FService; }
    QString Path() const { return FPath; }

    // Calls a member by name with the given arguments and waits at most timeoutMs for the answer.
    TAutoResult Call(const QString& member, const QVariantList& args = {}, int timeoutMs = kAutoCallTimeoutMs) const;

    // Another object of the same server, e.g. one whose path a member returned. Null stays null.
    TAutoObject ObjectAt(const QString& path) const;

    // True when both handles refer to the same object of the same server process.
    bool SameObject(const TAutoObject& other) const;

private:
    std::shared_ptr<TAutoBusLink> FBus;
    QString FService;
    QString FPath;
};
