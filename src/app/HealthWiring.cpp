#include "app/HealthWiring.h"

#include "app/TRecorderCore.h"
#include "capture/THandOver.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "db/RecordSchema.h"
#include "health/StorageForecast.h"
#include "health/TTrafficLog.h"
#include "health/Tfrm_SvHealth.h"
#include "kernel/TCFile.h"
#include "maint/TRingState.h"
#include "maint/Tfrm_SvBkUp.h"
#include "pack/Tfrm_SvPack.h"
#include "shell/Tfrm_SvMain.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <memory>

namespace {

// How far back a backup is looked for.
constexpr int BackupLookBackDays = 62;

TStorageFacts gatherFacts(TRecorderCore& core, TTrafficLog& traffic)
{
    TStorageFacts f;
    f.today = QDate::currentDate();
    const TRingState rings = TRingState::FromSettings();
    double dailyTotal = 0;
    for (int ch = 1; ch <= std::min<int>(RunFolders()->channels, MaxChannels); ++ch) {
        const TRingState::Channel& r = rings.Of(ch);
        if (r.capacity <= 0)
            continue;
        traffic.Note(f.today, ch, r.packPos * TRingState::RecordBytes);
        TStorageFacts::Ring& ring = f.rings[size_t(ch)];
        ring.used = true;
        ring.capacityBytes = r.capacity * TRingState::RecordBytes;
        ring.positionBytes = r.packPos * TRingState::RecordBytes;
        ring.dailyBytes = traffic.DailyBytes(ch, f.today);
        ring.dayStarts = traffic.DayStarts(ch);
        dailyTotal += MeanDailyBytes(ring.dailyBytes);
    }
    auto folder = [&](const QString& name, const QString& path) {
        TStorageFacts::Folder d;
        d.name = name;
        d.path = path;
        d.exists = !path.isEmpty() && QDir(path).exists();
        d.freeBytes = d.exists ? qint64(TCFile::FreeSpaceMB(path) * 1024 * 1024) : 0;
        // Each day adds about what the rings took in: its rows and, in a backup, its sound.
        d.dailyGrowthBytes = dailyTotal;
        return d;
    };
    f.folders.push_back(folder(QStringLiteral("database"), RunFolders()->dbDir));
    const QString backup = core.BkUp->Settings.BkUpDir;
    f.backupConfigured = core.BkUp->Settings.AutoBkUp_On && !backup.isEmpty();
    f.backupFolder = backup;
    f.backupEveryDays = 1; // the automatic backup runs daily for yesterday
    if (f.backupConfigured) {
        f.folders.push_back(folder(QStringLiteral("backup"), backup));
        f.backupFolderExists = f.folders.back().exists;
        // A backup of today (made by hand) counts as well.
        for (int k = 0; k <= BackupLookBackDays && f.backupFolderExists; ++k) {
            const QDate day = f.today.addDays(-k);
            if (QDir(RecordSchema::BackupDayFolder(backup, day)).exists()) {
                f.lastBackupDay = day;
                break;
            }
        }
    }
    return f;
}

} // namespace

void WireHealth(TRecorderCore& core)
{
    Tfrm_SvHealth* health = core.Health;
    Tfrm_SvMain* main = core.Main;
    Tfrm_SvVX* vx = core.VX;
    Tfrm_SvPack* pack = core.Pack;
    health->MainInactivityMin = [main] { return main->Settings.NoAct_Min; };
    THealthMonitor& m = health->Monitor();
    m.Watched = [vx](int ch) { return ch <= RunFolders()->channels && vx->Mode(ch) == TRecMode::Automatic; };
    m.Attach(vx->VAS());
    // The switch's state events reach the main window and the supervision.
    vx->OnChannelState = [main, health](int ch, bool on) {
        main->ChangeState(ch, on);
        health->Monitor().ChannelState(ch, on);
    };
    // The channel panels show their line's alerts.
    QObject::connect(health, &Tfrm_SvHealth::AlertEvent, main, [main, health] {
        for (int ch = 1; ch <= MaxChannels; ++ch) {
            const QString problem = health->Monitor().ChannelProblems(ch).join(QLatin1Char('\n'));
            TChannelView& v = main->Channels[size_t(ch)];
            if (v.Problem != problem) {
                v.Problem = problem;
                Q_EMIT main->ChannelChanged(ch);
            }
        }
    });
    m.Gauges = [pack] {
        return std::vector<THealthGauge>{{QStringLiteral("pack_queue_records"),
                                          QStringLiteral("Records waiting to be packed."),
                                          double(pack->HandOver().WaitingTotal()), 0}};
    };
    m.Histograms = [pack] {
        return std::vector<THealthHistogram>{
            {QStringLiteral("pack_latency"),
             QStringLiteral("Seconds from a recording's end to its row in the day table."),
             pack->PackLatency().Read()}};
    };
    // The forecast: soon after the start, then every few minutes (a client browses another recorder's rings).
    auto traffic = std::make_shared<TTrafficLog>();
    TRecorderCore* c = &core;
    auto recompute = [c, health, traffic] {
        if (c->VX->ClientMode && c->VX->ClientMode())
            return;
        health->Monitor().SetForecast(ComputeForecast(gatherFacts(*c, *traffic)));
    };
    auto* timer = new QTimer(health);
    QObject::connect(timer, &QTimer::timeout, health, [health, timer, recompute] {
        recompute();
        // An edited interval takes effect from now.
        if (timer->interval() != health->Settings.ForecastSec * 1000)
            timer->start(health->Settings.ForecastSec * 1000);
    });
    QObject::connect(health, &Tfrm_SvHealth::Started, health, [vx, health, timer, recompute] {
        // The channels have been started by now: a card that did not open for them is lost from the start.
        for (int ch = 1; ch <= std::min<int>(RunFolders()->channels, MaxChannels); ++ch) {
            if (vx->Mode(ch) != TRecMode::Off && !(vx->ClientMode && vx->ClientMode())
                && !vx->VAS()->CardOf(ch)->Active())
                health->Monitor().StartFailed((ch - 1) / 2, vx->VAS()->LastStartError(ch));
        }
        recompute();
        timer->start(health->Settings.ForecastSec * 1000);
    });
}
