/*
 * Finds where the sound of chosen records lies, then plays them in the built-in player or unpacks
 * them for an external program. RecordsOf collects a problem line for each record it must skip,
 * and PlaySelected works from a finished request, calling its unpack function only when the
 * external program is to be used.
 */
#include "player/PlaySelection.h"

#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "player/Tfrm_SvPlr.h"
#include "kernel/Kernel.h"
#include "kernel/OleDate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

TPlayRows RecordsOf(TPVXTable& table, const std::vector<uint32_t>& recNos, const TExportPlaces& places)
{
    TPlayRows rows;
    TPVXDataSource* ds = table.DataSource();
    if (!ds)
        return rows;
    for (uint32_t recNo : recNos) {
        TExportRow row;
        try {
            // One lock covers both loading and reading, because StoredFields holds the record
            // loaded last and another thread could load a different one in between. It is released
            // before the sound is looked up.
            DataLock lock(ds->Mutex());
            ds->LoadRecord(recNo);
            row = ReadExportRow(ds->StoredFields());
        } catch (const EDbError& e) {
            // A record that fails is noted and skipped, so the rest still play.
            rows.problems.append(QStringLiteral("record %1: %2").arg(recNo).arg(QString::fromUtf8(e.what())));
            continue;
        }
        const TExportSource source = ExportSourceOf(row, places);
        if (!source.ok) {
            rows.problems.append(QStringLiteral("record %1: %2").arg(recNo).arg(source.error));
            continue;
        }
        rows.records.append(
            TPackedRecord{source.path, source.ringRecords, source.position, row.channel, FromOleDate(row.startTime)});
    }
    return rows;
}

bool PlaySelected(Tfrm_SvPlr& player, const TPlayRequest& request, QString* error)
{
    player.CloseWindow();
    // Must come before unpacking, or the new files would be deleted with the old ones.
    if (!request.playFolder.isEmpty())
        DeleteTree(request.playFolder);
    if (error)
        error->clear();
    const QFileInfo program(request.externalProgram);
    // If the program is missing or no play folder is set, the built-in player takes over without
    // an error.
    if (request.external && program.isFile() && !request.playFolder.isEmpty()) {
        const int written = request.unpackToPlayFolder ? request.unpackToPlayFolder() : 0;
        if (written <= 0) {
            if (error)
                *error = QStringLiteral("no record could be unpacked for the external player");
            return false;
        }
        QString argument = QDir::cleanPath(request.playFolder); // without its trailing separator
        const auto start = request.startDetached ? request.startDetached : [](const QString& p, const QStringList& a) {
            return QProcess::startDetached(p, a);
        };
        if (!start(program.absoluteFilePath(), {argument})) {
            if (error)
                *error = QStringLiteral("cannot start \"%1\"").arg(program.absoluteFilePath());
            return false;
        }
        return true;
    }
    player.PlayRecords(request.records);
    // An empty list returns false with *error left empty; the reasons are in the problems from
    // RecordsOf.
    return !request.records.isEmpty();
}
