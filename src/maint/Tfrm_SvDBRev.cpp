#include "maint/Tfrm_SvDBRev.h"

#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "db/RecordSchema.h"
#include "i18n/TDict.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/TTM.h"

#include "shell/Tfrm_SvMain.h"
#include <QDateTime>

Tfrm_SvDBRev::Tfrm_SvDBRev(QObject* parent, TClock* clock)
    : TWindowCore(QStringLiteral("frm_SvDBRev"), TWindowBounds{},
                  TWindowEvents{.CompleteLoad = true, .Load = true, .Save = true}, parent)
    , clock_(clock ? clock : &TClock::Instance())
    , alarm_(this, clock_)
{
    Settings.Defaults();
    alarm_.SetCheckT(800);
    alarm_.OnAlarm = [this](TAlClock*) { AlarmFired(); };
    ApplySettings();
}

Tfrm_SvDBRev::~Tfrm_SvDBRev()
{
    // With the alarm off no new run can begin; a running one is asked to stop and waited for,
    // because its callbacks use this object.
    alarm_.SetEnabled(false);
    if (Running())
        TM().StopAndWait(TWorkerKind::Revision);
}

void Tfrm_SvDBRev::ApplySettings()
{
    alarm_.SetAlarmTime(Settings.tm_revDB);
}

void Tfrm_SvDBRev::CfgLoad(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Load(*sender->Ini());
    ApplySettings();
}

void Tfrm_SvDBRev::CfgSave(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Save(*sender->Ini());
}

void Tfrm_SvDBRev::CompleteLoad()
{
    alarm_.SetEnabled(true);
}

QString Tfrm_SvDBRev::WaitTitle()
{
    return Tfrm_SvMain::AppTitle() + Dict().Translate(QStringLiteral(" - DB revision"));
}

bool Tfrm_SvDBRev::Running() const
{
    return TM().Running(TWorkerKind::Revision);
}

void Tfrm_SvDBRev::WaitForEnd()
{
    while (Running())
        TM().WaitFor(TWorkerKind::Revision, 100);
}

TRevisionOutcome Tfrm_SvDBRev::LastOutcome() const
{
    std::lock_guard<std::mutex> lock(outcomeMutex_);
    return lastOutcome_;
}

void Tfrm_SvDBRev::AlarmFired()
{
    // The guard compares the day of the run, not the day revised: a firing on 2 May stores 2 May,
    // while the job starts at 1 May.
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date();
    // The alarm may fire twice within its second.
    if (today == lastRunDay_)
        return;
    // A refused start leaves lastRunDay_ as it was, so a later firing on the same day can try
    // again.
    if (StartRevision())
        lastRunDay_ = today;
}

bool Tfrm_SvDBRev::StartRevision(bool dryRun)
{
    if (ClientMode && ClientMode())
        return false;
    // The thread works on copies: the settings dialog may change the keeping term and the folder meanwhile.
    const int revDeep = Settings.RevDeep;
    const QString dbDir = WorkerSettings().dbDir;
    return TM().Start(TWorkerKind::Revision, [this, dryRun, revDeep, dbDir] { run(dryRun, revDeep, dbDir); });
}

QString Tfrm_SvDBRev::DoneText(const TRevisionOutcome& outcome, const QTime& at)
{
    QString text = Dict()
                       .Translate(QStringLiteral("DB revision finished at %1: %2 day table(s) deleted"))
                       .arg(at.toString(QStringLiteral("HH:mm:ss")))
                       .arg(outcome.deleted.size());
    if (!outcome.unreadable.isEmpty())
        text += QStringLiteral(", ")
            + Dict().Translate(QStringLiteral("%1 kept unreadable")).arg(outcome.unreadable.size());
    if (outcome.stopped)
        text += QStringLiteral(", ") + Dict().Translate(QStringLiteral("stopped before the end"));
    return text;
}

void Tfrm_SvDBRev::run(bool dryRun, int revDeep, const QString& dbDir)
{
    WriteLine(Dict().Translate(QStringLiteral("DB revision - Start")));
    Q_EMIT WaitShown(WaitTitle());
    TRevisionJob job;
    job.dbDir = dbDir;
    job.newestDay = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date().addDays(-1);
    job.revDeep = revDeep;
    job.rings = Rings ? Rings() : TRingState::FromSettings();
    job.dryRun = dryRun;
    job.stopRequested = [] { return TM().StopRequested(TWorkerKind::Revision); };
    job.progress = [this](const QString& text) { Q_EMIT WaitText(text); };
    job.daysDone = [this](int done, int total) { Q_EMIT WaitProgress(done, total); };
    const TRevisionOutcome outcome = ReviseDatabase(job);
    if (!dryRun)
        for (const QString& table : outcome.deleted)
            CallIndex.TableChanged(TCallSourceKind::Main, dbDir, table);
    for (const QString& problem : outcome.unreadable)
        WriteLine(Dict().Translate(QStringLiteral("DB revision: kept a table that cannot be read"))
                  + QStringLiteral(" - ") + problem);
    {
        std::lock_guard<std::mutex> lock(outcomeMutex_);
        lastOutcome_ = outcome;
    }
    Q_EMIT RevisionDone();
    Q_EMIT WaitHidden();
    WriteLine(Dict().Translate(QStringLiteral("DB revision - Stop")));
    Q_EMIT RunEnded(DoneText(outcome, QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).time()));
}

int Tfrm_SvDBRev::DeleteChannelRecords(int channel, QStringList* problemsOut)
{
    QStringList problems;
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date();
    const int deleted =
        ::DeleteChannelRecords(RunFolders()->dbDir, today, Settings.RevDeep, channel, OpenSource, &problems);
    if (deleted > 0)
        for (int i = 0; i < Settings.RevDeep; ++i)
            CallIndex.TableChanged(TCallSourceKind::Main, RunFolders()->dbDir,
                                   RecordSchema::DayTableName(today.addDays(-i)));
    for (const QString& problem : problems)
        WriteLine(QStringLiteral("DeleteChannelRecords - ") + problem);
    if (problemsOut)
        *problemsOut << problems;
    Q_EMIT RevisionDone();
    return deleted;
}
