/*
 * Connects two database window commands to the code that carries them out. Each connect function
 * allocates one wiring object, whose QObject parent is the player or caller-ID core, so that core
 * deletes it. The wiring registers a handler for its command through a TDbGrWorkFn member; the
 * handler runs playback or starts the lookup. The database is held by reference and must outlive
 * both wirings.
 */
#include "app/ui/DatabaseActions.h"

#include "browser/CallerIdFromDatabase.h"
#include "browser/RecordPlaces.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TLookupWindow.h"
#include "db/TPVXTable.h"
#include "player/PlayFromDatabase.h"
#include "player/Tfrm_SvPlr.h"
#include "shell/Tfrm_SvMain.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <utility>

namespace {

// "Play" and what it shows, freed with the player core.
class TPlayWiring : public QObject {
public:
    TPlayWiring(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, Tfrm_SvToWav& toWav, QWidget* parent,
                std::function<qint64(int)> ringWritePos, std::function<QString()> archiveFolder)
        : QObject(&player)
        , play_(player, toWav)
        , parent_(parent)
        , work_(database, TDbGrWork::Play,
                [this, &database, ringWritePos = std::move(ringWritePos),
                 archiveFolder = std::move(archiveFolder)](const TDbGrRequest& r) {
                    // Both pointers are dereferenced below, so a request lacking either is dropped
                    // without a message.
                    if (!r.table || !r.table->DataSource())
                        return;
                    // The places are worked out anew for each request, from the data source of the
                    // table it names.
                    const QStringList problems =
                        play_.Play(*r.table, r.recNos,
                                   ExportPlacesOf(database, *r.table->DataSource(), ringWritePos, archiveFolder));
                    if (!problems.isEmpty())
                        QMessageBox::warning(parent_, Tfrm_SvMain::AppTitle(),
                                             TPlayFromDatabase::ProblemsText(problems));
                })
    {
    }

private:
    TPlayFromDatabase play_;
    // The wiring belongs to the player core, not to this window; if the window is destroyed first,
    // the pointer turns null and the message box opens without a parent.
    QPointer<QWidget> parent_;
    // Declared last so it is destroyed first: its handler uses play_ and parent_.
    TDbGrWorkFn work_;
};

} // namespace

void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, Tfrm_SvToWav& toWav, QWidget* messageParent,
                           std::function<qint64(int channel)> ringWritePos, std::function<QString()> archiveFolder)
{
    new TPlayWiring(database, player, toWav, messageParent, std::move(ringWritePos), std::move(archiveFolder));
}

namespace {

// The lookup and its window, freed with the caller-ID core.
class TCallerIdWiring : public QObject {
public:
    TCallerIdWiring(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* parent,
                    std::function<TExportPlaces(const TPVXDataSource&)> placesOf)
        : QObject(&nuv)
        , lookup_(database, nuv, std::move(placesOf))
        , window_(lookup_, parent)
        , work_(database, TDbGrWork::CallerId, [this](const TDbGrRequest&) { lookup_.Start(); })
    {
    }

private:
    TCallerIdFromDatabase lookup_;
    TLookupWindow window_;
    // Last for the same reason: the handler calls lookup_, which window_ also refers to and which
    // therefore comes first.
    TDbGrWorkFn work_;
};

} // namespace

void ConnectCallerIdToDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* messageParent,
                               std::function<qint64(int)> ringWritePos, std::function<QString()> archiveFolder)
{
    new TCallerIdWiring(database, nuv, messageParent,
                        [&database, ringWritePos = std::move(ringWritePos),
                         archiveFolder = std::move(archiveFolder)](const TPVXDataSource& ds) {
                            return ExportPlacesOf(database, ds, ringWritePos, archiveFolder);
                        });
}
