#pragma once
// A private session bus for one test: a dbus-daemon of its own with its own service folder, so a test never
// touches the user's bus. While the object lives, DBUS_SESSION_BUS_ADDRESS and XDG_DATA_HOME of this process
// point at the private bus and its data folder (a server registering itself writes its activation files
// where this bus looks for them); the old values come back when it ends, together with every server the
// bus started.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class DBusSession {
public:
    // extraEnv: variables the bus and the servers it starts get on top of this process's environment
    // (e.g. DISPLAY); an empty value removes the variable.
    explicit DBusSession(const QMap<QString, QString>& extraEnv = {});
    ~DBusSession();
    DBusSession(const DBusSession&) = delete;
    DBusSession& operator=(const DBusSession&) = delete;

    bool Started() const { return !FAddress.isEmpty(); }
    QString Error() const { return FError; }
    QString Address() const { return FAddress; }
    QString DataHome() const; // the XDG_DATA_HOME of this bus, ending with '/'
    QString ServiceDir() const; // DataHome() + "dbus-1/services/", where the bus finds activation files

    // Writes an activation file "<name>.service" that starts execLine.
    bool AddService(const QString& name, const QString& execLine);

    // Runs a program to its end in the bus's environment; its exit code, or -1 when it did not run or end.
    int Run(const QString& program, const QStringList& args);

    // What the bus and the servers it started have printed so far.
    QString LogText() const;

    // Process ids of the servers the bus has started and that still run.
    QList<qint64> StartedServers() const;

private:
    void RestoreEnvironment();

    std::unique_ptr<QTemporaryDir> FDir;
    QProcess FDaemon;
    QProcessEnvironment FEnv;
    QString FAddress;
    QString FError;
    QMap<QString, QByteArray> FSavedEnv;
    QStringList FUnsetEnv;
};
