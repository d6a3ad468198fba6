// nuv_o: the caller-ID server ("NUV.NuvOLE"), which finds the telephone number signalled at the start of a
// WAV file for the recorder's caller-ID lookup.
//   nuv_o /REGSERVER     registers the server with the user's session bus and ends
//   nuv_o /UNREGSERVER   removes that registration and ends
//   nuv_o /AUTOMATION C  the bus starts the server this way
//   nuv_o                any other start serves "NUV.NuvOLE"
// The server ends a moment after its last client has left the bus, unless a client has come back meanwhile (a
// server started by the bus also ends when no client has come within a short while).

#include "cidserver/NuvRegistration.h"
#include "cidserver/NuvServer.h"
#include "pwserver/BusClients.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

namespace {

enum class Mode { Serve, Register, Unregister };

void PrintError(const QString& text)
{
    std::fprintf(stderr, "nuv_o: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nuv_o"));
    Mode mode = Mode::Serve;
    bool byBus = false;
    for (QString arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u'/') || arg.startsWith(u'-'))
            arg = arg.mid(1).toUpper();
        if (arg == QLatin1String("REGSERVER"))
            mode = Mode::Register;
        else if (arg == QLatin1String("UNREGSERVER"))
            mode = Mode::Unregister;
        else if (arg == QLatin1String("AUTOMATION"))
            byBus = true;
    }

    QString error;
    if (mode != Mode::Serve) {
        const bool ok = mode == Mode::Register
            ? NuvRegistration::Register(QCoreApplication::applicationFilePath(), &error)
            : NuvRegistration::Unregister(&error);
        if (!ok)
            PrintError(error);
        return ok ? 0 : 1;
    }

    TNuvServer server(QDBusConnection::sessionBus());
    if (!server.Start(&error)) {
        PrintError(error);
        return 1;
    }
    ServeUntilAlone(
        app, server.Clients(), [&server] { server.Withdraw(); }, byBus);
    return app.exec();
}
