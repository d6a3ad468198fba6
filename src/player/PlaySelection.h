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

// Where the sound of the table's records lies, by database mode: main (0), the channel's packed ring (Cfg.smpCBPath,
// Cfg.smpCBRecs) at StartPos x 1024; backup (1), the ring "<channel>.pkc" in the table's folder with the channel's
// ring size; archive (2), the record's own file (its "Smp" field) in the table's folder, from position 0. Records
// without a channel or a sound are named in problems.
TPlayRows RecordsOf(TPVXTable& table, const std::vector<uint32_t>& recNos, int dbMode);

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
