#pragma once
// The windows of record export over its core (Tfrm_SvToWav): the save dialog with the format's filters (for
// MP3 the MP3-in-WAV file or the plain tagged ".mp3"), the replace question, the progress window with "Stop"
// (TWait) and the timed error message (TTermMsg, 5 s). It gives the database window's core its "Export as
// WAV" and "Export as MP3" work: the chosen rows of the day, backup or archive shown, with the first row's file
// asked for. F1 in the save dialog and the progress window opens the help topic of export.

#include "kernel/Provided.h"
#include "pack/RecordExport.h"
#include "pack/Tfrm_SvToWav.h"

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

class TExportView : public QObject, private IExportDialogs, private IExportRows {
    Q_OBJECT
public:
    // ringWritePos: a channel's next pack position in its ring (1024-byte records), or -1 when unknown;
    // archiveFolder: the archive's sound file folder.
    TExportView(Tfrm_SvToWav& core, Tfrm_SvDbGr* database, const std::function<qint64(int channel)>& ringWritePos,
                const std::function<QString()>& archiveFolder, QObject* parent = nullptr);
    ~TExportView() override;
    TExportView(const TExportView&) = delete;
    TExportView& operator=(const TExportView&) = delete;

    // The window the dialogs belong to (the database window).
    void SetDialogParent(QWidget* parent) { parent_ = parent; }
    TWait& Progress() { return *wait_; }

    // The help topic of the export dialogs.
    static QString HelpTopic() { return QStringLiteral("6_3_1.htm"); }

private:
    bool askFile(const QString& folder, const QString& name, int& format, QString& chosen);
    // IExportDialogs
    bool AskFile(const QString& folder, const QString& name, TExportFormat& format, QString& chosen) override;
    bool AskReplace(const QString& question) override;
    void ProgressOpen(const QString& title) override;
    void ProgressStatus(const QString& text) override;
    void ProgressMove(qint64 part, qint64 whole) override;
    void ProgressClose() override;
    void ShowError(const QString& title, const QString& line1, const QString& line2) override;
    // IExportRows (with a database window only)
    void MoveToRecord(uint32_t recNo) override;
    void ClearMarks() override;

    Tfrm_SvToWav& core_;
    Tfrm_SvDbGr* database_ = nullptr;
    QWidget* parent_ = nullptr;
    std::unique_ptr<TWait> wait_;
    std::unique_ptr<TTermMsg> message_;
    std::unique_ptr<TDbGrWorkFn> exportWork_; // "Export as WAV/MP3" of the database window while the view lives
    TRegistration dialogsRegistration_;
    TRegistration rowsRegistration_;
};
