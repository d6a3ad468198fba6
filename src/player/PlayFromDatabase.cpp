/*
 * Turns the record numbers chosen in a table into a play request filled from the settings, passes
 * it to PlaySelected and gathers the failures of both steps into one list.
 */
#include "player/PlayFromDatabase.h"

#include "config/Cfg.h"
#include "db/TPVXTable.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvToWav.h"
#include "player/PlaySelection.h"

QStringList TPlayFromDatabase::Play(TPVXTable& table, const std::vector<uint32_t>& recNos, const TExportPlaces& places)
{
    // The export's play variant looks in the same places.
    toWav_.Places = places;
    const TPlayRows chosen = RecordsOf(table, recNos, places);
    TPlayRequest request;
    request.records = chosen.records;
    request.playFolder = Cfg.TmpPlay_Dir;
    request.external = Cfg.extPlr_On;
    request.externalProgram = Cfg.extPlr_Path;
    // Runs inside PlaySelected, and only on the external player's path. A table without a data
    // source yields 0, which PlaySelected reports as nothing unpacked.
    request.unpackToPlayFolder = [this, &table, recNos] {
        return table.DataSource() ? toWav_.ExportSelection(*table.DataSource(), recNos, TExportFormat::Wav, true) : 0;
    };
    QString error;
    PlaySelected(player_, request, &error);
    // Unplayable records come first, then the error of the start.
    QStringList problems = chosen.problems;
    if (!error.isEmpty())
        problems.append(error);
    return problems;
}

QString TPlayFromDatabase::ProblemsText(const QStringList& problems)
{
    return Dict().Translate(QStringLiteral("Some records cannot be played:")) + QLatin1Char('\n')
        + problems.join(QLatin1Char('\n'));
}
