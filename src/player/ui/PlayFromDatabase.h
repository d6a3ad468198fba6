#pragma once
// The database window's "Play" (its action, double click and Enter; the window has asked the playing password)
// given its work: the chosen records are played by the player, or unpacked by the export's play variant for the
// external player of the settings. Their sound is looked for where export looks (ExportPlacesOf, with the same
// ring positions and archive folder). What cannot be played is told in a message box over the database window.

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;
class Tfrm_SvDbGr;
class Tfrm_SvPlr;
class Tfrm_SvToWav;

void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, Tfrm_SvToWav& toWav, QWidget* messageParent,
                           const std::function<qint64(int channel)>& ringWritePos,
                           const std::function<QString()>& archiveFolder);
