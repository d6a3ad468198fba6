// sorva_web: the web service. Reads the recorder's database folder and packed rings as a reader does, serves the
// pages and the JSON API over HTTP (HTTPS with a certificate), until SIGINT or SIGTERM.

#include "app/TSignalWatcher.h"
#include "kernel/Version.h"
#include "web/WebApi.h"
#include "health/HealthState.h"
#include "health/LiveState.h"
#include "web/WebCrypto.h"
#include "web/WebServer.h"
#include "web/WebSettings.h"

#include "config/Cfg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Printed whole by --help. The defaults quoted in it are plain text, not taken from the settings
// code, so a default changed there has to be changed here by hand too.
const char kHelp[] =
    "Usage: sorva_web [--config FILE] [--listen HOST:PORT]\n"
    "       sorva_web --help | --version\n"
    "\n"
    "The web service of the recorder: sign in, the days and their calls, playback in the browser, downloads,\n"
    "comments and the audit log. It reads the database folder and the packed rings named in the configuration\n"
    "file, as the command-line tool does, and never holds a table the recorder writes for longer than one change.\n"
    "\n"
    "  --config FILE      the configuration file (default: Sorva_VX.CFQ in the application home)\n"
    "  --listen HOST:PORT the address to listen on, instead of [Web] Listen (default 127.0.0.1:8480);\n"
    "                     port 0 lets the system choose (the line \"listening on\" tells which)\n"
    "\n"
    "Configuration, section [Web] of the configuration file:\n"
    "  Listen=HOST:PORT   AllowRemote=0|1 (without TLS only loopback, unless 1)\n"
    "  TlsCert=PATH       TlsKey=PATH (PEM; both set: HTTPS, cookies marked Secure)\n"
    "  DataDir=FOLDER     users.json, sessions.json and audit.log (default: <application home>/web/), mode 0700\n"
    "  SessionMinutes=480 MaxConnections=200 ConnectionTimeout=15 MaxBodyBytes=16384 Threads=16\n"
    "  MetricsTokenHash=   digest of the token a scraper of /metrics sends as \"Authorization: Bearer TOKEN\"\n"
    "                     (sorvactl web metrics-token); empty: /metrics only for signed-in administrators\n"
    "\n"
    "The live view (/api/live, the page #/live) reads what the recorder publishes every second in the runtime\n"
    "folder ($XDG_RUNTIME_DIR); /metrics its health state in the application home.\n"
    "Accounts: sorvactl web user add|passwd|remove|list; the audit log: sorvactl web audit [--verify].\n"
    "Exit codes: 0 after SIGINT/SIGTERM, 1 when it cannot start, 2 bad usage.\n";

// The text goes out in the locale's encoding; the converted bytes live until the end of the
// statement, long enough for fprintf to read them.
void err(const QString& text)
{
    std::fprintf(stderr, "sorva_web: %s\n", text.toLocal8Bit().constData());
}

} // namespace

// Start-up is a chain in which each step needs the ones before it: arguments, crypto,
// configuration, folders, accounts, API, server. A step that fails names its reason on stderr and
// returns before the later ones begin, with 2 for bad usage and 1 for the rest.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TSignalWatcher watcher;
    QString configFile = DefaultWebConfigFile();
    QString listen;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == QLatin1String("--version")) {
            std::printf("sorva_web %s\n", ProgramVersionText().toUtf8().constData());
            return 0;
        }
        if ((a == QLatin1String("--config") || a == QLatin1String("--listen")) && i + 1 < args.size()) {
            (a == QLatin1String("--config") ? configFile : listen) = args[++i];
            continue;
        }
        err(QStringLiteral("unknown argument \"%1\" (see sorva_web --help)").arg(a));
        return 2;
    }
    if (!WebCrypto::Init()) {
        err(QStringLiteral("libsodium cannot be initialised"));
        return 1;
    }
    // Only a file named on the command line has to exist; a missing default file is left to
    // LoadWebSettings.
    if (args.contains(QStringLiteral("--config")) && !QFileInfo(configFile).isFile()) {
        err(QStringLiteral("the configuration file \"%1\" does not exist or is not a regular file").arg(configFile));
        return 1;
    }
    TWebSettings settings = LoadWebSettings(configFile);
    // Runs after the settings are loaded, so that the command line replaces the host and port of
    // the file. A value that cannot be parsed counts as bad usage, hence 2.
    if (!listen.isEmpty() && !ParseListenAddress(listen, &settings.host, &settings.port)) {
        err(QStringLiteral("\"%1\" is no HOST:PORT").arg(listen));
        return 2;
    }
    // mkpath also succeeds for a folder that is already there, so the chmod narrows an existing
    // folder with wider rights to its owner as well.
    if (!QDir().mkpath(settings.dataDir) || ::chmod(QFile::encodeName(settings.dataDir).constData(), 0700) != 0) {
        err(QStringLiteral("cannot make the private folder %1").arg(settings.dataDir));
        return 1;
    }
    // The folder is removed with its content when this object goes. It is declared before the API
    // and the server, so both are destroyed before it.
    QTemporaryDir cache(QDir::tempPath() + QStringLiteral("/sorva_web-XXXXXX")); // mode 0700
    if (!cache.isValid()) {
        err(QStringLiteral("cannot make a cache folder: %1").arg(cache.errorString()));
        return 1;
    }
    TWebAccounts accounts(settings.UsersFile());
    QString error;
    if (!accounts.Load(&error)) {
        err(error);
        return 1;
    }
    TWebAudit audit(settings.AuditFile());
    TWebApi::Options options;
    options.dbDir = RunFolders()->dbDir;
    options.backupDir = settings.backupDir;
    options.archiveDir = settings.archiveDir;
    options.shareDir = settings.shareDir;
    options.cacheDir = cache.path() + QLatin1Char('/');
    options.sessionMinutes = settings.sessionMinutes;
    options.healthStateFile = HealthStateFile();
    options.liveStateFile = LiveStateFile();
    options.metricsTokenHash = settings.metricsTokenHash;
    // A problem in the settings is only reported; the start goes on with what was loaded.
    if (!settings.problem.isEmpty())
        err(settings.problem);
    TWebApi api(options, accounts, audit, settings.SessionsFile());
    TWebServer server(settings, api);
    if (!server.Start(&error)) {
        err(error);
        return 1;
    }
    // The port is asked of the server and not of the settings: with port 0 only the started server
    // knows which one the system chose.
    std::printf("sorva_web listening on %s://%s:%u\n", settings.Tls() ? "https" : "http",
                settings.host.toUtf8().constData(), unsigned(server.Port()));
    // Standard output is fully buffered when it is a pipe or a file; without the flush a program
    // waiting for this line would not see it while the service runs.
    std::fflush(stdout);
    QObject::connect(&watcher, &TSignalWatcher::TerminationRequested, &app, [&] { app.quit(); });
    const int rc = app.exec();
    // Reached once a termination signal has ended the event loop; the server is stopped while the
    // API, the accounts and the cache folder still exist.
    server.Stop();
    return rc;
}
