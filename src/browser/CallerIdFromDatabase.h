#pragma once
// "&CallerID" of the database window: the caller-ID lookup of the marked records (or the current one). The
// lookup starts once the action's handler has returned, and the window's row actions wait from the click until
// it has ended, however it ends. Each record is made the current row while it is looked up; the marks are
// cleared to the current row and the view refreshed at the end. Its sound is found where export finds it.
//
// The lookup's window (the wait message whose "Cancel" ends the lookup after the current record, and the
// "not installed" message when the caller-ID server cannot be reached) is a view that registers for its life.
// Without one the lookup still runs and the journal says when the server is not installed.

#include "browser/Tfrm_SvNuv.h"
#include "pack/RecordExport.h"
#include "kernel/Provided.h"

#include <functional>
#include <optional>

class TPVXDataSource;
class Tfrm_SvDbGr;

class ILookupWindow {
public:
    // The wait message is shown; its "Cancel" calls cancel.
    virtual void Open(std::function<void()> cancel) = 0;
    virtual void Close() = 0;
    // Says that the caller-ID server is not installed (waits for the user).
    virtual void NotInstalled() = 0;

protected:
    ~ILookupWindow() = default;
};

class TCallerIdFromDatabase {
public:
    // placesOf: where the rows of a data source have their sound (ExportPlacesOf).
    TCallerIdFromDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv,
                          std::function<TExportPlaces(const TPVXDataSource& ds)> placesOf);

    TRegistration RegisterWindow(ILookupWindow& window) { return window_.Register(window); }

    // The action: the lookup of the selection, started from the event loop (see above).
    void Start();
    // The lookup itself, at once: nothing (no value) without a table, rows, or while a lookup runs.
    std::optional<TNuvLookupEnd> Run();

private:
    Tfrm_SvDbGr& database_;
    Tfrm_SvNuv& nuv_;
    std::function<TExportPlaces(const TPVXDataSource&)> placesOf_;
    TProvided<ILookupWindow> window_;
};
