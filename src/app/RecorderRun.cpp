#include "app/RecorderRun.h"

#include "app/MaintenanceSwitch.h"
#include "app/ServiceNotifier.h"
#include "app/SettingsWiring.h"
#include "app/THaltWatchdog.h"
#include "app/TRecorderCore.h"
#include "app/TSignalWatcher.h"
#include "config/Cfg.h"
#include "config/ConfigStore.h"
#include "i18n/LangState.h"
#include "i18n/QtTranslations.h"
#include "i18n/TDict.h"
#include "platform/AppPaths.h"
#include "platform/Product.h"
#include "platform/instance/InstanceLock.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/TCApp.h"
#include "kernel/Version.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

// A start that cannot go on says why: on stderr always, and through the program's own display when it has one.
int refuseStart(const TRunOptions& options, const QString& reason)
{
    std::fprintf(stderr, "Sorva_VX: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    if (options.ShowStartFailure)
        options.ShowStartFailure(reason);
    return StartRefused;
}

} // namespace

QString RecorderVersionLine()
{
    return ProductName() + QLatin1Char(' ') + ProgramVersionText();
}

QString RecorderUsage()
{
    return QStringLiteral(
        "Usage: Sorva_VX [--headless] [USER:name] [configuration.CFQ | task.tsk]\n"
        "       Sorva_VX -INST | -UNINST | -AUTORUN_ON | -AUTORUN_OFF | -RESTORE\n"
        "       Sorva_VX --version | --help\n"
        "\n"
        "  --headless     run the recorder without windows until SIGINT or SIGTERM\n"
        "  --version      print the version text\n"
        "  --help         print this text\n"
        "  USER:name      user name of the configuration store\n"
        "  file.CFQ/.tsk  configuration or task file to load and save instead of the start-up one\n"
        "  -INST          register the password server zn_o and the caller-ID server nuv_o\n"
        "  -UNINST        unregister both servers and remove the autostart entry\n"
        "  -AUTORUN_ON    start the recorder at login (XDG autostart entry)\n"
        "  -AUTORUN_OFF   remove the autostart entry\n"
        "  -RESTORE       ask a running copy hidden in the tray to show itself\n"
        "\n"
        "Data and configuration live in $SORVA_HOME (else the program folder when it is a build\n"
        "folder that can be written, else $XDG_DATA_HOME/Sorvane-VX/); the registry file and the key\n"
        "of the password block in $XDG_CONFIG_HOME/Pavex/. See Sorva_VX(1).\n");
}

int RunRecorder(QCoreApplication& app, const TRunOptions& options)
{
    // The version text, which the windows show.
    app.setApplicationVersion(ProgramVersionText());
    // Before anything else: a signal during the start is kept and ends the run in order once it has started.
    TSignalWatcher watcher;
    // A short pause, dispatching events: a copy that starts another one may still be ending.
    PauseWithMessages(500);

    // A maintenance switch acts and ends the program.
    const TMaintenanceSwitch sw = ParseMaintenanceSwitch(options.Args);
    if (sw != TMaintenanceSwitch::None) {
        RunMaintenanceSwitch(sw);
        return 0;
    }

    // A second copy ends without touching anything, and says so.
    TInstanceLock lock(QFileInfo(TCApp::ExeName()).fileName());
    SetSingleInstanceFlag(lock.AnotherInstance());
    if (SingleInstanceFlag())
        return refuseStart(options, lock.ErrorText());

    // A recorder that cannot write its home would record nothing and keep no journal: it does not start.
    QString homeProblem;
    if (!AppPaths::CheckWritableFolder(AppPaths::AppHome(), &homeProblem))
        return refuseStart(options, QStringLiteral("the application home cannot be used: ") + homeProblem);

    // The application title.
    app.setApplicationName(ProductName());

    THaltWatchdog watchdog;
    // Under a service manager: the keep-alive from this loop, readiness once up, stopping at the shutdown.
    TServiceNotifier service;

    // The dictionary is open before the store asks its first start-up question.
    Dict().UseDictionary(QLatin1String(kLanguageFileName));
    // Qt's own dialog texts follow the program's language.
    QtTranslations::Follow(app);

    // The window core objects, in their fixed order.
    TRecorderCore core;
    if (options.AttachViews)
        options.AttachViews(core);

    bool finished = false;
    QObject::connect(&core, &TRecorderCore::Finished, &app, [&] {
        finished = true;
        QCoreApplication::exit(0);
    });
    // Every shutdown, from the window or from a signal, is watched by the halt timer.
    QObject::connect(&core, &TRecorderCore::ShutdownStarting, &app, [&] {
        watchdog.Start();
        service.Stopping();
    });
    // A signal before the configuration is loaded waits for it: the shutdown saves what was loaded, never the
    // defaults over the file.
    bool started = false;
    QObject::connect(&watcher, &TSignalWatcher::TerminationRequested, &app, [&](int) {
        if (!started)
            return;
        watchdog.Start();
        service.Stopping();
        core.Shutdown();
    });

    // The configuration store: it loads the start-up configuration into every window.
    InitConfiguration(true, QStringLiteral("Pavex"), QStringLiteral("<Sorvane-VX>"), QStringLiteral(".CFQ"), true,
                      false, 3, options.Args);
    started = true;
    // The stored process priority holds from the start, not only after the settings dialog changed it.
    ApplyProcessPriority(Cfg.App_Class);
    if (watcher.Received() != 0 && !finished) {
        watchdog.Start();
        service.Stopping();
        core.Shutdown();
    }

    if (!finished)
        core.StartCallIndex();

    // The recorder says once on stdout that it is up, with or without windows (scripts and tests wait for this
    // line).
    if (!finished) {
        std::printf("%s running\n", RecorderVersionLine().toUtf8().constData());
        std::fflush(stdout);
        service.Ready(RecorderVersionLine() + QStringLiteral(" running"));
    }

    // The event loop, until the main window closes or a termination signal arrives.
    const int rc = finished ? 0 : app.exec();
    if (!finished) {
        watchdog.Start();
        service.Stopping();
        core.Shutdown();
    }
    return rc;
}
