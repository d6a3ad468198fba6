/*
 * Runs a private D-Bus session bus for a test and points the process's own environment at it. The
 * constructor writes a configuration into a temporary folder, starts the daemon, waits for the
 * address it prints and only then changes the environment; a step that fails leaves its reason in
 * FError and returns early. Services are added as files below the temporary data folder, where the
 * daemon looks for them. The destructor kills the servers the bus started, stops the daemon and
 * puts the environment back, in that order.
 */
#include "support/DBusSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

namespace {

// Upper bound for the daemon to print its address (it does so at once; this only stops a broken start).
constexpr int kDaemonStartLimitMs = 20000;

// Remembers the state of the variable before the first change only, either its value or the fact
// that it was unset. A second call for the same name must not replace that record with a value set
// here.
void SetEnv(const char* name, const QByteArray& value, QMap<QString, QByteArray>& saved, QStringList& unset)
{
    if (!saved.contains(QString::fromLatin1(name)) && !unset.contains(QString::fromLatin1(name))) {
        if (qEnvironmentVariableIsSet(name))
            saved.insert(QString::fromLatin1(name), qgetenv(name));
        else
            unset << QString::fromLatin1(name);
    }
    qputenv(name, value);
}

// True when the process was started by the bus at this address (the bus gives every server it starts the
// variable DBUS_STARTER_ADDRESS; its parent may be gone, so the parent id tells nothing).
bool StartedBy(const QString& pid, const QByteArray& address)
{
    // A process that has ended or belongs to another user cannot be read and counts as not started
    // by this bus.
    QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    if (!environ.open(QIODevice::ReadOnly))
        return false;
    // Entries are separated by NUL bytes, and the whole entry is compared, so an address that
    // merely begins the same does not match.
    return environ.readAll().split('\0').contains(QByteArray("DBUS_STARTER_ADDRESS=") + address);
}

} // namespace

DBusSession::DBusSession(const QMap<QString, QString>& extraEnv)
{
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid()) {
        FError = QStringLiteral("no temporary folder");
        return;
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        FError = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    // The service folder is made before the daemon starts, since the configuration names it.
    QDir().mkpath(ServiceDir());
    const QString config = FDir->filePath(QStringLiteral("session.conf"));
    QFile conf(config);
    if (!conf.open(QIODevice::WriteOnly)) {
        FError = QStringLiteral("cannot write the bus configuration");
        return;
    }
    conf.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:tmpdir=%1</listen>\n"
                              "  <servicedir>%2</servicedir>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
                   .arg(FDir->path(), ServiceDir())
                   .toUtf8());
    // Closing flushes the text to disk before the daemon reads it.
    conf.close();

    FEnv = QProcessEnvironment::systemEnvironment();
    // The daemon hands its environment to the servers it starts, so the address of the outer
    // session must not be in it.
    FEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    FEnv.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
    // The caller's values come last and can override those above; an empty value removes the
    // variable.
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it) {
        if (it.value().isEmpty())
            FEnv.remove(it.key());
        else
            FEnv.insert(it.key(), it.value());
    }
    FDaemon.setProcessEnvironment(FEnv);
    // Errors go to the log file, so standard output holds nothing but the address.
    FDaemon.setProcessChannelMode(QProcess::SeparateChannels);
    FDaemon.setStandardErrorFile(FDir->filePath(QStringLiteral("daemon.log")));
    // Without --nofork the daemon would detach and QProcess would lose track of it;
    // --print-address=1 writes the address to standard output.
    FDaemon.start(daemon,
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--print-address=1")});
    if (!FDaemon.waitForStarted(kDaemonStartLimitMs)) {
        FError = QStringLiteral("dbus-daemon did not start: ") + FDaemon.errorString();
        return;
    }
    QByteArray out;
    const QDeadlineTimer deadline(kDaemonStartLimitMs);
    // The address may arrive in pieces, so reading goes on until a line end, the deadline or the
    // daemon's exit.
    while (!out.contains('\n') && !deadline.hasExpired() && FDaemon.state() == QProcess::Running) {
        FDaemon.waitForReadyRead(int(deadline.remainingTime()));
        out += FDaemon.readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        FError = QStringLiteral("dbus-daemon printed no address");
        return;
    }
    FAddress = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    SetEnv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8(), FSavedEnv, FUnsetEnv);
    SetEnv("XDG_DATA_HOME", DataHome().toUtf8(), FSavedEnv, FUnsetEnv);
}

DBusSession::~DBusSession()
{
    // The servers first (they do not end with the bus), then the bus.
    for (qint64 pid : StartedServers())
        ::kill(pid_t(pid), SIGKILL);
    // Asks the daemon to end and kills it only when it has not done so within the limit.
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(kDaemonStartLimitMs)) {
            FDaemon.kill();
            FDaemon.waitForFinished(kDaemonStartLimitMs);
        }
    }
    RestoreEnvironment();
}

void DBusSession::RestoreEnvironment()
{
    // Clearing both records afterwards makes a second call harmless.
    for (auto it = FSavedEnv.begin(); it != FSavedEnv.end(); ++it)
        qputenv(it.key().toLatin1().constData(), it.value());
    for (const QString& name : FUnsetEnv)
        qunsetenv(name.toLatin1().constData());
    FSavedEnv.clear();
    FUnsetEnv.clear();
}

QString DBusSession::DataHome() const
{
    // Ends in a slash, which ServiceDir relies on when it appends its part.
    return FDir ? FDir->filePath(QStringLiteral("data")) + u'/' : QString();
}

QString DBusSession::ServiceDir() const
{
    return DataHome() + QStringLiteral("dbus-1/services/");
}

// The file is named after the service; a short write counts as failure.
bool DBusSession::AddService(const QString& name, const QString& execLine)
{
    QFile file(ServiceDir() + name + QStringLiteral(".service"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(name, execLine).toUtf8();
    return file.write(text) == text.size();
}

int DBusSession::Run(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = FEnv;
    // FEnv was built before the address was known, so the address is added to a copy here.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
    process.setProcessEnvironment(env);
    process.start(program, args);
    // Allows 60 seconds for the program to finish. Failing to start, running over and crashing all
    // give -1.
    if (!process.waitForStarted(kDaemonStartLimitMs) || !process.waitForFinished(kDaemonStartLimitMs * 3))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QList<qint64> DBusSession::StartedServers() const
{
    QList<qint64> pids;
    // Without an address no server can have been started by this bus.
    if (FAddress.isEmpty())
        return pids;
    const QByteArray address = FAddress.toUtf8();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        // Folders in /proc whose names are not numbers are not processes.
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && StartedBy(entry, address))
            pids << pid;
    }
    return pids;
}

QString DBusSession::LogText() const
{
    if (!FDir)
        return {};
    QFile log(FDir->filePath(QStringLiteral("daemon.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
