// sorva_statshots FOLDER [en|ru]: the statistics window over a week of calls on eight channels (one of them
// silent), with its grid and its chart of hours per channel (statistics-LANG.png), the database window in
// backup mode on yesterday's backup and in archive mode on three archived calls (db_backup-LANG.png,
// db_archive-LANG.png), and the revision's wait window at a day it checks (revision_wait-LANG.png), drawn with
// QWidget::grab().

#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "maint/DayBackup.h"
#include "app/MaintWiring.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TDbGrWindow.h"
#include "maint/ui/TRevisionWait.h"
#include "maint/ui/TStatWindow.h"
#include "kernel/Kernel.h"
#include "kernel/TTM.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_statshots");
    if (!shots.Ok())
        return 2;
    const QString home = shots.Home();

    CfgDefaults();
    EditRunFolders([&](TRunFolders& f) { f.dbDir = home + QStringLiteral("db/"); });
    EditRunFolders([&](TRunFolders& f) { f.channels = 8; });
    QDir().mkpath(RunFolders()->dbDir);
    DbHandshake::SetLockFilePath(home + QStringLiteral("handshake.lock"));
    const QDate today = QDate::currentDate();
    QRandomGenerator rng(42);
    // Rings as sparse files, big enough for a week of these calls; packing has not come round to any of them.
    constexpr qint64 ringRecords = 1 << 16;
    TRingState rings;
    QDir().mkpath(home + QStringLiteral("rings"));
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        rings.Of(ch).ring = home + QStringLiteral("rings/%1.pkc").arg(ch);
        rings.Of(ch).capacity = ringRecords;
        QFile ring(rings.Of(ch).ring);
        ring.open(QIODevice::WriteOnly);
        ring.resize(ringRecords * 1024);
    }
    ChannelArray<qint64> packed{};
    for (int back = 6; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        TPVXDataSource ds;
        RecordSchema::Define(ds.DefFields());
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(RecordSchema::DayTableName(day));
        ds.Open();
        TPVXTable t;
        t.SetDataSource(&ds);
        t.SetActive(true);
        const double base = double(QDate(1899, 12, 30).daysTo(day));
        for (int i = 0; i < 60; ++i) {
            const int ch = 1 + int(rng.bounded(8));
            if (ch == 6)
                continue; // a channel without calls
            const int seconds = 30 + int(rng.bounded(ch * 120));
            t.Append();
            t.SetFieldValue(QStringLiteral("Chanel"), int32_t(ch));
            t.SetFieldValue(QStringLiteral("StartTime"), base + (8 * 3600 + i * 600) / 86400.0);
            t.SetFieldValue(QStringLiteral("LenTime"), seconds / 86400.0);
            t.SetFieldValue(QStringLiteral("StartPos"), int32_t(packed[size_t(ch)]));
            t.SetFieldValue(QStringLiteral("LenPos"), int32_t(seconds));
            t.SetFieldValue(QStringLiteral("Comment"), i % 7 == 0 ? QStringLiteral("Callback") : QString());
            packed[size_t(ch)] += seconds;
            t.Post();
        }
        t.SetActive(false);
        ds.Close();
    }

    Tfrm_SvStat core;
    core.Rings = [rings] { return rings; };
    core.RevDeep = [] { return 7; };
    TStatWindow window(core);
    window.show();
    QElapsedTimer timer;
    timer.start();
    while ((core.Computing() || core.StateText() != Dict().Translate(QStringLiteral("Statistics is ready")))
           && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!shots.Save(window, QStringLiteral("statistics")))
        return 1;
    window.close();

    // The database window in backup mode (yesterday backed up) and in archive mode (three calls of today).
    Tfrm_SvDbGr dbCore;
    Tfrm_SvFndCom findCore;
    Tfrm_SvBkUp backup;
    Tfrm_SvArc archive;
    Tfrm_SvDBRev revision;
    const TDbGrWorks works = WireMaintenance(&dbCore, &backup, &archive, &revision, &core);
    dbCore.CheckDrive = [](const QString&, bool, QString*) { return true; };
    // As in the program, where the player takes the rows: "Play" is there in both modes.
    const TDbGrWorkFn play(dbCore, TDbGrWork::Play, [](const TDbGrRequest&) {});
    dbCore.SortIndex = 1;
    backup.Settings.BkUpDir = home + QStringLiteral("BkUp/");
    archive.Settings.ArcDir = home + QStringLiteral("Arc/");
    archive.Rings = [rings] { return rings; };
    const QDate yesterday = today.addDays(-1);
    TBackupJob job;
    job.day = yesterday;
    job.dbDir = RunFolders()->dbDir;
    job.backupRoot = backup.Settings.BkUpDir;
    job.rings = rings;
    if (BackupDay(job).status != TBackupOutcome::Status::Done) {
        std::fprintf(stderr, "sorva_statshots: the backup failed\n");
        return 1;
    }
    {
        TPVXDataSource ds;
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(RecordSchema::DayTableName(today));
        ds.SetReadOnly(true);
        ds.Open();
        archive.OpenArchive();
        for (int i : {3, 11, 20})
            archive.Archive().Add(TArchive::ItemOf(ds, ds.RecordMap().At(i).RecNo), rings,
                                  QDateTime::currentDateTime().addMSecs(i));
        archive.Archive().Close();
        ds.Close();
    }
    TDbGrWindow db(&dbCore, findCore);
    db.resize(720, 440);
    const struct {
        TDbMode mode;
        const char* name;
    } modes[] = {{TDbMode::Backup, "db_backup"}, {TDbMode::Archive, "db_archive"}};
    for (const auto& m : modes) {
        dbCore.SetDbMode(m.mode);
        dbCore.OpenDayView(yesterday);
        db.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!shots.Save(db, QLatin1String(m.name)))
            return 1;
    }
    db.close();
    dbCore.tbl_Gr.Close();

    // The revision's wait window at the second day it checks.
    TRevisionWait wait(revision);
    Q_EMIT revision.WaitShown(Tfrm_SvDBRev::WaitTitle());
    Q_EMIT revision.WaitText(Dict().Translate(QStringLiteral("Checking ")) + DateText(today.addDays(-2)));
    Q_EMIT revision.WaitProgress(1, 30);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!shots.Save(*wait.Window(), QStringLiteral("revision_wait")))
        return 1;
    Q_EMIT revision.WaitHidden();
    return 0;
}
