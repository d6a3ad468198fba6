#pragma once
// The clients of a bus server: every bus peer that has called it, watched until it leaves the bus. Both
// servers (the password prompt and the caller-ID analysis) end when no client is left; ServeUntilAlone puts
// that rule into the process's event loop.

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class QCoreApplication;
class QDBusServiceWatcher;

class TBusClients : public QObject {
    Q_OBJECT
public:
    explicit TBusClients(const QDBusConnection& connection, QObject* parent = nullptr);

    // A call came from this peer: a new one becomes a client and is watched.
    void Note(const QString& client);
    int Count() const { return int(FClients.size()); }

Q_SIGNALS:
    void ClientLeft(const QString& client);
    void LastClientLeft();

private:
    void Gone(const QString& client);

    QDBusConnection FConnection;
    QDBusServiceWatcher* FWatcher = nullptr;
    QSet<QString> FClients;
};

// Ends the process (withdraw first, then quit) once it has been without clients for a short grace after the
// last one left: a client lets go of its link after every use and takes a new one for the next, and a server
// that ended at once could take that next first call and then vanish under it. A server the bus started
// (byBus) also ends when no client has come within a while: its asker died meanwhile.
void ServeUntilAlone(QCoreApplication& app, TBusClients& clients, std::function<void()> withdraw, bool byBus);
