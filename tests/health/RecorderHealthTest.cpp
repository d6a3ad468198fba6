// The recorder and `sorvactl health` as two processes: the headless recorder publishes its state in the
// application home, sorvactl reads it; once the recorder has ended the state names a process that is gone and
// the plugin answer is UNKNOWN.

#include "SorvactlProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(RecorderHealth, SorvactlReadsTheRunningRecorderAndUnknownAfterItEnded)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString home = tmp.path() + QStringLiteral("/home/");
    for (const QString& d : {home, tmp.path() + QStringLiteral("/xdg"), tmp.path() + QStringLiteral("/run"),
                             tmp.path() + QStringLiteral("/data")})
        ASSERT_TRUE(QDir().mkpath(d));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVA_HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/xdg"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    EXPECT_EQ(RunSorvactl({QStringLiteral("health")}, env).code, 3) << "no recorder yet";

    QProcess recorder;
    recorder.setProcessEnvironment(env);
    recorder.start(QStringLiteral(SORVA_BIN_DIR "/Sorva_VX"), {QStringLiteral("--headless")});
    ASSERT_TRUE(recorder.waitForStarted());
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(home + QStringLiteral("health.json")) && !deadline.hasExpired()
           && recorder.state() == QProcess::Running)
        recorder.waitForReadyRead(100);
    ASSERT_TRUE(QFile::exists(home + QStringLiteral("health.json"))) << recorder.readAllStandardError().constData();

    const SorvactlResult running = RunSorvactl({QStringLiteral("health")}, env);
    // Whatever the recorder finds on this machine (no sound card: its lines cannot open), it answers for itself.
    EXPECT_NE(running.code, 3) << running.out.toStdString();

    ::kill(pid_t(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(60000));
    const SorvactlResult ended = RunSorvactl({QStringLiteral("health")}, env);
    EXPECT_EQ(ended.code, 3) << ended.out.toStdString();
    EXPECT_TRUE(ended.out.startsWith(QStringLiteral("UNKNOWN: the recorder is not running")))
        << ended.out.toStdString();
}

} // namespace
