#pragma once
// The recorder's program entry after main() has picked the application object: version text, maintenance
// switches, single-instance refusal, the core objects, the configuration store and the event loop.

#include <QString>
#include <QStringList>
#include <functional>

class QCoreApplication;
class TRecorderCore;

struct TRunOptions {
    bool Headless = true;
    // Command-line arguments without the program name and without the long options main() consumed.
    QStringList Args;
    // The windowed program attaches its views to the core objects here (before the configuration loads).
    std::function<void(TRecorderCore& core)> AttachViews;
    // Shows why the recorder cannot start (the windowed program: a message box, as no window exists yet). The
    // reason always goes to stderr as well; the run then ends with StartRefused.
    std::function<void(const QString& reason)> ShowStartFailure;
};

// Exit code of a start that was refused (another copy runs, the lock or the application home is unusable).
constexpr int StartRefused = 1;

// Runs the recorder until the main window closes or SIGINT/SIGTERM arrives; returns the exit code.
int RunRecorder(QCoreApplication& app, const TRunOptions& options);

// "Sorvane-VX ver.4.01".
QString RecorderVersionLine();
// The text of --help.
QString RecorderUsage();
