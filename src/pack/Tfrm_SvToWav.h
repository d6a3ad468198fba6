#pragma once
// Tfrm_SvToWav: the export of the database window's rows into WAV or MP3 files (core object, never shown).
//
// ExportSelection runs over the chosen rows in order; for each, ExportRecord prepares the target file
// (PrepareTarget: the default name, the save dialog for the first row of an export, the question before a file
// is replaced, the journal line) and writes it (ExportWav, or ExportMp3: unpacking on this thread, then the
// MPEG Layer-3 coding on the thread manager's MP3 worker, TToMP3Thr, while this thread keeps dispatching
// events). The play variant unpacks into the play folder without asking anything.
//
// The core asks and shows through hooks the widgets set (save dialog, Yes/No question, progress window with its
// Stop, timed message, the window's actions); without them nothing is asked and the defaults hold, which is how
// the tests drive it. The progress window's Stop sets CancelRequested: the record being written is dropped
// with its partial file, and the rest of the selection is not exported.

#include "config/TWindowCore.h"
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

    // ---- what the widgets do ----
    // The save dialog in folder with the suggested name; the file chosen and, for MP3, the format its filter
    // stands for. False when cancelled.
    std::function<bool(const QString& folder, const QString& name, TExportFormat& format, QString& chosen)> AskFile;
    // A Yes/No question; without it the answer is No.
    std::function<bool(const QString& question)> AskReplace;
    std::function<void(const QString& title)> ProgressOpen;
    std::function<void(const QString& text)> ProgressStatus;
    std::function<void(qint64 part, qint64 whole)> ProgressMove;
    std::function<void()> ProgressClose;
    // The timed message box: title and two lines.
    std::function<void(const QString& title, const QString& line1, const QString& line2)> ShowError;
    // The grid's cursor moves to the row being exported; afterwards the marks are cleared.
    std::function<void(uint32_t recNo)> MoveToRecord;
    std::function<void()> ClearMarks;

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
    bool busy_ = false;
};
