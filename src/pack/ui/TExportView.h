#pragma once
// The windows of record export over its core (Tfrm_SvToWav): the save dialog with the format's filters (for
// MP3 the MP3-in-WAV file or the plain tagged ".mp3"), the replace question, the progress window with "Stop"
// (TWait) and the timed error message (TTermMsg, 5 s). It gives the database window's core its "Export as
// WAV" and "Export as MP3" work: the chosen rows of the day, backup or archive shown, with the first row's file
// asked for. F1 in the save dialog and the progress window opens the help topic of export.

#include "pack/RecordExport.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TPVXDataSource;
class TDbGrWorkFn;
class TTermMsg;
class TWait;
class Tfrm_SvDbGr;
class Tfrm_SvToWav;

class TExportView : public QObject {
    Q_OBJECT
public:
    // ringWritePos: a channel's next pack position in its ring (1024-byte records), or -1 when unknown;
    // archiveFolder: the archive's sound file folder.
    TExportView(Tfrm_SvToWav& core, Tfrm_SvDbGr* database, const std::function<qint64(int channel)>& ringWritePos,
                const std::function<QString()>& archiveFolder, QObject* parent = nullptr);
    ~TExportView() override;

    // The window the dialogs belong to (the database window).
    void SetDialogParent(QWidget* parent) { parent_ = parent; }
    TWait& Progress() { return *wait_; }

    // The help topic of the export dialogs.
    static QString HelpTopic() { return QStringLiteral("6_3_1.htm"); }

private:
    bool askFile(const QString& folder, const QString& name, int& format, QString& chosen);

    Tfrm_SvToWav& core_;
    QWidget* parent_ = nullptr;
    std::unique_ptr<TWait> wait_;
    std::unique_ptr<TTermMsg> message_;
    std::unique_ptr<TDbGrWorkFn> exportWork_; // "Export as WAV/MP3" of the database window while the view lives
};
