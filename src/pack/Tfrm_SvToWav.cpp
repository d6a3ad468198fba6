#include "pack/Tfrm_SvToWav.h"

#include "config/Cfg.h"
#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/OleDate.h"
#include "kernel/TTM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}

QString Title(const char* what)
{
    return Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr8(what);
}

// Lets the windows repaint and the progress window's Stop through while this thread works.
void DispatchEvents()
{
    // On another thread, or without an application object, this does nothing, so UnpackRecord does
    // not need the main thread.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

// How often the main thread looks at the MP3 worker (and its Stop) while it waits.
constexpr int WorkerPollMs = 50;

} // namespace

// ---- the MP3 worker -------------------------------------------------------------------------------------------

bool TToMP3Thr::Start()
{
    done_ = 0;
    total_ = 0;
    result_ = TExportStep{};
    return TM().Start(
        TWorkerKind::Mp3,
        [this] {
            TExportControl control;
            control.Cancel = Cancel;
            control.Progress = [this](qint64 done, qint64 total) {
                total_ = total;
                done_ = done;
            };
            result_ = ConvertExport(Format, Source, Target, Tags, control);
        },
        QThread::LowPriority);
}

bool TToMP3Thr::Running() const
{
    return TM().Running(TWorkerKind::Mp3);
}

// ---- the export of rows -----------------------------------------------------------------------------------

