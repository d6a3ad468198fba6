// sorvactl health: the running recorder's health for monitoring systems, with the plugin exit codes 0 OK,
// 1 warning, 2 critical and 3 unknown and one line per problem.

#include "tools/ToolCommand.h"

#include "health/HealthState.h"
#include "platform/files/SafeFile.h"

#include <QDateTime>

#include <cerrno>
#include <csignal>

namespace {

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // EPERM: the process runs under another user, it is there all the same.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int run(const QStringList& args)
{
    ToolArgs parsed;
    try {
        parsed = ParseToolArgs(args, {QStringLiteral("--format")});
    } catch (const ToolUsageError& e) {
        // A plugin's usage error is UNKNOWN: 2 would read as critical.
        ToolError(QStringLiteral("health: ") + e.text);
        return int(TSeverity::Unknown);
    }
    const QString format = parsed.values.value(QStringLiteral("--format"), QStringLiteral("text"));
    if (!parsed.operands.isEmpty() || (format != QLatin1String("text") && format != QLatin1String("json"))) {
        ToolError(QStringLiteral("health: usage: sorvactl health [--format text|json]"));
        return int(TSeverity::Unknown);
    }
    QByteArray bytes;
    QString error;
    THealthSnapshot s;
    const QString file = HealthStateFile();
    bool read = ReadRegularFile(file, &bytes, &error, 4 << 20);
    if (!read && !QFile::exists(file))
        error = QStringLiteral("no state file %1").arg(file);
    if (read)
        read = ParseHealthState(bytes, &s, &error);
    const THealthReport r =
        MakeHealthReport(read, error, s, QDateTime::currentMSecsSinceEpoch(), read && processAlive(s.pid));
    if (format == QLatin1String("json"))
        ToolOut(QString::fromUtf8(r.json));
    else
        ToolOut(r.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return int(r.status);
}

const bool registered = RegisterToolCommand(
    {QStringLiteral("health"), QStringLiteral("the recorder's health with monitoring plugin exit codes"),
     QStringLiteral("Usage: sorvactl health [--format text|json]\n"
                    "Reads the state the running recorder publishes in the application home (health.json)\n"
                    "and prints one line per active alert, worst first, or one OK line.\n"
                    "Exit code: 0 OK, 1 warning, 2 critical, 3 unknown (the recorder is not running, its\n"
                    "state is stale or unreadable, or the command line is wrong).\n"),
     run});

} // namespace
