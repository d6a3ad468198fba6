// sorvactl web: the accounts of the web service and its audit log.

#include "tools/ToolCommand.h"

#include "kernel/TZnIniFile.h"
#include "web/WebAccounts.h"
#include "web/WebAudit.h"
#include "web/WebCrypto.h"
#include "web/WebSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "Usage: sorvactl web user add NAME --role listener|supervisor|administrator [--channels 1,2,...]\n"
    "       sorvactl web user passwd NAME\n"
    "       sorvactl web user remove NAME\n"
    "       sorvactl web user list\n"
    "       sorvactl web audit [--verify]\n"
    "       sorvactl web metrics-token\n"
    "       (each takes --config FILE: the configuration file whose [Web] section names the data folder)\n"
    "\n"
    "user add     makes an account. A listener hears all channels, or only those of --channels; a supervisor\n"
    "             also changes comments and downloads; an administrator also reads the audit log.\n"
    "user passwd  sets a new password.  user remove  removes the account (its sessions end).\n"
    "             The password is asked twice on a terminal; otherwise the first line of standard input.\n"
    "             It has 8 to 128 characters and is stored only as an Argon2id hash.\n"
    "user list    one line per account: name, role, channels.\n"
    "audit        prints the audit log (number, time, user, address, event, call, detail).\n"
    "audit --verify checks the chain of hashes: exit 0 when intact, 1 naming the first changed or removed entry.\n"
    "metrics-token makes a new scrape token for /metrics, prints it once and keeps only its digest in [Web]\n"
    "             MetricsTokenHash of the configuration file (a token made before stops working). A scraper sends\n"
    "             it as \"Authorization: Bearer TOKEN\". Restart sorva_web to take it.\n"
    "\n"
    "Every change of an account is written to the audit log.\n"
    "Exit codes: 0 success, 1 bad data, 2 bad usage.\n";

// The password from the terminal (twice, not echoed) or the first line of standard input.
QString readPassword()
{
    if (!::isatty(STDIN_FILENO)) {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return QString::fromStdString(line);
    }
    termios old{};
    ::tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    auto ask = [&](const char* prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::string line;
        std::getline(std::cin, line);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fputs("\n", stderr);
        return QString::fromStdString(line);
    };
    QString first = ask("Password: ");
    if (ask("Again: ") != first)
        throw ToolUsageError{QStringLiteral("the two passwords differ")};
    return first;
}

struct Places {
    TWebSettings settings;
};

Places placesOf(const ToolArgs& parsed)
{
    const QString config = parsed.values.value(QStringLiteral("--config"), DefaultWebConfigFile());
    if (parsed.values.contains(QStringLiteral("--config")) && !QFileInfo(config).isFile())
        throw ToolUsageError{QStringLiteral("the configuration file \"%1\" does not exist").arg(config)};
    Places p{LoadWebSettings(config)};
    QDir().mkpath(p.settings.dataDir);
    ::chmod(QFile::encodeName(p.settings.dataDir).constData(), 0700);
    return p;
}

QString who()
{
    const QByteArray user = qgetenv("USER");
    return QStringLiteral("sorvactl:%1").arg(user.isEmpty() ? QStringLiteral("?") : QString::fromLocal8Bit(user));
}

int userCommand(const QStringList& args)
{
    if (args.isEmpty())
        throw ToolUsageError{QStringLiteral("web user needs add, passwd, remove or list")};
    const QString& sub = args.first();
    const ToolArgs parsed = ParseToolArgs(
        args.mid(1), {QStringLiteral("--config"), QStringLiteral("--role"), QStringLiteral("--channels")});
    const Places places = placesOf(parsed);
    TWebAccounts accounts(places.settings.UsersFile());
    TWebAudit audit(places.settings.AuditFile());
    QString error;
    if (!accounts.Load(&error)) {
        ToolError(error);
        return ToolBadData;
    }
    if (sub == QLatin1String("list")) {
        if (!parsed.operands.isEmpty())
            throw ToolUsageError{QStringLiteral("web user list takes no operand")};
        for (const TWebAccount& a : accounts.List()) {
            QStringList channels;
            for (int c : a.channels)
                channels << QString::number(c);
            ToolOut(QStringLiteral("%1\t%2\t%3\n")
                        .arg(a.name, WebRoleName(a.role),
                             channels.isEmpty() ? QStringLiteral("all") : channels.join(QLatin1Char(','))));
        }
        return ToolOk;
    }
    if (parsed.operands.size() != 1)
        throw ToolUsageError{QStringLiteral("web user %1 takes one user name").arg(sub)};
    const QString name = parsed.operands[0];
    // Logged before the change: a change that cannot be logged is not made.
    auto logged = [&](const QString& event, const QString& detail) {
        if (!audit.Append(TAuditEntry{who(), QStringLiteral("local"), event, {}, name + detail}, &error)) {
            ToolError(error);
            return false;
        }
        return true;
    };
    bool ok = false;
    if (sub == QLatin1String("add")) {
        const std::optional<TWebRole> role = ParseWebRole(parsed.values.value(QStringLiteral("--role")));
        if (!role)
            throw ToolUsageError{QStringLiteral("web user add needs --role listener, supervisor or administrator")};
        QList<int> channels;
        if (parsed.values.contains(QStringLiteral("--channels"))) {
            if (*role != TWebRole::Listener)
                throw ToolUsageError{QStringLiteral("--channels limits a listener only")};
            for (const QString& c : parsed.values.value(QStringLiteral("--channels")).split(QLatin1Char(','))) {
                bool isNumber = false;
                channels << c.trimmed().toInt(&isNumber);
                if (!isNumber)
                    throw ToolUsageError{QStringLiteral("\"%1\" is no channel").arg(c)};
            }
        }
        if (const QString p = TWebAccounts::NameProblem(name); !p.isEmpty())
            throw ToolUsageError{p};
        if (accounts.Find(name)) {
            ToolError(QStringLiteral("the user \"%1\" exists already").arg(name));
            return ToolBadData;
        }
        const QString password = readPassword();
        if (const QString p = TWebAccounts::PasswordProblem(password); !p.isEmpty()) {
            ToolError(p);
            return ToolBadData;
        }
        ok = logged(QStringLiteral("user-add"), QStringLiteral(" as ") + WebRoleName(*role))
            && accounts.Add(name, *role, channels, password, &error);
    } else if (sub == QLatin1String("passwd")) {
        if (!accounts.Find(name)) {
            ToolError(QStringLiteral("no user \"%1\"").arg(name));
            return ToolBadData;
        }
        const QString password = readPassword();
        ok = logged(QStringLiteral("user-passwd"), {}) && accounts.SetPassword(name, password, &error);
    } else if (sub == QLatin1String("remove")) {
        ok = logged(QStringLiteral("user-remove"), {}) && accounts.Remove(name, &error);
    } else {
        throw ToolUsageError{QStringLiteral("unknown web user subcommand \"%1\"").arg(sub)};
    }
    if (!ok) {
        if (!error.isEmpty())
            ToolError(error);
        return ToolBadData;
    }
    return ToolOk;
}

