#include "maint/Tfrm_SvStat.h"

#include "drives/DriveCheck.h"
#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "platform/clock/TClock.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/TTM.h"

#include <QDateTime>

Tfrm_SvStat::Tfrm_SvStat(QObject* parent, TClock* clock)
    : TWindowCore(
        QStringLiteral("frm_SvStat"),
        TWindowBounds{
            .SaveSize = true, .SavePos = true, .Left = 100, .Top = 130, .Width = 580, .Height = 388, .Visible = false},
        TWindowEvents{.CompleteIni = true, .Dflt = true, .Load = true, .Save = true}, parent)
    , clock_(clock ? clock : &TClock::Instance())
{
    ResetRange();
}

Tfrm_SvStat::~Tfrm_SvStat()
{
    Stop();
}

void Tfrm_SvStat::CfgDflt()
{
}
void Tfrm_SvStat::CfgLoad(TRegDisp*)
{
}
void Tfrm_SvStat::CfgSave(TRegDisp*)
{
}
void Tfrm_SvStat::CompleteIni()
{
}

void Tfrm_SvStat::ResetRange()
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date();
    // Both ends are dates of the range: on 15 March it goes from 8 to 15 March, eight dates.
    StartDate = today.addDays(-7);
    StopDate = today;
}

QString Tfrm_SvStat::Caption()
{
    return Tfrm_SvMain::AppTitle() + Dict().Translate(QStringLiteral(" - Statistics"));
}

bool Tfrm_SvStat::Computing() const
{
    return TM().Running(TWorkerKind::Statistics);
}

QString Tfrm_SvStat::StateText() const
{
    std::lock_guard<std::mutex> lock(resultMutex_);
    // Before the first computation ready_ is false as well, so the text is then "Please wait".
    return Dict().Translate(ready_ ? QStringLiteral("Statistics is ready") : QStringLiteral("Please wait"));
}

TStatOutcome Tfrm_SvStat::Result() const
{
    std::lock_guard<std::mutex> lock(resultMutex_);
    return result_;
}

int Tfrm_SvStat::Channels() const
{
    std::lock_guard<std::mutex> lock(resultMutex_);
    return channels_;
}

void Tfrm_SvStat::Stop()
{
    if (Computing())
        TM().StopAndWait(TWorkerKind::Statistics);
}

void Tfrm_SvStat::Restart()
{
    Stop();
    const QString folder = ViewFolder ? ViewFolder() : RunFolders()->dbDir;
    if (!DriveCheck::Examine(folder, ClientMode && ClientMode(), nullptr))
        return;
    TStatJob job;
    job.folder = folder;
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date();
    StatisticsRange(TimeFilter, StartDate, StopDate, RevDeep ? RevDeep() : 30, today, &job.first, &job.last);
    job.channels = std::clamp(RunFolders()->channels, 1, MaxChannels);
    job.onlyPlayable = MainMode ? MainMode() : true;
    job.rings = Rings ? Rings() : TRingState::FromSettings();
    job.stopRequested = [] { return TM().StopRequested(TWorkerKind::Statistics); };
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        result_ = TStatOutcome();
        channels_ = job.channels;
        ready_ = false;
    }
    Q_EMIT Started();
    TM().Start(TWorkerKind::Statistics, [this, job] {
        const TStatOutcome outcome = ComputeStatistics(job);
        if (outcome.stopped)
            return;
        {
            std::lock_guard<std::mutex> lock(resultMutex_);
            result_ = outcome;
            ready_ = true;
        }
        Q_EMIT Ready();
    });
}
