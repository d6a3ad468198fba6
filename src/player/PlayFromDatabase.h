#pragma once
// The database window's "Play" (its action, double click and Enter; the window has asked the playing password):
// the chosen records are played by the player, or unpacked by the export's play variant for the external
// player of the settings (TmpPlay_Dir, extPlr_On, extPlr_Path). Their sound is looked for in the places export
// uses (ExportPlacesOf); the export's play variant is given the same places.

#include "pack/RecordExport.h"

#include <QStringList>

#include <cstdint>
#include <vector>

class TPVXTable;
class Tfrm_SvPlr;
class Tfrm_SvToWav;

class TPlayFromDatabase {
public:
    TPlayFromDatabase(Tfrm_SvPlr& player, Tfrm_SvToWav& toWav)
        : player_(player)
        , toWav_(toWav)
    {
    }

    // Plays the table's records recNos found in places. Returns a line for each record that cannot be played
    // and for a player that could not start; empty when everything plays.
    QStringList Play(TPVXTable& table, const std::vector<uint32_t>& recNos, const TExportPlaces& places);

    // The message that tells what cannot be played (in the current language).
    static QString ProblemsText(const QStringList& problems);

private:
    Tfrm_SvPlr& player_;
    Tfrm_SvToWav& toWav_;
};
