#include "player/ui/PlayFromDatabase.h"

#include "browser/Tfrm_SvDbGr.h"
#include "config/Cfg.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvToWav.h"
#include "pack/ui/TExportView.h"
#include "player/PlaySelection.h"
#include "player/Tfrm_SvPlr.h"
#include "shell/Tfrm_SvMain.h"

#include <QMessageBox>
#include <QPointer>

void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, Tfrm_SvToWav& toWav, QWidget* messageParent,
                           const std::function<qint64(int channel)>& ringWritePos,
                           const std::function<QString()>& archiveFolder)
{
    QPointer<QWidget> parent(messageParent);
    database.SetPlayHook([&database, &player, &toWav, parent, ringWritePos,
                          archiveFolder](TPVXTable& table, const std::vector<uint32_t>& recNos) {
        if (!table.DataSource())
            return;
        const TExportPlaces places = ExportPlacesOf(database, *table.DataSource(), ringWritePos, archiveFolder);
        // The export's play variant looks in the same places.
        toWav.Places = places;
        const TPlayRows chosen = RecordsOf(table, recNos, places);
        TPlayRequest request;
        request.records = chosen.records;
        request.playFolder = Cfg.TmpPlay_Dir;
        request.external = Cfg.extPlr_On;
        request.externalProgram = Cfg.extPlr_Path;
        request.unpackToPlayFolder = [&toWav, &table, recNos] {
            return table.DataSource() ? toWav.ExportSelection(*table.DataSource(), recNos, TExportFormat::Wav, true)
                                      : 0;
        };
        QString error;
        PlaySelected(player, request, &error);
        QStringList problems = chosen.problems;
        if (!error.isEmpty())
            problems.append(error);
        if (!problems.isEmpty())
            QMessageBox::warning(parent, Tfrm_SvMain::AppTitle(),
                                 Dict().Translate(QStringLiteral("Some records cannot be played:")) + QLatin1Char('\n')
                                     + problems.join(QLatin1Char('\n')));
    });
}
