// sorvactl db and the files under it: odd files at a table's path, and two tools at once.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// info, list, check and a change on a FIFO named as a table: refused at once, with the path and what it is.
TEST(DbFilesTest, FifoAsATableIsRefusedByEveryCommand)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString fifo = tmp.path() + QStringLiteral("/F.cds");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QStringList& args :
         {QStringList{QStringLiteral("info"), fifo}, QStringList{QStringLiteral("list"), fifo},
          QStringList{QStringLiteral("check"), fifo},
          QStringList{QStringLiteral("append"), fifo, QStringLiteral("Chanel=1")}}) {
        SCOPED_TRACE(args.first().toStdString());
        QProcess p;
        p.start(QStringLiteral(SORVA_BIN_DIR "/sorvactl"), QStringList{QStringLiteral("db")} + args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("'%1' is not a regular file (it is a FIFO)").arg(fifo)))
            << err.toStdString();
    }
}

// Two loops of 200 appends and a loop of readers, all at once: every append lands (a writer waits for the
// other's lock), and no reader fails because of the timing.
TEST(DbFilesTest, TwoWritersAndReadersLoseNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString script = QStringLiteral(R"(
        set -u
        cd "$1"; tool="$2"
        "$tool" db create T.cds >/dev/null || exit 9
        writer() { for i in $(seq 1 200); do "$tool" db append T.cds Chanel=$1 >/dev/null 2>>errors || echo "append $1 failed" >>errors; done; }
        reader() { for i in $(seq 1 40); do "$tool" db check T.cds >/dev/null 2>>errors; "$tool" db list T.cds --format csv >/dev/null 2>>errors; done; }
        writer 1 & writer 2 & reader & wait
        "$tool" db check T.cds
        touch errors; cat errors >&2
    )");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVA_HOME"), tmp.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    p.setProcessEnvironment(env);
    p.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), script, QStringLiteral("bash"), tmp.path(), QStringLiteral(SORVA_BIN_DIR "/sorvactl")});
    ASSERT_TRUE(p.waitForFinished(500000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("ok: 400 live records of 400"));
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}
