#pragma once
// Tfrm_SvToWav: the export of the database window's rows into WAV or MP3 files (core object, never shown).
//
// ExportSelection runs over the chosen rows in order; for each, ExportRecord prepares the target file
// (PrepareTarget: the default name, the save dialog for the first row of an export, the question before a file
// is replaced, the journal line) and writes it (ExportWav, or ExportMp3: unpacking on this thread, then the
// MPEG Layer-3 coding on the thread manager's MP3 worker, TToMP3Thr, while this thread keeps dispatching
// events). The play variant unpacks into the play folder without asking anything.
//
// The core asks and shows through the interfaces a view registers for its life (IExportDialogs: save dialog,
// Yes/No question, progress window with its Stop, timed message; IExportRows: the grid's cursor and marks);
// without them nothing is asked and the defaults hold. The progress window's Stop sets CancelRequested: the record being written is dropped
// with its partial file, and the rest of the selection is not exported.

#include "config/TWindowCore.h"
#include "kernel/Provided.h"
#include "pack/RecordExport.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class TPVXDataSource;

// The MP3 worker: codes the unpacked WAV file into the export's target on the thread manager's MP3 thread,
// below normal priority. The outcome is read after the thread's running flag has cleared.
class TToMP3Thr {
public:
    QString Source;
    QString Target;
    TExportFormat Format = TExportFormat::Mp3Wav;
    TMp3Tags Tags;
    const std::atomic<bool>* Cancel = nullptr;

    // False when an MP3 worker still runs.
    bool Start();
    bool Running() const;
    // Samples coded so far and in all (for the progress bar).
    qint64 Done() const { return done_.load(); }
    qint64 Total() const { return total_.load(); }
    TExportStep Result() const { return result_; }

private:
    std::atomic<qint64> done_{0};
    std::atomic<qint64> total_{0};
    TExportStep result_;
};

// The export's dialogs, shown by a view. Without one, the first row goes under its default name into the export
// folder, no file is replaced, no progress is shown and an error goes to the journal only.
class IExportDialogs {
public:
    // The save dialog in folder with the suggested name; the file chosen and, for MP3, the format its filter
    // stands for. False when cancelled.
    virtual bool AskFile(const QString& folder, const QString& name, TExportFormat& format, QString& chosen) = 0;
    virtual bool AskReplace(const QString& question) = 0; // Yes/No
    virtual void ProgressOpen(const QString& title) = 0;
    virtual void ProgressStatus(const QString& text) = 0;
    virtual void ProgressMove(qint64 part, qint64 whole) = 0;
    virtual void ProgressClose() = 0;
    // The timed message box: title and two lines.
    virtual void ShowError(const QString& title, const QString& line1, const QString& line2) = 0;

protected:
    ~IExportDialogs() = default;
};

// The grid the rows are exported from: its cursor follows the row being exported; afterwards the marks are
// cleared.
class IExportRows {
public:
    virtual void MoveToRecord(uint32_t recNo) = 0;
    virtual void ClearMarks() = 0;

protected:
    ~IExportRows() = default;
};

class Tfrm_SvToWav : public TWindowCore, public TOneInstance<Tfrm_SvToWav> {
    Q_OBJECT
public:
    explicit Tfrm_SvToWav(QObject* parent = nullptr);

    // ---- state of one export ----
    TExportFormat ExportMode = TExportFormat::Wav;
    bool PlayTarget = false; // unpack into the play folder
    bool AskTarget = false; // the next record shows the save dialog
    bool StopSelection = false; // the save dialog or the progress window's Stop ended the selection
    std::atomic<bool> CancelRequested{false}; // set by the progress window's Stop
    TExportRow Rec; // the row being exported (RecChannel, RecStart, RecStartPos, RecLenPos, ...)
    QString TargetFile;
    bool Unpacked = false; // the last record was written whole
    QString LastError; // why the last record was not written
    QStringList Written; // the files written by the last ExportSelection

    // Where the rows' sound lies: the database mode and its folders (set by the database window).
    TExportPlaces Places;

    // ---- what the views do, registered for their life (the latest registered serve) ----
    TRegistration RegisterDialogs(IExportDialogs& dialogs) { return dialogs_.Register(dialogs); }
    TRegistration RegisterRows(IExportRows& rows) { return rows_.Register(rows); }
    // The dialogs that serve now (nullptr when none is registered): one registered over them may pass calls on.
    IExportDialogs* Dialogs() const { return dialogs_.Get(); }

    // ---- operations ----
    // Exports the rows (record numbers of ds, in selection order) until StopSelection; returns how many files
    // were written. The export command sets AskTarget before; the play command passes play = true. A call while
    // an export runs (events are dispatched meanwhile, so the window's command can come again) does nothing.
    int ExportSelection(TPVXDataSource& ds, const std::vector<uint32_t>& recNos, TExportFormat mode, bool play);
    // One row: PrepareTarget, then ExportWav or ExportMp3.
    bool ExportRecord(const TExportRow& row, TExportFormat mode, bool play);
    bool PrepareTarget();
    bool ExportWav();
    bool ExportMp3();
    // Unpacks Rec into TargetFile (also used by the caller-ID lookup with NuvTempFile()).
    void UnpackRecord();

    // The scratch file of an MP3 export and of the caller-ID lookup, in the temporary folder.
    static QString Mp3TempFile();
    static QString NuvTempFile();
    // The save dialog's title and filters for a format (texts through the dictionary).
    static QString SaveTitle(TExportFormat format);
    static QString SaveFilter(TExportFormat format);
    // The journal line of a record's export.
    static QString JournalText(const TExportRow& row, TExportFormat format);

    bool Busy() const { return busy_; }

private:
    void fail(const QString& reason);
    void progressOpen(const QString& title);
    void progressMove(qint64 part, qint64 whole);
    void progressClose();
    void showError(const QString& line1, const QString& line2);
    TProvided<IExportDialogs> dialogs_;
    TProvided<IExportRows> rows_;
    bool busy_ = false;
};
