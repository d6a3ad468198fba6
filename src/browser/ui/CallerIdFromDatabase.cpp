/*
 * Hooks the caller-ID lookup into the database window. The hook takes a job and starts a short
 * timer, whose handler calls RunLookup. That collects the record numbers, shows the "Cancel"
 * window, builds the record callbacks and runs the whole lookup within the one call. A click on
 * "Cancel" can therefore arrive only while the lookup dispatches events, and it reaches
 * CancelLookup through the button's signal.
 */
#include "browser/ui/CallerIdFromDatabase.h"

#include "browser/NuvTableIo.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvNuv.h"
#include "db/TPVXDataSource.h"
#include "i18n/TDict.h"
#include "pack/ui/TExportView.h"
#include "shell/Tfrm_SvMain.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

void RunLookup(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* parent, const std::function<qint64(int)>& ringWritePos,
               const std::function<QString()>& archiveFolder)
{
    TPVXDataSource* ds = database.tbl_Gr.DataSource();
    const std::vector<uint32_t> recNos = database.SelectedRecNos();
    // The lookup dispatches events as it runs, so a second request can arrive in the middle of it;
    // Running() turns that one away.
    if (!ds || recNos.empty() || nuv.Running())
        return;
    const TExportPlaces places = ExportPlacesOf(database, *ds, ringWritePos, archiveFolder);

    const std::unique_ptr<QMessageBox> box = NewLookupMessageWindow(parent);
    QObject::connect(box.get(), &QMessageBox::buttonClicked, &nuv, [&nuv] { nuv.CancelLookup(); });
    // show() returns at once, where exec() would hold the lookup back until the box was closed.
    box->show();

    TNuvLookupIo io = NuvTableIo(*ds, places, [&database] {
        if (database.Inform)
            database.Inform(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ")
                                + Dict().Translate(QStringLiteral("ERROR!!!")),
                            Dict().Translate(QStringLiteral("Unpacking error.")) + u'\n'
                                + Dict().Translate(QStringLiteral("Record playing is impossible!")),
                            5000);
    });

    // Each record is made the current row while it is looked up.
    io.Unpack = [&database, unpack = io.Unpack](uint32_t recNo, const QString& wav) {
        // The capture copied the table's own Unpack before this wrapper replaced it. A record with
        // no row in the grid is still unpacked, and the current row then stays.
        if (const int row = database.Grid.RowOfRecNo(recNo); row >= 0)
            database.Grid.SetCurrentRow(row);
        return unpack(recNo, wav);
    };
    const TNuvLookupEnd end = nuv.LookupRecords(recNos, io);
    database.Grid.MarkCurrentOnly();
    // Closed before the next message, since this box stays on top of other windows.
    box->close();
    database.RefreshView(false);
    if (end == TNuvLookupEnd::NotInstalled)
        NewNotInstalledMessage(parent)->exec();
}

} // namespace

std::unique_ptr<QMessageBox> NewLookupMessageWindow(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Sorvane"),
                                             Tfrm_SvNuv::WaitText(), QMessageBox::Cancel, parent);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->button(QMessageBox::Cancel)->setText(Dict().Translate(QStringLiteral("Cancel")));
    return box;
}

std::unique_ptr<QMessageBox> NewNotInstalledMessage(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Sorvane"),
                                             Tfrm_SvNuv::NotInstalledText(), QMessageBox::Ok, parent);
    return box;
}

void ConnectCallerIdToDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* messageParent,
                               const std::function<qint64(int)>& ringWritePos,
                               const std::function<QString()>& archiveFolder)
{
    QPointer<QWidget> parent(messageParent);
    database.SetCallerIdHook([&database, &nuv, parent, ringWritePos, archiveFolder] {
        // Started after the action's handler has returned; the window's row actions wait from the click until the
        // lookup has ended, however it ends.
        auto job = std::make_shared<TDbJob>(database.Jobs);
        // The handler shares ownership of the job, so the job ends when the handler is destroyed,
        // also after an early return in RunLookup.
        QTimer::singleShot(2, &nuv, [&database, &nuv, parent, ringWritePos, archiveFolder, job] {
            RunLookup(database, nuv, parent, ringWritePos, archiveFolder);
        });
    });
}
