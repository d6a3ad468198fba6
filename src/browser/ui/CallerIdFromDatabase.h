#pragma once
// "&CallerID" of the database window: the caller-ID lookup of the marked records (or the current one), with
// the message window whose "Cancel" ends it after the current record, the sound found where export finds it,
// and the "not installed" message when the caller-ID server cannot be reached.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;
class Tfrm_SvDbGr;
class Tfrm_SvNuv;

void ConnectCallerIdToDatabase(Tfrm_SvDbGr& database, Tfrm_SvNuv& nuv, QWidget* messageParent,
                               const std::function<qint64(int channel)>& ringWritePos,
                               const std::function<QString()>& archiveFolder);

// The message window shown while the lookup runs ("Cancel" only, kept in front, not modal), and the box that
// says the caller-ID server is not installed; neither is shown yet.
std::unique_ptr<QMessageBox> NewLookupMessageWindow(QWidget* parent);
std::unique_ptr<QMessageBox> NewNotInstalledMessage(QWidget* parent);
