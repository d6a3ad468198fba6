#include "app/ui/DatabaseActions.h"

#include "browser/CallerIdFromDatabase.h"
#include "browser/RecordPlaces.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TLookupWindow.h"
#include "db/TPVXTable.h"
#include "player/PlayFromDatabase.h"
#include "shell/Tfrm_SvMain.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, Tfrm_SvToWav& toWav, QWidget* messageParent,
                           std::function<qint64(int channel)> ringWritePos, std::function<QString()> archiveFolder)
{
    QPointer<QWidget> parent(messageParent);
    auto play = std::make_shared<TPlayFromDatabase>(player, toWav);
    database.SetPlayHook(
        [&database, play, parent, ringWritePos, archiveFolder](TPVXTable& table, const std::vector<uint32_t>& recNos) {
            if (!table.DataSource())
                return;
            const QStringList problems =
                play->Play(table, recNos, ExportPlacesOf(database, *table.DataSource(), ringWritePos, archiveFolder));
            if (!problems.isEmpty())
                QMessageBox::warning(parent, Tfrm_SvMain::AppTitle(), TPlayFromDatabase::ProblemsText(problems));
        });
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
    {
    }
    TCallerIdFromDatabase& Lookup() { return lookup_; }

private:
    TCallerIdFromDatabase lookup_;
    TLookupWindow window_;
};

} // namespace

void ConnectCallerIdToDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* messageParent,
                               std::function<qint64(int)> ringWritePos, std::function<QString()> archiveFolder)
{
    auto* wiring = new TCallerIdWiring(database, nuv, messageParent,
                                       [&database, ringWritePos, archiveFolder](const TPVXDataSource& ds) {
                                           return ExportPlacesOf(database, ds, ringWritePos, archiveFolder);
                                       });
    QPointer<TCallerIdWiring> alive(wiring);
    database.SetCallerIdHook([alive] {
        if (alive)
            alive->Lookup().Start();
    });
}
