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
    WaitForEnd();
    archive_.Close();
}

void Tfrm_SvArc::CfgDflt()
{
    Settings.Defaults();
}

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

bool Tfrm_SvArc::SendToArchive(const QList<TArchive::TItem>& items)
{
    return SendToArchive(items, Rings ? Rings() : TRingState::FromSettings());
}

bool Tfrm_SvArc::SendToArchive(const QList<TArchive::TItem>& items, const TRingState& rings)
{
    if ((ClientMode && ClientMode()) || items.isEmpty())
        return false;
    return TM().Start(TWorkerKind::Archive, [this, items, rings] { run(items, rings); });
}

void Tfrm_SvArc::run(const QList<TArchive::TItem>& items, const TRingState& rings)
{
    lastArchived_ = 0;
    lastError_.clear();
    int archived = 0;
    QString error;
    for (const TArchive::TItem& item : items) {
        Q_EMIT ActionEnabled(false);
        const TArchive::TOutcome outcome =
            archive_.Add(item, rings, QDateTime::fromMSecsSinceEpoch(clock_->WallMs()));
        Q_EMIT ActionEnabled(true);
        if (!outcome.ok) {
            error = outcome.message;
            WriteLine(Dict().Translate(QStringLiteral("Send to Archive")) + QStringLiteral(" - ") + error);
            ShowError(ProductName() + QStringLiteral(". ") + Dict().Translate(QStringLiteral("Send to Archive")),
                      error);
            break;
        }
        ++archived;
    }
    archive_.Cursor().Close();
    if (archived > 0)
        CallIndex.TableChanged(TCallSourceKind::Archive, archive_.Folder(), RecordSchema::ArchiveTableName());
    lastArchived_ = archived;
    lastError_ = error;
    Q_EMIT ArchiveDone(archived, error);
}