int auditCommand(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")}, {QStringLiteral("--verify")});
    if (!parsed.operands.isEmpty())
        throw ToolUsageError{QStringLiteral("web audit takes no operand")};
    const Places places = placesOf(parsed);
    TWebAudit audit(places.settings.AuditFile());
    if (parsed.flags.contains(QStringLiteral("--verify"))) {
        const TAuditCheck c = audit.Verify();
        if (!c.ok) {
            ToolError(c.badLine > 0 ? QStringLiteral("%1 line %2: %3").arg(audit.File()).arg(c.badLine).arg(c.problem)
                                    : QStringLiteral("%1: %2").arg(audit.File(), c.problem));
            return ToolBadData;
        }
        ToolOut(QStringLiteral("ok: %1 entries, the chain holds\n").arg(c.entries));
        return ToolOk;
    }
    QString error;
    for (const TAuditRecord& e : audit.Read(&error))
        ToolOut(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                    .arg(e.seq)
                    .arg(e.time, e.user, e.from, e.event, e.call, e.detail));
    if (!error.isEmpty()) {
        ToolError(error);
        return ToolBadData;
    }
    return ToolOk;
}

int metricsTokenCommand(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")});
    if (!parsed.operands.isEmpty())
        throw ToolUsageError{QStringLiteral("web metrics-token takes no operand")};
    const QString config = parsed.values.value(QStringLiteral("--config"), DefaultWebConfigFile());
    const Places places = placesOf(parsed);
    TWebAudit audit(places.settings.AuditFile());
    QString error;
    if (!audit.Append(TAuditEntry{who(), QStringLiteral("local"), QStringLiteral("metrics-token"), {}, {}}, &error)) {
        ToolError(error);
        return ToolBadData;
    }
    const QByteArray token = WebCrypto::RandomHex(32);
    TZnIniFile ini(config);
    if (!ini.WriteString(QStringLiteral("Web"), QLatin1String(kMetricsTokenKey),
                         QString::fromLatin1(WebCrypto::Blake2bHex(token)))) {
        ToolError(QStringLiteral("cannot write \"%1\"").arg(config));
        return ToolBadData;
    }
    ToolOut(QString::fromLatin1(token) + QLatin1Char('\n'));
    return ToolOk;
}

int run(const QStringList& args)
{
    try {
        if (!WebCrypto::Init()) {
            ToolError(QStringLiteral("libsodium cannot be initialised"));
            return ToolBadData;
        }
        if (args.isEmpty())
            throw ToolUsageError{QStringLiteral("web needs user or audit (see sorvactl web --help)")};
        if (args.first() == QLatin1String("user"))
            return userCommand(args.mid(1));
        if (args.first() == QLatin1String("audit"))
            return auditCommand(args.mid(1));
        if (args.first() == QLatin1String("metrics-token"))
            return metricsTokenCommand(args.mid(1));
        throw ToolUsageError{
            QStringLiteral("unknown web subcommand \"%1\" (see sorvactl web --help)").arg(args.first())};
    } catch (const ToolUsageError& e) {
        ToolError(e.text);
        return ToolBadUsage;
    }
}

} // namespace

static const bool registered =
    RegisterToolCommand({QStringLiteral("web"), QStringLiteral("accounts and audit log of the web service"),
                         QString::fromLatin1(kUsage), run});
