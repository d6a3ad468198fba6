// The recorder's main(): picks the application object and hands over to the program entry.
//   --version   print the version text and end
//   --help      print the usage and end
//   --headless  run the core without widgets (QCoreApplication) until SIGINT/SIGTERM
// Like the one-dash switches, the long options are compared without regard to case; an unknown long option
// ends the program with exit code 2.
// Without --headless the same core runs under a QApplication; the windows attach to the core objects
// through TRunOptions::AttachViews.

#include "app/MaintenanceSwitch.h"
#include "app/RecorderRun.h"
#include "app/ui/RecorderViews.h"
#include "platform/memory/ProcessMemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

bool isOption(const QString& arg, const char* name)
{
    return arg.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    KeepFreedMemoryForReuse();
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(QLatin1String("--")))
            continue;
        if (isOption(arg, "--version")) {
            std::printf("%s\n", RecorderVersionLine().toUtf8().constData());
            return 0;
        }
        if (isOption(arg, "--help")) {
            std::printf("%s", RecorderUsage().toUtf8().constData());
            return 0;
        }
        if (isOption(arg, "--headless")) {
            headless = true;
            continue;
        }
        std::fprintf(stderr, "Sorva_VX: unknown option \"%s\" (see Sorva_VX --help)\n", argv[i]);
        return 2;
    }

    // Without a display the windowed program could not even start: the recorder runs without windows instead
    // and says so, so a start from a service or a remote shell still records.
    if (!headless && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "Sorva_VX: no display (DISPLAY and WAYLAND_DISPLAY are not set): running without windows\n");
        headless = true;
    }

    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    TRunOptions options;
    options.Headless = headless;
    const QStringList all = QCoreApplication::arguments().mid(1);
    for (const QString& a : all) {
        if (!isOption(a, "--headless"))
            options.Args.append(a);
    }
    // A one-dash argument that is no switch is still taken as part of a file name, as it always was; it is
    // reported so that a mistyped switch does not go unnoticed.
    for (const QString& warning : UnknownSwitchWarnings(options.Args))
        std::fprintf(stderr, "Sorva_VX: %s\n", warning.toLocal8Bit().constData());
    return headless ? RunRecorder(*app, options) : RunWindowedRecorder(*app, options);
}
