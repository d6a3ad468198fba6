#include "XvfbDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace {
// Safety limit for the server to report its display; it normally does so at once.
constexpr int kStartLimitMs = 20000;
} // namespace

bool XvfbDisplay::Installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

XvfbDisplay::XvfbDisplay()
{
    // -displayfd: the server chooses a free display and writes its number to our pipe.
    FServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("640x480x24")});
    if (!FServer.waitForStarted(kStartLimitMs)) {
        FError = QStringLiteral("Xvfb did not start: ") + FServer.errorString();
        return;
    }
    QByteArray out;
    const QDeadlineTimer deadline(kStartLimitMs);
    while (!out.contains('\n') && !deadline.hasExpired() && FServer.state() == QProcess::Running) {
        FServer.waitForReadyRead(int(deadline.remainingTime()));
        out += FServer.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!out.contains('\n') || !ok) {
        FError = QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(FServer.readAllStandardError());
        return;
    }
    FDisplay = QStringLiteral(":%1").arg(number);
}

XvfbDisplay::~XvfbDisplay()
{
    // Asks the server to end first and kills it only when it does not, so no process outlives the
    // test.
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        if (!FServer.waitForFinished(kStartLimitMs)) {
            FServer.kill();
            FServer.waitForFinished(kStartLimitMs);
        }
    }
}
