// zn_o: the password prompt server.
//   zn_o /REGSERVER     registers the server with the user's session bus and ends
//   zn_o /UNREGSERVER   removes that registration and ends
//   zn_o /AUTOMATION C  the bus starts the server this way to serve the class C ("Main" or "PavexSrv")
//   zn_o                any other start serves "zn_o.Main" without showing a window
// The server ends shortly after its last client has left the bus (a server started by the bus also ends when no
// client has come within a short while).

#include "pwserver/BusClients.h"
#include "pwserver/Tfrm_zn_o.h"
#include "pwserver/ZnRegistration.h"
#include "pwserver/ZnServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QStyle>
#include <cstdio>
#include <memory>

namespace {

enum class Mode { Serve, Register, Unregister };

struct Options {
    Mode mode = Mode::Serve;
    bool byBus = false;
    TZnClass cls = TZnClass::Main;
};

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u'/') || arg.startsWith(u'-'))
            arg = arg.mid(1).toUpper();
        if (arg == QLatin1String("REGSERVER"))
            o.mode = Mode::Register;
        else if (arg == QLatin1String("UNREGSERVER"))
            o.mode = Mode::Unregister;
        else if (arg == QLatin1String("AUTOMATION")) {
            o.byBus = true;
            if (i + 1 < argc
                && QString::fromLocal8Bit(argv[i + 1]).compare(QLatin1String("PavexSrv"), Qt::CaseInsensitive) == 0) {
                o.cls = TZnClass::PavexSrv;
                ++i;
            }
        }
    }
    return o;
}

void PrintError(const QString& text)
{
    std::fprintf(stderr, "zn_o: %s\n", text.toLocal8Bit().constData());
}

int RunRegistration(int argc, char** argv, Mode mode)
{
    QCoreApplication app(argc, argv);
    QString error;
    const bool ok = mode == Mode::Register ? ZnRegistration::Register(QCoreApplication::applicationFilePath(), &error)
                                           : ZnRegistration::Unregister(&error);
    if (!ok)
        PrintError(error);
    return ok ? 0 : 1;
}

// A screen a person can see. The offscreen and minimal platforms draw for nobody: a prompt there would only
// wait for its time limit.
bool HaveScreen()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal")))
        return false;
    return !platform.isEmpty() || qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    if (options.mode != Mode::Serve)
        return RunRegistration(argc, argv, options.mode);

    // Without a screen the server still answers; a check that needs the prompt then fails cleanly.
    const bool screen = HaveScreen();
    if (!screen && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zn_o"));
    // No display name: the platform would append it to every caption ("... - Password — zn_o").
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("dialog-password"), app.style()->standardIcon(QStyle::SP_MessageBoxWarning)));

    std::unique_ptr<Tfrm_zn_o> prompt;
    if (screen && options.cls == TZnClass::Main)
        prompt = std::make_unique<Tfrm_zn_o>();

    TZnServer server(QDBusConnection::sessionBus(), options.cls, prompt.get());
    QString error;
    if (!server.Start(&error)) {
        PrintError(error);
        return 1;
    }
    ServeUntilAlone(
        app, server.Clients(), [&server] { server.Withdraw(); }, options.byBus);
    return app.exec(); // the server goes before the prompt it uses, the application last
}