Tfrm_SvToWav::Tfrm_SvToWav(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvToWav"), parent) // keeps no settings
{
}

QString Tfrm_SvToWav::Mp3TempFile()
{
    return Cfg.Tmp_Dir + QStringLiteral("Temp_MP3.WAV");
}

QString Tfrm_SvToWav::NuvTempFile()
{
    return Cfg.Tmp_Dir + QStringLiteral("NUV_Temp.WAV");
}

QString Tfrm_SvToWav::SaveTitle(TExportFormat format)
{
    return Title(format == TExportFormat::Wav ? "WAV-file" : "MP3-file");
}

QString Tfrm_SvToWav::SaveFilter(TExportFormat format)
{
    switch (format) {
    case TExportFormat::Wav: return tr8("WAV - file (*.wav)");
    case TExportFormat::Mp3Wav: return tr8("MP3 - file (*.wav)");
    case TExportFormat::Mp3: return tr8("MP3 - plain file with tags (*.mp3)");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString Tfrm_SvToWav::JournalText(const TExportRow& row, TExportFormat format)
{
    return tr8(format == TExportFormat::Wav ? "Converting to WAV record \"" : "Converting to MP3 record \"")
        + JournalDateTimeText(FromOleDate(row.startTime)) + tr8(" Channel-") + QString::number(row.channel)
        + QLatin1Char('"');
}

void Tfrm_SvToWav::fail(const QString& reason)
{
    // Only the reason is kept and written out here; Unpacked and StopSelection are left to the
    // callers, which know whether a Stop caused the failure.
    LastError = reason;
    WriteLine(tr8("Export failed: ") + QFileInfo(TargetFile).fileName() + QStringLiteral(": ") + reason);
}

void Tfrm_SvToWav::progressOpen(const QString& title)
{
    if (IExportDialogs* d = dialogs_.Get())
        d->ProgressOpen(title);
}

void Tfrm_SvToWav::progressMove(qint64 part, qint64 whole)
{
    if (IExportDialogs* d = dialogs_.Get())
        d->ProgressMove(part, whole);
}

void Tfrm_SvToWav::progressClose()
{
    if (IExportDialogs* d = dialogs_.Get())
        d->ProgressClose();
}

void Tfrm_SvToWav::showError(const QString& line1, const QString& line2)
{
    if (IExportDialogs* d = dialogs_.Get())
        d->ShowError(Title("ERROR!!!"), line1, line2);
}

int Tfrm_SvToWav::ExportSelection(TPVXDataSource& ds, const std::vector<uint32_t>& recNos, TExportFormat mode,
                                  bool play)
{
    if (busy_)
        return 0;
    busy_ = true;
    auto idle = qScopeGuard([this] { busy_ = false; });
    Written.clear();
    StopSelection = false;
    int written = 0;
    for (const uint32_t recNo : recNos) {
        if (StopSelection)
            break;
        if (IExportRows* rows = rows_.Get())
            rows->MoveToRecord(recNo);
        TExportRow row;
        try {
            DataLock lock(ds.Mutex());
            if (recNo >= ds.RecordCount() || ds.IsDeleted(recNo))
                continue; // deleted meanwhile
            ds.LoadRecord(recNo);
            row = ReadExportRow(ds.StoredFields());
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
            continue;
        }
        if (ExportRecord(row, mode, play))
            ++written;
        mode = ExportMode; // the format the save dialog's filter chose holds for the rest
    }
    AskTarget = false;
    if (IExportRows* rows = rows_.Get())
        rows->ClearMarks();
    return written;
}

bool Tfrm_SvToWav::ExportRecord(const TExportRow& row, TExportFormat mode, bool play)
{
    // Playing needs plain sound, so the play variant overrides the requested format.
    ExportMode = play ? TExportFormat::Wav : mode;
    PlayTarget = play;
    Rec = row;
    Unpacked = false;
    LastError.clear();
    if (!PrepareTarget())
        return false;
    const bool ok = ExportMode == TExportFormat::Wav ? ExportWav() : ExportMp3();
    if (ok)
        Written << TargetFile;
    return ok;
}

bool Tfrm_SvToWav::PrepareTarget()
{
    const QString name = ExportNames::DefaultName(FromOleDate(Rec.startTime), Rec.channel, ExportMode);
    if (PlayTarget) {
        QDir().mkpath(Cfg.TmpPlay_Dir);
        TargetFile = Cfg.TmpPlay_Dir + name;
        return true;
    }
    QDir().mkpath(Cfg.WavDir);
    IExportDialogs* dialogs = dialogs_.Get();
    if (AskTarget && dialogs) {
        TExportFormat format = ExportMode;
        QString chosen;
        if (!dialogs->AskFile(Cfg.WavDir, name, format, chosen) || chosen.isEmpty()) {
            StopSelection = true;
            return false;
        }
        if (ExportMode != TExportFormat::Wav && format != TExportFormat::Wav)
            ExportMode = format;
        Cfg.WavDir = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
        TargetFile = chosen;
        AskTarget = false;
    } else {
        TargetFile = Cfg.WavDir + name;
    }
    // The extension comes first, so that the question names the file that would really be replaced.
    TargetFile = ExportNames::WithExtension(TargetFile, ExportMode);
    if (QFileInfo::exists(TargetFile)) {
        const QString question =
            QLatin1Char('"') + TargetFile + QLatin1Char('"') + tr8(" already exists. Do you want to replace it?");
        if (!dialogs || !dialogs->AskReplace(question))
            return false;
    }
    WriteLine(JournalText(Rec, ExportMode));
    return true;
}

bool Tfrm_SvToWav::ExportWav()
{
    progressOpen(Title("Converting to WAV"));
    UnpackRecord();
    progressClose();
    return Unpacked;
}

bool Tfrm_SvToWav::ExportMp3()
{
    const QString finalFile = TargetFile;
    TargetFile = Mp3TempFile();
    progressOpen(Title("Converting to MP3"));
    UnpackRecord();
    const QString scratch = TargetFile;
    TargetFile = finalFile;
    if (!Unpacked) {
        progressClose();
        if (!StopSelection)
            showError(tr8("Record unpacking is impossible!"), tr8("Unpacking error."));
        return false;
    }
    Unpacked = false;
    if (IExportDialogs* d = dialogs_.Get())
        d->ProgressStatus(tr8("Converting to MP3"));
    progressMove(0, 100);
    TToMP3Thr worker;
    worker.Source = scratch;
    worker.Target = finalFile;
    worker.Format = ExportMode;
    worker.Tags = TMp3Tags{FromOleDate(Rec.startTime), Rec.channel, Rec.telNo, Rec.comment};
    worker.Cancel = &CancelRequested;
    if (!worker.Start()) {
        progressClose();
        fail(QStringLiteral("another MP3 conversion is still running"));
        return false;
    }
    // The worker must have ended before it goes out of scope: the wait has no time limit, and the worker ends
    // within a second of sound after a Stop.
    while (worker.Running()) {
        PauseWithMessages(WorkerPollMs);
        if (worker.Total() > 0)
            progressMove(worker.Done() * 100 / worker.Total(), 100);
    }
    progressClose();
    const TExportStep result = worker.Result();
    if (!result.ok) {
        fail(result.error);
        if (result.cancelled)
            StopSelection = true;
        else
            showError(tr8("MP3 conversion is impossible!"), result.error);
        return false;
    }
    Unpacked = true;
    return true;
}

void Tfrm_SvToWav::UnpackRecord()
{
    Unpacked = false;
    CancelRequested = false;
    if (IExportDialogs* d = dialogs_.Get())
        d->ProgressStatus(tr8("Record unpacking"));
    TExportControl control;
    control.Cancel = &CancelRequested;
    control.Progress = [this](qint64 done, qint64 total) {
        progressMove(done, total);
        DispatchEvents();
    };
    const TUnpackResult r = UnpackToWav(ExportSourceOf(Rec, Places), TargetFile, control);
    Unpacked = r.ok;
    if (!r.ok) {
        fail(r.error);
        if (r.cancelled)
            StopSelection = true;
    }
}
