#pragma once
// What the database window's "Play" does with the chosen rows of its list cursor: the player is closed, the
// play folder emptied, and either the recordings play straight from their packed rings in the player, or, when
// an external player is set and its program exists, they are unpacked into the play folder as WAV files under
// their record names and that program is started with the folder as its one argument (an argument list,
// never a shell command line).

#include "player/TPackedRecordSource.h"

#include <QStringList>

#include <functional>
#include <vector>

class TPVXTable;
class Tfrm_SvPlr;

struct TPlayRows {
    QList<TPackedRecord> records;
    QStringList problems; // rows without a recording to play, one line each
};

// The recordings of the rows at the positions of the cursor, in the main database: each channel's packed ring
// (Cfg.smpCBPath, Cfg.smpCBRecs) at StartPos x 1024.
TPlayRows RecordsOfRows(TPVXTable& table, const std::vector<int>& positions);

struct TPlayRequest {
    QList<TPackedRecord> records;
    QString playFolder; // Cfg.TmpPlay_Dir
    bool external = false; // Cfg.extPlr_On
    QString externalProgram; // Cfg.extPlr_Path
    // Starts a program detached (QProcess::startDetached unless replaced).
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
};

// Plays the recordings. False with *error when nothing could be played (the external player did not start, no
// recording unpacked); problems with single recordings are added to *error while the others play.
bool PlaySelected(Tfrm_SvPlr& player, const TPlayRequest& request, QString* error);
