/*
 * Joins the database window, the caller-ID lookup and an optional lookup window for one run over
 * the selected records. Start holds a job on the database window and defers to Run. Run gathers
 * the table, the record numbers and the sound places, wraps two of the table's functions so that
 * the grid and the call index follow the lookup, and hands them to LookupRecords. Marks, view and
 * window are then put in order before the result is looked at.
 */
#include "browser/CallerIdFromDatabase.h"

#include "browser/NuvTableIo.h"
#include "browser/Tfrm_SvDbGr.h"
#include "db/TPVXDataSource.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/Journal.h"

#include <QTimer>

#include <memory>

TCallerIdFromDatabase::TCallerIdFromDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv,
                                             std::function<TExportPlaces(const TPVXDataSource&)> placesOf)
    : database_(database)
    , nuv_(nuv)
    , placesOf_(std::move(placesOf))
{
}

void TCallerIdFromDatabase::Start()
{
    // The job is held from the click until the lookup has ended.
    auto job = std::make_shared<TDbJob>(database_.Jobs);
    // The lambda's copy keeps the job alive after Start has returned. With nuv_ as the context,
    // the call and its job are dropped if nuv_ is destroyed first.
    QTimer::singleShot(2, &nuv_, [this, job] { Run(); });
}

std::optional<TNuvLookupEnd> TCallerIdFromDatabase::Run()
{
    TPVXDataSource* ds = database_.tbl_Gr.DataSource();
    const std::vector<uint32_t> recNos = database_.SelectedRecNos();
    if (!ds || recNos.empty() || nuv_.Running())
        return std::nullopt;
    const TExportPlaces places = placesOf_(*ds);

    ILookupWindow* window = window_.Get();
    if (window)
        window->Open([this] { nuv_.CancelLookup(); });

    Tfrm_SvDbGr& database = database_;
    TNuvLookupIo io = NuvTableIo(*ds, places, [&database] {
        database.Inform(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + Dict().Translate(QStringLiteral("ERROR!!!")),
                        Dict().Translate(QStringLiteral("Unpacking error.")) + u'\n'
                            + Dict().Translate(QStringLiteral("Record playing is impossible!")),
                        5000);
    });
    // Each record is made the current row while it is looked up.
    io.Unpack = [&database, unpack = io.Unpack](uint32_t recNo, const QString& wav) {
        if (const int row = database.Grid.RowOfRecNo(recNo); row >= 0)
            database.Grid.SetCurrentRow(row);
        // This is the original function, copied before io.Unpack was replaced, so the wrapper does
        // not call itself.
        return unpack(recNo, wav);
    };
    // A number written into a row reaches the call index at once.
    io.WriteTelNo = [&database, write = io.WriteTelNo](uint32_t recNo, const QString& telNo) {
        write(recNo, telNo);
        database.NoteRowWritten(recNo);
    };
    const TNuvLookupEnd end = nuv_.LookupRecords(recNos, io);
    database_.Grid.MarkCurrentOnly();
    // The window may have gone while the lookup dispatched events.
    if ((window = window_.Get()))
        window->Close();
    database_.RefreshView(false);
    if (end == TNuvLookupEnd::NotInstalled) {
        if ((window = window_.Get()))
            window->NotInstalled();
        else
            WriteLine(Tfrm_SvNuv::NotInstalledText());
    }
    return end;
}
