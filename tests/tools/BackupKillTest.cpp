// `sorvactl backup` killed by SIGKILL while it copies the sound: no day folder that looks complete is left (nor
// is an earlier complete backup of the day spoiled), the main database is untouched, and the next run (of the
// command, or the recorder's next start) does the day again from nothing, whole.

#include "SorvactlProcess.h"

#include "db/RecordSchema.h"
#include "maint/DayBackup.h"
#include "maint/RecordRows.h"
#include "kernel/TZnIniFile.h"
#include "signal/RecordingTable.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int Channels = 4;
constexpr qint64 RingRecords = 40960; // 40 MiB per channel: copying them takes long enough to be cut

class BackupKill : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString home, db, bkRoot;
    const QDate day = QDate::currentDate().addDays(-1);

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1Char('/');
        db = home + QStringLiteral("db/");
        bkRoot = home + QStringLiteral("BkUp/");
        QDir().mkpath(db);
        QDir().mkpath(home + QStringLiteral("rings"));
        TZnIniFile cfg(home + QStringLiteral("Sorva_VX.CFQ"));
        cfg.WriteString(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("DB_Dir"), db);
        cfg.WriteString(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("nChnl"), QString::number(Channels));
        cfg.WriteString(QStringLiteral("Cfg.BackUp"), QStringLiteral("BkUpDir"), bkRoot);
        for (int ch = 1; ch <= Channels; ++ch) // the recorder's channels stay off: there is no sound card
            cfg.WriteString(QStringLiteral("Cfg.VX.RecState"), QString::number(ch), QStringLiteral("0"));
        TZnIniFile state(db + QStringLiteral("Pack.PAR"), TZnIniFile::Kind::Generated);
        std::vector<TRecordingRow> rows;
        for (int ch = 1; ch <= Channels; ++ch) {
            const QString ring = home + QStringLiteral("rings/%1.pkc").arg(ch);
            cfg.WriteString(QStringLiteral("Cfg.smpCBPath"), QString::number(ch), ring);
            cfg.WriteString(QStringLiteral("Cfg.smpCBRecs"), QString::number(ch), QString::number(RingRecords));
            writeRing(ring, ch);
            // The ring is full and has not come round: the day's two calls of the channel cover nearly all of it.
            state.WriteString(QStringLiteral("packPos"), QStringLiteral("Chnl%1").arg(ch),
                              QString::number(RingRecords));
            rows.push_back({ch, OleDateAt(day, 9, ch), 1 / 24.0, 10, RingRecords / 2});
            rows.push_back({ch, OleDateAt(day, 11, ch), 1 / 24.0, 10 + RingRecords / 2, RingRecords / 2 - 20});
        }
        WriteRecordingTable(db, RecordSchema::DayTableName(day), rows);
    }

    // Every 1024-byte record of the ring names its channel and number, so a copied range shows where it came from.
    static void writeRing(const QString& path, int ch)
    {
        QByteArray bytes(int(RingRecords * 1024), 0);
        for (qint64 r = 0; r < RingRecords; ++r) {
            const QByteArray tag = QStringLiteral("c%1r%2;").arg(ch).arg(r, 9, 10, QLatin1Char('0')).toLatin1();
            for (int i = 0; i + tag.size() <= 1024; i += int(tag.size()))
                std::memcpy(bytes.data() + r * 1024 + i, tag.constData(), size_t(tag.size()));
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("SORVA_HOME"), home);
        // The recorder's lock, registry and activation files stay in this test's folder.
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
            const QString dir = home + QLatin1String(var) + QLatin1Char('/');
            QDir().mkpath(dir);
            e.insert(QLatin1String(var), dir);
        }
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    }

    QString dayFolder() const { return RecordSchema::BackupDayFolder(bkRoot, day); }

    // Every file under the folder with a fingerprint of its bytes.
    static std::map<std::string, std::string> fingerprints(const QString& folder)
    {
        std::map<std::string, std::string> out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                out[path.mid(folder.size()).toStdString()] =
                    QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex().toStdString();
        }
        return out;
    }

    // Starts `sorvactl backup DAY` and kills it once its first sound file is being written. True when the kill
    // fell inside the run; false when the run ended before it (the caller tries again).
    bool killWhileCopying()
    {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(QStringLiteral(SORVA_BIN_DIR "/sorvactl"), {QStringLiteral("backup"), day.toString(Qt::ISODate)});
        EXPECT_TRUE(p.waitForStarted());
        const QString firstSound = BackupStagingFolder(bkRoot, day) + QStringLiteral("1.pkc");
        while (p.state() == QProcess::Running && !QFileInfo::exists(firstSound))
            QThread::usleep(200);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::CrashExit;
    }

    // Tries a few runs until a kill falls inside one; a run that ended first leaves its backup, or (removeDone) is
    // removed again.
    bool cutARun(bool removeDone)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (killWhileCopying())
                return true;
            if (removeDone)
                QDir(bkRoot).removeRecursively();
        }
        return false;
    }

    // The day folder is the whole backup: every row, and each channel's sound file holds its ring's records
    // 10 .. RingRecords - 11.
    void expectCompleteBackup()
    {
        std::vector<TRecordRow> rows;
        QString error;
        ASSERT_TRUE(ReadTableRows(dayFolder(), RecordSchema::DayTableName(day), rows, &error)) << error.toStdString();
        EXPECT_EQ(rows.size(), size_t(2 * Channels));
        for (int ch = 1; ch <= Channels; ++ch) {
            QFile sound(dayFolder() + QStringLiteral("%1.pkc").arg(ch));
            QFile ring(home + QStringLiteral("rings/%1.pkc").arg(ch));
            ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
            ASSERT_TRUE(ring.open(QIODevice::ReadOnly));
            ASSERT_TRUE(ring.seek(10 * 1024));
            const qint64 bytes = (RingRecords - 20) * 1024;
            EXPECT_EQ(sound.size(), bytes) << "channel " << ch;
            EXPECT_TRUE(sound.readAll() == ring.read(bytes)) << "channel " << ch;
        }
        EXPECT_TRUE(InterruptedBackups(bkRoot).isEmpty());
        EXPECT_EQ(QDir(bkRoot).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{day.toString(QStringLiteral("MM.dd.yy"))})
            << "nothing but the day folder is left in the backup root";
    }
};

