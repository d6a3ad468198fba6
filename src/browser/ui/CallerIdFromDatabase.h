#pragma once
// "&CallerID" of the database window: the caller-ID lookup of the marked records (or the current one), with
// the message window whose "Cancel" ends it after the current record, the sound found where export finds it,
// and the "not installed" message when the caller-ID server cannot be reached.

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;
class Tfrm_SvDbGr;
class Tfrm_SvNuv;

void ConnectCallerIdToDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* messageParent,
                               std::function<qint64(int channel)> ringWritePos,
                               std::function<QString()> archiveFolder);
