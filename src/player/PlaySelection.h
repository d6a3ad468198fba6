#pragma once
// What the database window's "Play" does with the chosen records: the player is closed, the play folder
// emptied, and either the recordings play straight from their packed rings in the player, or, when an external
// player is set and its program exists, the export's play variant unpacks them into the play folder under their
// default names and that program is started with the folder as its one argument (an argument list, never a
// shell command line).

#include "pack/RecordExport.h"
#include "player/TPackedRecordSource.h"

#include <QStringList>

#include <functional>
#include <vector>

class TPVXTable;
class Tfrm_SvPlr;

struct TPlayRows {
    QList<TPackedRecord> records;
    QStringList problems; // records without a sound to play, one line each
};

// The recordings of the table's records: where their sound lies (the export's ExportSourceOf for the places:
// the channel's ring, the backup day's ring or the archived file) and their channel and start.
TPlayRows RecordsOf(TPVXTable& table, const std::vector<uint32_t>& recNos, const TExportPlaces& places);

struct TPlayRequest {
    QList<TPackedRecord> records;
    QString playFolder; // Cfg.TmpPlay_Dir
    bool external = false; // Cfg.extPlr_On
    QString externalProgram; // Cfg.extPlr_Path
    // For the external player: unpacks the chosen records into the play folder; how many files it wrote.
    std::function<int()> unpackToPlayFolder;
    // Starts a program detached (QProcess::startDetached unless replaced).
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
};

// Plays the recordings, or hands them to the external player. False with *error when nothing plays.
bool PlaySelected(Tfrm_SvPlr& player, const TPlayRequest& request, QString* error);