TEST_F(BackupKill, AKilledBackupLeavesNoDayFolderAndTheNextRunDoesTheDayWhole)
{
    const auto mainBefore = fingerprints(home + QStringLiteral("db/"));
    ASSERT_TRUE(cutARun(true)) << "the run always ended before the kill";
    EXPECT_FALSE(QFileInfo::exists(dayFolder())) << "a cut backup must not look complete";
    EXPECT_EQ(InterruptedBackups(bkRoot), QList<QDate>{day});
    EXPECT_EQ(fingerprints(home + QStringLiteral("db/")), mainBefore) << "the main database is only read";

    const SorvactlResult again = RunSorvactl({QStringLiteral("backup"), day.toString(Qt::ISODate)}, env());
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    expectCompleteBackup();
    EXPECT_EQ(fingerprints(home + QStringLiteral("db/")), mainBefore);
}

TEST_F(BackupKill, AKilledRerunKeepsTheEarlierCompleteBackupOfTheDay)
{
    const SorvactlResult first = RunSorvactl({QStringLiteral("backup"), day.toString(Qt::ISODate)}, env());
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const auto complete = fingerprints(dayFolder());
    ASSERT_TRUE(cutARun(false)) << "the run always ended before the kill";
    EXPECT_EQ(fingerprints(dayFolder()), complete) << "the earlier backup of the day stays as it was";

    const SorvactlResult again = RunSorvactl({QStringLiteral("backup"), day.toString(Qt::ISODate)}, env());
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    expectCompleteBackup();
}

TEST_F(BackupKill, TheRecordersNextStartDoesAKilledBackupAgain)
{
    ASSERT_TRUE(cutARun(true)) << "the run always ended before the kill";

    QProcess recorder;
    recorder.setProcessEnvironment(env());
    recorder.start(QStringLiteral(SORVA_BIN_DIR "/Sorva_VX"), {QStringLiteral("--headless")});
    QByteArray out;
    while (!out.contains("running") && recorder.waitForReadyRead(60000))
        out += recorder.readAllStandardOutput();
    ASSERT_TRUE(out.contains("running")) << out.constData() << recorder.readAllStandardError().constData();
    // The start runs the cut day again in the background; the bound only keeps a hung recorder from blocking.
    for (int i = 0; i < 1200 && !(QFileInfo::exists(dayFolder()) && InterruptedBackups(bkRoot).isEmpty()); ++i)
        QThread::msleep(100);
    ::kill(pid_t(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(60000));
    EXPECT_EQ(recorder.exitCode(), 0) << recorder.readAllStandardError().constData();
    expectCompleteBackup();
}

} // namespace
