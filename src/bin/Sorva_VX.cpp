// The recorder's main(): picks the application object and hands over to the program entry.
//   --version   print the version text and end
//   --help      print the usage and end
//   --headless  run the core without widgets (QCoreApplication) until SIGINT/SIGTERM
// Without --headless the same core runs under a QApplication; the windows attach to the core objects
// through TRunOptions::AttachViews.

#include "app/RecorderRun.h"
#include "platform/memory/ProcessMemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    KeepFreedMemoryForReuse();
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", RecorderVersionLine().toUtf8().constData());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s", RecorderUsage().toUtf8().constData());
            return 0;
        }
        if (std::strcmp(argv[i], "--headless") == 0)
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
        if (a != QLatin1String("--headless"))
            options.Args.append(a);
    }
    // The windows attach here once they exist.
    options.AttachViews = nullptr;
    // No window exists yet when a start is refused: the windowed program shows the reason in a box of its own.
    if (!headless)
        options.ShowStartFailure = [](const QString& reason) {
            QMessageBox::critical(nullptr, QStringLiteral("Sorvane-VX"), reason);
        };
    return RunRecorder(*app, options);
}
