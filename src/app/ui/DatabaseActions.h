#pragma once
// The database window's "Play" and "&CallerID" given their use cases (TPlayFromDatabase,
// TCallerIdFromDatabase) with the windows they show over messageParent (the database window): the message of
// what cannot be played, the caller-ID lookup's wait and "not installed" messages. Both find the sound where
// export does (ExportPlacesOf, with the same ring positions and archive folder).

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;
class Tfrm_SvDbGr;
class Tfrm_SvNuv;
class Tfrm_SvPlr;
class Tfrm_SvToWav;

// Each lives as long as its core (the player, the caller-ID core).
void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, Tfrm_SvToWav& toWav, QWidget* messageParent,
                           std::function<qint64(int channel)> ringWritePos, std::function<QString()> archiveFolder);

void ConnectCallerIdToDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* messageParent,
                               std::function<qint64(int channel)> ringWritePos, std::function<QString()> archiveFolder);
