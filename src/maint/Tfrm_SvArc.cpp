/*
 * Runs archiving as a background job and keeps the archive table ready for showing. OpenArchive
 * carries Settings over to archive_; SendToArchive checks a request, claims busy_ and starts run
 * on the worker thread, which adds the rows one by one and reports through signals. While the
 * worker runs archive_ is its own, so OpenArchive refuses and the destructor waits.
 */
#include "maint/Tfrm_SvArc.h"

#include "config/TRegDisp.h"
#include "db/RecordSchema.h"
#include "i18n/TDict.h"
#include "platform/Product.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/ErrorNotifier.h"
#include "kernel/TTM.h"

#include <QDateTime>

Tfrm_SvArc::Tfrm_SvArc(QObject* parent, TClock* clock)
    : TWindowCore(QStringLiteral("frm_SvArc"), TWindowBounds{},
                  TWindowEvents{.CompleteLoad = true, .Dflt = true, .Load = true, .Save = true}, parent)
    , clock_(clock ? clock : &TClock::Instance())
{
    Settings.Defaults();
    archive_.SetFolder(Settings.ArcDir);
}

Tfrm_SvArc::~Tfrm_SvArc()
{
    // The worker's lambda holds this object and uses archive_, so the run must have ended before
    // anything is closed or destroyed.
    WaitForEnd();
    archive_.Close();
}

void Tfrm_SvArc::CfgDflt()
{
    Settings.Defaults();
}

// Fills Settings only; archive_ keeps its folder until OpenArchive runs.
void Tfrm_SvArc::CfgLoad(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Load(*sender->Ini());
}

void Tfrm_SvArc::CfgSave(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Save(*sender->Ini());
}

void Tfrm_SvArc::CompleteLoad()
{
    OpenArchive();
}

bool Tfrm_SvArc::OpenArchive()
{
    if (Running())
        return false;
    archive_.SetFolder(Settings.ArcDir);
    archive_.SetReadOnly(ClientMode && ClientMode());
    QString error;
    const bool ok = archive_.Open(&error);
    if (!ok && !error.isEmpty())
        WriteLine(Dict().Translate(QStringLiteral("Send to Archive")) + QStringLiteral(" - ") + error);
    return ok;
}

bool Tfrm_SvArc::SetArcDir(const QString& folder)
{
    // The new folder is stored even while a run is going; the result is then false, and archive_
    // moves to it only at the next OpenArchive that finds no run.
    Settings.ArcDir = folder;
    return OpenArchive();
}

bool Tfrm_SvArc::Running() const
{
    return TM().Running(TWorkerKind::Archive);
}

void Tfrm_SvArc::WaitForEnd()
{
    while (Running())
        TM().WaitFor(TWorkerKind::Archive, 100);
}

bool Tfrm_SvArc::SendToArchive(const QList<TArchive::TItem>& items, QString* why)
{
    return SendToArchive(items, Rings ? Rings() : TRingState::FromSettings(), why);
}

bool Tfrm_SvArc::SendToArchive(const QList<TArchive::TItem>& items, const TRingState& rings, QString* why)
{
    const auto refuse = [why](const char* reason) {
        if (why)
            *why = Dict().Translate(QLatin1String(reason));
        return false;
    };
    if (ClientMode && ClientMode())
        return refuse("Not in client mode");
    if (items.isEmpty())
        return refuse("No record to archive");
    // One run at a time: a second request is refused with its reason, never queued behind the first unseen.
    if (busy_.exchange(true))
        return refuse("The archive is still busy with the records sent before.");
    // Emitted before Start: a short run could otherwise emit its ActionEnabled(true) first and
    // leave the action disabled.
    Q_EMIT ActionEnabled(false);
    // items and rings are copied into the lambda, so the caller's objects may go before the run
    // ends. run clears busy_ before its thread has ended, so Start can still refuse here; the
    // claim and the signal are then undone.
    if (!TM().Start(TWorkerKind::Archive, [this, items, rings] { run(items, rings); })) {
        busy_ = false;
        Q_EMIT ActionEnabled(true);
        return refuse("The archive is still busy with the records sent before.");
    }
    return true;
}

void Tfrm_SvArc::run(const QList<TArchive::TItem>& items, const TRingState& rings)
{
    lastArchived_ = 0;
    lastError_.clear();
    int archived = 0;
    QString error;
    QString alreadyThere;
    for (const TArchive::TItem& item : items) {
        const TArchive::TOutcome outcome = archive_.Add(item, rings, QDateTime::fromMSecsSinceEpoch(clock_->WallMs()));
        if (outcome.alreadyArchived) {
            // Not an error that stops the others: said in the journal and at the end.
            WriteLine(Dict().Translate(QStringLiteral("Send to Archive")) + QStringLiteral(" - ") + outcome.message);
            alreadyThere = outcome.message;
            continue;
        }
        if (!outcome.ok) {
            error = outcome.message;
            WriteLine(Dict().Translate(QStringLiteral("Send to Archive")) + QStringLiteral(" - ") + error);
            ShowError(ProductName() + QStringLiteral(". ") + Dict().Translate(QStringLiteral("Send to Archive")),
                      error);
            // A failure ends the batch, and rows added before it stay: with five items, two
            // archived and the third failing, archived is 2 and the last two are not tried.
            break;
        }
        ++archived;
    }
    archive_.Cursor().Close();
    if (error.isEmpty())
        error = alreadyThere;
    if (archived > 0)
        CallIndex.TableChanged(TCallSourceKind::Archive, archive_.Folder(), RecordSchema::ArchiveTableName());
    // The results are stored before busy_ is cleared, so whoever finds it cleared also finds the
    // results of this run.
    lastArchived_ = archived;
    lastError_ = error;
    busy_ = false;
    Q_EMIT ActionEnabled(true);
    Q_EMIT ArchiveDone(archived, error);
}
