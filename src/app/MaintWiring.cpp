#include "app/MaintWiring.h"

#include "browser/Tfrm_SvDbGr.h"
#include "maint/Tfrm_SvArc.h"
#include "i18n/TDict.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"

#include "config/Cfg.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "i18n/TDict.h"
#include "kernel/ErrorNotifier.h"
#include "platform/Product.h"

TDbGrWorks WireMaintenance(Tfrm_SvDbGr* dbGr, Tfrm_SvBkUp* bkUp, Tfrm_SvArc* arc, Tfrm_SvDBRev* rev, Tfrm_SvStat* stat)
{
    TDbGrWorks works;
    const auto clientMode = [dbGr] { return dbGr->ClientMode.IsClient(); };
    bkUp->ClientMode = clientMode;
    arc->ClientMode = clientMode;
    rev->ClientMode = clientMode;
    stat->ClientMode = clientMode;

    // Texts and refreshes reach the database window on its own thread.
    QObject::connect(bkUp, &Tfrm_SvBkUp::StatusText, dbGr, [dbGr](const QString& text) { dbGr->ShowStatus(text); });
    QObject::connect(rev, &Tfrm_SvDBRev::RevisionDone, dbGr, [dbGr] { dbGr->RefreshView(false); });
    // The end of a revision run: what it did, on the status line.
    QObject::connect(rev, &Tfrm_SvDBRev::RunEnded, dbGr, [dbGr](const QString& text) { dbGr->ShowStatus(text); });
    // Sending to the archive ends in the status line: how many went, and why the others did not.
    QObject::connect(arc, &Tfrm_SvArc::ArchiveDone, dbGr, [dbGr](int archived, const QString& error) {
        QString text =
            Dict().Translate(QStringLiteral("Sent to archive:")) + QLatin1Char(' ') + QString::number(archived);
        if (!error.isEmpty())
            text += QStringLiteral(". ") + error;
        dbGr->ShowStatus(text);
    });

    // A channel's rows deleted while the database window shows that day go through its data source.
    rev->OpenSource = [dbGr](const QString& table) -> TPVXDataSource* {
        for (TPVXDataSource* ds : {&dbGr->ds_Main, &dbGr->ds_View})
            if (ds->Active() && !ds->ReadOnly() && ds->TableName() == table
                && ds->DatabaseName() == RunFolders()->dbDir)
                return ds;
        return nullptr;
    };

    works.push_back(std::make_unique<TDbGrWorkFn>(*dbGr, TDbGrWork::Backup, [bkUp](const TDbGrRequest& r) {
        bkUp->StartBackup(QStringLiteral("Manual BackUp"), r.day);
    }));
    // "Send to archive" is disabled from the request to the run's end; a request that starts nothing says why.
    dbGr->ArchiveBusy = [arc] { return arc->Busy(); };
    QObject::connect(arc, &Tfrm_SvArc::ActionEnabled, dbGr, [dbGr](bool) { Q_EMIT dbGr->ActionsChanged(); });
    works.push_back(std::make_unique<TDbGrWorkFn>(*dbGr, TDbGrWork::ToArchive, [dbGr, arc](const TDbGrRequest& r) {
        const QString step = ProductName() + QStringLiteral(". ") + Dict().Translate(QStringLiteral("Send to Archive"));
        TPVXDataSource* ds = r.table ? r.table->DataSource() : nullptr;
        if (!ds)
            return;
        QList<TArchive::TItem> items;
        try {
            for (uint32_t recNo : r.recNos)
                items << TArchive::ItemOf(*ds, recNo);
        } catch (const EDbError& e) {
            ShowError(step, e.Message());
            return;
        }
        QString why;
        // In backup mode the rows' sound is in the backup day's own sound files.
        const bool started = dbGr->DbMode == TDbMode::Backup
            ? arc->SendToArchive(items, TRingState::FromBackupDay(ds->DatabaseName()), &why)
            : arc->SendToArchive(items, &why);
        if (!started)
            ShowError(step, why);
    }));
    dbGr->SetModeSource(TDbMode::Backup,
                        {.Folder = [bkUp] { return bkUp->Settings.BkUpDir; },
                         .DataSource = [bkUp](const QDate& day) { return bkUp->DaySource(day); }});
    dbGr->SetModeSource(TDbMode::Archive,
                        {.Folder = [arc] { return arc->Settings.ArcDir; },
                         .DataSource = [arc](const QDate&) -> TPVXDataSource* {
                             if (arc->Running())
                                 return nullptr;
                             arc->Archive().Close();
                             arc->Archive().SetFolder(arc->Settings.ArcDir);
                             TPVXDataSource& ds = arc->Archive().DataSource();
                             ds.SetDatabaseName(arc->Settings.ArcDir);
                             ds.SetTableName(RecordSchema::ArchiveTableName());
                             return &ds;
                         }});

    // The statistics of what the window shows: the folder of its list, every row counting in a backup or the
    // archive.
    stat->ViewFolder = [dbGr] {
        const TPVXDataSource* ds = dbGr->tbl_Gr.DataSource();
        return ds && !ds->DatabaseName().isEmpty() ? ds->DatabaseName() : RunFolders()->dbDir;
    };
    stat->MainMode = [dbGr] { return dbGr->DbMode == TDbMode::Main; };
    stat->RevDeep = [rev] { return rev->Settings.RevDeep; };
    works.push_back(std::make_unique<TDbGrWorkFn>(*dbGr, TDbGrWork::Statistics,
                                                  [stat](const TDbGrRequest&) { Q_EMIT stat->ShowRequested(); }));
    return works;
}
