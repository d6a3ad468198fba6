#include "maint/Tfrm_SvBkUp.h"

#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "i18n/TDict.h"
#include "platform/Product.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/ErrorNotifier.h"
#include "kernel/TTM.h"

#include <QDateTime>
#include <QFileInfo>

Tfrm_SvBkUp::Tfrm_SvBkUp(QObject* parent, TClock* clock)
    : TWindowCore(QStringLiteral("frm_SvBkUp"), TWindowBounds{},
                  TWindowEvents{.CompleteLoad = true, .Dflt = true, .Load = true, .Save = true}, parent)
    , clock_(clock ? clock : &TClock::Instance())
    , alarm_(this, clock_)
{
    // The defaults give the alarm a time before any configuration is loaded; switching it on is
    // left to CompleteLoad.
    Settings.Defaults();
    alarm_.SetCheckT(800);
    alarm_.OnAlarm = [this](TAlClock*) { AlarmFired(); };
    ApplySettings();
}

Tfrm_SvBkUp::~Tfrm_SvBkUp()
{
    // The alarm goes off first, because events are dispatched during the wait and a firing could
    // start another run.
    alarm_.SetEnabled(false);
    WaitForEnd();
    // An exception leaving a destructor would end the program, so a failed close is dropped.
    try {
        viewDs_.Close();
    } catch (const EDbError&) {
    }
}

TPVXDataSource* Tfrm_SvBkUp::DaySource(const QDate& day)
{
    const QString folder = RecordSchema::BackupDayFolder(Settings.BkUpDir, day);
    const QString table = RecordSchema::DayTableName(day);
    // Checked before viewDs_ is touched: a day without a table leaves the source at the day it
    // showed before.
    if (!QFileInfo::exists(folder + table))
        return nullptr;
    try {
        // One source serves all calls, so a new day closes and repoints what an earlier call
        // returned.
        viewDs_.Close();
        if (viewDs_.DefFields().Count() == 0)
            RecordSchema::Define(viewDs_.DefFields());
        viewDs_.SetDatabaseName(folder);
        viewDs_.SetTableName(table);
    } catch (const EDbError&) {
        return nullptr;
    }
    return &viewDs_;
}

void Tfrm_SvBkUp::ApplySettings()
{
    alarm_.SetAlarmTime(Settings.tm_AutoBkUp);
}

void Tfrm_SvBkUp::CfgDflt()
{
    Settings.Defaults();
    ApplySettings();
}

void Tfrm_SvBkUp::CfgLoad(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Load(*sender->Ini());
    ApplySettings();
}

void Tfrm_SvBkUp::CfgSave(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Save(*sender->Ini());
}

void Tfrm_SvBkUp::CompleteLoad()
{
    alarm_.SetEnabled(true);
    // A run that a killed process cut left its staging folder: that day is backed up again from nothing.
    const QList<QDate> cut = InterruptedBackups(Settings.BkUpDir);
    // All cut days go into one run, as a second start is refused while the worker is busy.
    if (!cut.isEmpty())
        StartBackup(QStringLiteral("Auto BackUp"), cut);
}

QString Tfrm_SvBkUp::RunTitle(const QString& title, const QDate& day)
{
    return Dict().Translate(title) + Dict().Translate(QStringLiteral(" of ")) + DateText(day);
}

QString Tfrm_SvBkUp::DoneText(const QString& runTitle, const TBackupOutcome& outcome, const QTime& at)
{
    const QString when = at.toString(QStringLiteral("HH:mm:ss"));
    switch (outcome.status) {
    case TBackupOutcome::Status::Done:
        return Dict()
            .Translate(QStringLiteral("%1 - finished at %2: %3 call(s), %4 sound file(s) in %5"))
            .arg(runTitle, when)
            .arg(outcome.rowsKept)
            .arg(outcome.channels)
            .arg(outcome.folder);
    case TBackupOutcome::Status::NoTable:
        return Dict().Translate(QStringLiteral("%1 - finished at %2: no table of the day")).arg(runTitle, when);
    case TBackupOutcome::Status::Failed: break;
    }
    return Dict().Translate(QStringLiteral("%1 - failed at %2: %3")).arg(runTitle, when, outcome.message);
}

bool Tfrm_SvBkUp::Running() const
{
    return TM().Running(TWorkerKind::Backup);
}

void Tfrm_SvBkUp::WaitForEnd()
{
    while (TM().Running(TWorkerKind::Backup))
        TM().WaitFor(TWorkerKind::Backup, 100);
}

TBackupOutcome Tfrm_SvBkUp::LastOutcome() const
{
    std::lock_guard<std::mutex> lock(outcomeMutex_);
    return lastOutcome_;
}

void Tfrm_SvBkUp::AlarmFired()
{
    if (!Settings.AutoBkUp_On)
        return;
    const QDate yesterday = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date().addDays(-1);
    // The alarm may fire twice within its second.
    if (yesterday == lastAutoDay_)
        return;
    // The day is marked only when the run has started, so a refused start leaves it open for the
    // next firing.
    if (StartBackup(QStringLiteral("Auto BackUp"), yesterday))
        lastAutoDay_ = yesterday;
}

bool Tfrm_SvBkUp::StartBackup(const QString& title, const QList<QDate>& days)
{
    if ((ClientMode && ClientMode()) || days.isEmpty())
        return false;
    // The thread works on copies: the settings dialog may change the folders meanwhile.
    const QString backupRoot = Settings.BkUpDir;
    const QString dbDir = WorkerSettings().dbDir;
    return TM().Start(TWorkerKind::Backup,
                      [this, title, days, backupRoot, dbDir] { run(title, days, backupRoot, dbDir); });
}

void Tfrm_SvBkUp::run(const QString& title, const QList<QDate>& days, const QString& backupRoot, const QString& dbDir)
{
    for (const QDate& day : days) {
        const QString runTitle = RunTitle(title, day);
        const QString start = runTitle + Dict().Translate(QStringLiteral(" - Start"));
        Q_EMIT StatusText(start);
        WriteLine(start);

        TBackupJob job;
        job.day = day;
        job.dbDir = dbDir;
        job.backupRoot = backupRoot;
        const auto rings = Rings ? Rings : [] { return TRingState::FromSettings(); };
        job.rings = rings();
        job.ringsAfterCopy = rings;
        const TBackupOutcome outcome = BackupDay(job);
        {
            std::lock_guard<std::mutex> lock(outcomeMutex_);
            lastOutcome_ = outcome;
        }
        const bool ok = outcome.status != TBackupOutcome::Status::Failed;
        if (!ok) {
            WriteLine(runTitle + QStringLiteral(" - ") + outcome.message);
            ShowError(ProductName() + QStringLiteral(". ") + Dict().Translate(QStringLiteral("BackUp")),
                      outcome.message);
        } else if (outcome.status == TBackupOutcome::Status::NoTable) {
            WriteLine(runTitle + QStringLiteral(" - ") + Dict().Translate(QStringLiteral("no table of the day")));
        } else {
            CallIndex.TableChanged(TCallSourceKind::Backup, outcome.folder, RecordSchema::DayTableName(day));
        }
        Q_EMIT DayDone(day, ok, outcome.message);

        WriteLine(runTitle + Dict().Translate(QStringLiteral(" - Stop")));
        Q_EMIT StatusText(DoneText(runTitle, outcome, QTime::currentTime()));
    }
}
