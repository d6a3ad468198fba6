#pragma once
// sorvactl run as a process, as administrators and scripts run it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct SorvactlResult {
    int code = -1; // -1 when it did not end normally within the time
    QString out;
    QString err;
};

// input, when given, is written to its standard input (which is then closed).
inline SorvactlResult RunSorvactl(const QStringList& args,
                                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                                  const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORVA_BIN_DIR "/sorvactl"), args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    SorvactlResult r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
