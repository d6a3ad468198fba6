// The storage forecast of a running recorder, end to end: a virtual card fills a ring so small that it comes
// round onto sound of today, which no backup holds yet; a backup folder that is not there; a last backup older
// than the daily schedule. Each alarm is raised once, repeated while it lasts, reaches the journal, `sorvactl
// health` (its plugin code) and the metrics file, and clears when a backup is made or the folder is back.
// The forecast, the state and the repeats run every second or two here (settings "ForecastSec", "StateSec",
// "RepeatSec"); every wait polls for the state it needs.

#include "ExpositionCheck.h"
#include "RecorderProcessFixture.h"
#include "support/TestSound.h"

#include <QDate>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

class ForecastProcess : public TRecorderProcessTest {
protected:
    void SetUp() override
    {
        TRecorderProcessTest::SetUp();
        backup_ = tmp_.path() + QStringLiteral("/backup/");
        metrics_ = tmp_.path() + QStringLiteral("/sorva.prom");
        today_ = QDate::currentDate();
    }

    // Channel 1 records automatically from card slot 0, which plays the sound as fast as it can (no sound: no
    // channel records); its packed ring is the smallest there is. The automatic backup goes to `backupDir`. The
    // desktop route is off: no session bus of the machine hears of the test's alerts.
    void Configure(const QString& sound, const QString& backupDir)
    {
        QFile f(home_ + QStringLiteral("Sorva_VX.CFQ"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray cfg = "[<Sorvane>\\Cfg]\nnChnl=2\n[Cfg.recMinLen]\n1=1\n2=1\n[Cfg.smpCBRecs]\n1=102\n2=102\n"
                         "[Cfg.Pack_Meth]\n1=1\n2=1\n[Cfg.VX.RecState]\n1="
            + QByteArray(sound.isEmpty() ? "0" : "1") + "\n2=0\n";
        if (!sound.isEmpty())
            cfg += "[Cfg.VX]\nDevFile0=" + QFile::encodeName(sound) + "\nDevFileSpeed0=0\nDevFileLoop0=0\n";
        cfg += "[Cfg.BackUp]\nBkUpDir=" + QFile::encodeName(backupDir) + "\nAutoBkUp_On=1\n";
        cfg += "[Cfg.Health]\nForecastSec=1\nStateSec=1\nRepeatSec=2\nToDesktop=0\nMetricsFile="
            + QFile::encodeName(metrics_) + "\n";
        f.write(cfg);
    }

    void Start()
    {
        QByteArray out;
        ASSERT_TRUE(StartRecorder(&out)) << out.constData();
    }

    // Polls until the condition holds while the recorder runs; false after the deadline or once it ended.
    bool Until(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(2 * WaitMs);
        while (!condition()) {
            if (deadline.hasExpired() || p_->state() != QProcess::Running)
                return false;
            p_->waitForReadyRead(100); // returns early on output; the output itself is not needed
            p_->readAllStandardOutput();
        }
        return true;
    }

    qsizetype InJournal(const char* text) { return Journal().count(text); }

    int Health(QString* out = nullptr)
    {
        QByteArray text;
        const int code = Tool_({QStringLiteral("health")}, &text);
        if (out)
            *out = QString::fromUtf8(text);
        return code;
    }

    TExposition Metrics()
    {
        QFile f(metrics_);
        if (f.open(QIODevice::ReadOnly))
            return ReadExposition(f.readAll());
        TExposition none;
        none.problems << QStringLiteral("no metrics file");
        return none;
    }

    static bool HasAlert(const TExposition& m, const char* kind, const char* subject, const char* severity)
    {
        return m.samples.value(QStringLiteral("sorva_alert_active{kind=\"%1\",subject=\"%2\",severity=\"%3\"}")
                                   .arg(QLatin1String(kind), QLatin1String(subject), QLatin1String(severity)))
            == 1;
    }

    // A backup day folder as the backup writes it.
    QString DayFolder(const QDate& day) const
    {
        return backup_ + day.toString(QStringLiteral("MM.dd.yy")) + QLatin1Char('/');
    }

    QString backup_;
    QString metrics_;
    QDate today_;
};

TEST_F(ForecastProcess, ARingThatComesRoundOntoSoundWithoutABackupAlarmsUntilTheBackup)
{
    // Yesterday is backed up, and the traffic of the days before fills a 32nd of the ring a day: at that
    // pace nothing is at risk. Today a burst of calls fills the ring several times over.
    ASSERT_TRUE(QDir().mkpath(DayFolder(today_.addDays(-1))));
    const qint64 ringBytes = 102 * 1024;
    {
        QFile traffic(home_ + QStringLiteral("traffic.ini"));
        ASSERT_TRUE(traffic.open(QIODevice::WriteOnly));
        traffic.write("[Traffic]\n1." + today_.addDays(-2).toString(Qt::ISODate).toLatin1() + "=0\n1."
                      + today_.addDays(-1).toString(Qt::ISODate).toLatin1() + "=" + QByteArray::number(ringBytes / 32)
                      + "\n");
    }
    std::vector<SoundPiece> calls;
    for (int i = 0; i < 20; ++i)
        calls.push_back({5, 0.5, 0}), calls.push_back({3, 0, 0}); // gaps longer than the off delay (2 s)
    const QString sound = home_ + QStringLiteral("burst.wav");
    ASSERT_TRUE(WriteTestSound(sound, calls));
    Configure(sound, backup_);
    Start();

    const char* raised = "Alert: Channel 1: the ring is overwriting sound of";
    ASSERT_TRUE(Until([&] { return InJournal(raised) > 0; })) << Journal().constData();
    EXPECT_TRUE(Journal().contains(today_.toString(Qt::ISODate).toLatin1() + ", which has no backup"));
    ASSERT_TRUE(Until([&] { return InJournal("Alert repeated: Channel 1: the ring is overwriting") > 0; }));
    EXPECT_EQ(InJournal(raised), 1) << "raised once while it lasts";

    QString health;
    EXPECT_EQ(Health(&health), 2) << health.toStdString();
    EXPECT_TRUE(health.startsWith(QStringLiteral("CRITICAL: Channel 1: the ring is overwriting")))
        << health.toStdString();

    // The metrics file: valid, with the alert and every figure the monitoring side is promised.
    ASSERT_TRUE(Until([&] { return HasAlert(Metrics(), "ring_overwrite", "1", "critical"); }));
    // Once everything played is packed, the latency of every row is counted (the packed ring is overwritten, the
    // rows are all there).
    ASSERT_TRUE(Until([&] { return InJournal("end of file") > 0 && ListsDrained(2); }));
    ASSERT_TRUE(Until([&] { return Metrics().samples.value(QStringLiteral("sorva_pack_queue_records{}"), -1) == 0; }));
    const TExposition m = Metrics();
    EXPECT_TRUE(m.problems.isEmpty()) << m.problems.join(QLatin1Char('\n')).toStdString();
    for (const char* series :
         {"sorva_channel_recording{channel=\"1\"}", "sorva_channel_level_db{channel=\"1\"}",
          "sorva_channel_recordings_total{channel=\"1\"}", "sorva_channel_recorded_seconds_total{channel=\"1\"}",
          "sorva_channel_alerts{channel=\"1\"}", "sorva_ring_days_left{channel=\"1\"}", "sorva_database_free_bytes{}",
          "sorva_backup_free_bytes{}", "sorva_pack_latency_seconds_count{}"})
        EXPECT_TRUE(m.samples.contains(QLatin1String(series))) << series;
    EXPECT_DOUBLE_EQ(m.samples.value(QStringLiteral("sorva_ring_days_left{channel=\"1\"}")), 32.0);
    EXPECT_EQ(m.samples.value(QStringLiteral("sorva_channel_recordings_total{channel=\"1\"}")), 20);
    EXPECT_EQ(m.samples.value(QStringLiteral("sorva_pack_latency_seconds_count{}")), 20) << "one per row";

    // Today is backed up: the alarm clears.
    QByteArray out, err;
    ASSERT_EQ(Tool_({QStringLiteral("backup"), today_.toString(Qt::ISODate)}, &out, &err), 0) << err.constData();
    ASSERT_TRUE(Until([&] {
        return InJournal("Alert cleared: Channel 1: the ring no longer overwrites sound without a backup") > 0;
    })) << Journal().constData();
    ASSERT_TRUE(Until([&] { return Health() == 0; }));
    EXPECT_FALSE(HasAlert(Metrics(), "ring_overwrite", "1", "critical"));
    EXPECT_EQ(InJournal(raised), 1);
    EXPECT_EQ(Stop(SIGTERM), 0);
}

TEST_F(ForecastProcess, AMissingBackupFolderAndALateBackupAlarmUntilTheyAreMended)
{
    Configure({}, backup_);
    Start();
    const QByteArray missing = "Alert: The backup folder " + QFile::encodeName(backup_) + " is not there";
    ASSERT_TRUE(Until([&] { return Journal().contains(missing); })) << Journal().constData();
    ASSERT_TRUE(Until([&] { return InJournal("Alert repeated: The backup folder") > 0; }));
    EXPECT_EQ(Journal().count(missing), 1);
    QString health;
    EXPECT_EQ(Health(&health), 2) << health.toStdString();
    ASSERT_TRUE(Until([&] { return HasAlert(Metrics(), "backup_missing", "0", "critical"); }));
    EXPECT_TRUE(Metrics().problems.isEmpty());

    // The folder is back, but its last day is three days old: late, a warning.
    ASSERT_TRUE(QDir().mkpath(DayFolder(today_.addDays(-3))));
    ASSERT_TRUE(Until([&] { return InJournal("Alert cleared: The backup folder is there again") > 0; }));
    const QByteArray late = "Alert: The last backup holds " + today_.addDays(-3).toString(Qt::ISODate).toLatin1()
        + ", older than its schedule allows";
    ASSERT_TRUE(Until([&] { return Journal().contains(late); })) << Journal().constData();
    ASSERT_TRUE(Until([&] { return Health(&health) == 1; })) << health.toStdString();
    EXPECT_TRUE(health.startsWith(QStringLiteral("WARNING: The last backup holds"))) << health.toStdString();
    ASSERT_TRUE(Until([&] { return HasAlert(Metrics(), "backup_late", "0", "warning"); }));
    ASSERT_TRUE(Until([&] { return InJournal("Alert repeated: The last backup holds") > 0; }));
    EXPECT_EQ(Journal().count(late), 1);

    // Yesterday's backup appears: up to date.
    ASSERT_TRUE(QDir().mkpath(DayFolder(today_.addDays(-1))));
    ASSERT_TRUE(Until([&] { return InJournal("Alert cleared: The backup is up to date") > 0; }));
    ASSERT_TRUE(Until([&] { return Health() == 0; }));
    EXPECT_FALSE(HasAlert(Metrics(), "backup_late", "0", "warning"));
    EXPECT_EQ(Stop(SIGTERM), 0);
}

} // namespace
