#include "browser/Tfrm_SvDbGr.h"

#include "drives/DriveCheck.h"
#include "config/Cfg.h"
#include "config/PasswordGate.h"
#include "config/TRegDisp.h"
#include "db/DateTimeFormat.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TableTriple.h"
#include "i18n/TDict.h"
#include "pack/RecordExport.h"
#include "search/CallSources.h"
#include "search/ICallIndex.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/CallLength.h"
#include "kernel/Journal.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"
#include "kernel/ErrorNotifier.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The pack thread checks every row it appends against a table's checks, under its data source's lock; they
// change under that lock too.
template <typename Change> void changeChecks(TPVXTable& table, Change&& change)
{
    if (TPVXDataSource* ds = table.DataSource()) {
        DataLock lock(ds->Mutex());
        change();
    } else {
        change();
    }
}

const QString GridSection = QStringLiteral("Cfg.DB_Gr");

// The journal line for a record about to be deleted: its channel, start and length, and who deletes it.
QString deletedRecordLine(TPVXDataSource& ds, uint32_t recNo, const QString& table)
{
    int64_t channel = 0;
    double start = 0;
    double length = 0;
    {
        DataLock lock(ds.Mutex());
        ds.LoadRecord(recNo);
        const TTableFields& f = ds.StoredFields();
        if (const TField* field = f.FieldByName(QStringLiteral("Chanel")))
            field->Value().ToInt64(channel);
        if (const TField* field = f.FieldByName(QStringLiteral("StartTime")))
            field->Value().ToDouble(start);
        if (const TField* field = f.FieldByName(QStringLiteral("LenTime")))
            field->Value().ToDouble(length);
    }
    return Dict()
        .Translate(QStringLiteral("Record deleted: %1, record %2, channel %3, %4, length %5, by %6"))
        .arg(table)
        .arg(recNo)
        .arg(channel)
        .arg(DateTimeFormat::Format(
            DateTimeFormat::RegionalShortDate() + QLatin1Char(' ') + DateTimeFormat::RegionalLongTime(), start))
        .arg(CallLengthText(CallSeconds(length)))
        .arg(JournalUser());
}
const QString ModeSection = QStringLiteral("Cfg.DB_Mode");
const QString ServerSection = QStringLiteral("Server");
const QString MenuBarName = QStringLiteral("pnl_Menu");

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// The hint of an action whose work another window brings (completed with that window's name).
const char* const kComesWith = "Not available yet: it comes with the";

QString comesWith(const char* what)
{
    return Dict().Translate(QLatin1String(kComesWith)) + QLatin1Char(' ') + Dict().Translate(QLatin1String(what));
}

QString notIn(const char* mode)
{
    return Dict().Translate(QLatin1String(mode));
}

// The actions that would start a second job on the rows a job works on, or take those rows away under it.
bool JobBlocks(TDbGrAction action)
{
    // Statistics, the journal, the settings and a manual backup fall to the default and stay open
    // while a job runs.
    switch (action) {
    case TDbGrAction::Play:
    case TDbGrAction::ExportWav:
    case TDbGrAction::ExportMp3:
    case TDbGrAction::ToArchive:
    case TDbGrAction::Delete:
    case TDbGrAction::CallerId:
    case TDbGrAction::ViewBackup:
    case TDbGrAction::ViewArchive: return true;
    default: return false;
    }
}

const char* const kArchiveBusy = "The archive is still busy with the records sent before.";
const char* const kModeActions[] = {"View &Main DataBase", "View &BackUp", "View &Archive"};

} // namespace

Tfrm_SvDbGr::Tfrm_SvDbGr(QObject* parent)
    : Tfrm_SvDbGr(std::make_unique<TRecordingStore>(), nullptr, parent)
{
}

Tfrm_SvDbGr::Tfrm_SvDbGr(TRecordingStore& store, QObject* parent)
    : Tfrm_SvDbGr(nullptr, &store, parent)
{
}

Tfrm_SvDbGr::Tfrm_SvDbGr(std::unique_ptr<TRecordingStore> own, TRecordingStore* shared, QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvDbGr"),
                  TWindowBounds{.SaveSize = true,
                                .SavePos = true,
                                .SaveVisible = true,
                                .Left = 112,
                                .Top = 0,
                                .Width = 440,
                                .Height = 394,
                                .Visible = false},
                  TWindowEvents{.CompleteIni = true, .CompleteLoad = true, .Dflt = true, .Load = true, .Save = true},
                  parent)
    , ownStore_(std::move(own))
    , store_(shared ? *shared : *ownStore_)
    , ClientMode(store_.RunMode())
    , ds_Main(store_.MainSource())
{
    ShowStatus(Dict().Translate(QStringLiteral("Init")));
    SelectedDate = QDate::currentDate();
    FindTimeValue = QTime::currentTime();
    tbl_Gr.SetDataSource(&ds_Main);
    Grid.AutoRefresh = AutoRefresh;
    CheckDrive = [](const QString& folder, bool clientMode, QString* message) {
        return DriveCheck::CheckDrive(folder, clientMode, message);
    };
    installTimeCheck();
    connect(&Jobs, &TDbJobState::BusyChanged, this, &Tfrm_SvDbGr::ActionsChanged);
    connect(&Grid, &TPVXGridModel::RecordWritten, this, &Tfrm_SvDbGr::NoteRowWritten);
    connect(&Grid, &TPVXGridModel::RecordsDeleted, this, &Tfrm_SvDbGr::NoteRowsDeleted);
    const auto recovered = [this](int copy) {
        return [this, copy](TZnEdTbl* t) {
            TableRecovered(copy, t->DataSource()->TableName(), t->DataSource() == &ds_Main);
        };
    };
    tbl_Gr.ZnRest0 = recovered(0);
    tbl_Gr.ZnRest1 = recovered(1);
    tbl_Gr.ZnRest2 = recovered(2);
    tbl_Gr.ZnMapRebuilt = [](TZnEdTbl* t) { WriteLine(TZnEdTbl::MapRebuiltText(t->DataSource()->TableName())); };
}

bool Tfrm_SvDbGr::OpenDay(const QDate& day, bool create)
{
    const QString name = TZnEdTbl::DayTableName(day);
    filterDirty_ = true;
    bool opened = true;
    if (tbl_Gr.DataSource() != &ds_Main) {
        tbl_Gr.Close();
        tbl_Gr.SetDataSource(&ds_Main);
    }
    const QString dbDir = ClientMode.Folders()->dbDir;
    if (ds_Main.Active() && ds_Main.TableName() == name && ds_Main.DatabaseName() == dbDir) {
        // The pack pipeline holds today's table open already: the list joins it.
        tbl_Gr.SetActive(true);
    } else {
        tbl_Gr.Close();
        ds_Main.SetActive(false);
        ds_Main.SetDatabaseName(dbDir);
        ds_Main.SetReadOnly(ClientMode);
        // Another recorder's folder is only read: no folder and no table is made there.
        if (!ClientMode)
            QDir().mkpath(dbDir);
        opened = tbl_Gr.OpenDay(create && !ClientMode, day);
    }
    // Filtered at once, so the refreshes that follow appends find the list's conditions in force.
    if (opened)
        RefreshView(false);
    return opened;
}

bool Tfrm_SvDbGr::OpenDayView(const QDate& day)
{
    const QString name = TZnEdTbl::DayTableName(day);
    SelectedDate = day;
    filterDirty_ = true;
    bool opened = false;
    if (DbMode == TDbMode::Main) {
        const QString dbDir = ClientMode.Folders()->dbDir;
        if (!ClientMode && ds_Main.Active() && ds_Main.TableName() == name && ds_Main.DatabaseName() == dbDir) {
            tbl_Gr.Close();
            tbl_Gr.SetDataSource(&ds_Main);
            tbl_Gr.SetActive(true);
            opened = true;
        } else {
            // Another day (or a server's day in client mode): its own data source, so the packing cursor on
            // ds_Main goes on appending to today's table.
            tbl_Gr.Close();
            ds_View.SetActive(false);
            ds_View.SetDatabaseName(dbDir);
            ds_View.SetReadOnly(ClientMode);
            tbl_Gr.SetDataSource(&ds_View);
            opened = tbl_Gr.OpenDay(false, day);
        }
    } else {
        tbl_Gr.Close();
        TPVXDataSource* ds = nullptr;
        const TDbModeSource& source = modeSources_[DbModeIndex(DbMode)];
        if (source.DataSource)
            ds = source.DataSource(day);
        if (ds) {
            ds->SetActive(false);
            ds->SetReadOnly(ClientMode);
            tbl_Gr.SetDataSource(ds);
            tbl_Gr.SetActive(true);
            // The cursor becomes active when its data source opens (a backup day or the archive that does not
            // open shows an empty list).
            try {
                ds->SetActive(true);
                opened = true;
            } catch (const EDbError&) {
            }
        } else {
            tbl_Gr.SetDataSource(&ds_View);
        }
    }
    if (opened)
        RefreshView(false);
    Q_EMIT ViewOpened();
    return opened;
}

bool Tfrm_SvDbGr::OpenCall(TDbMode mode, const QDate& day, uint32_t recNo)
{
    if (mode != DbMode && !SetDbMode(mode))
        return false;
    if (!OpenDayView(day))
        return false;
    int row = Grid.RowOfRecNo(recNo);
    if (row < 0 && (!ChannelFilter.isEmpty() || TimeOn)) {
        SetChannelFilter(0);
        SetTimeFilter(false, TimeFrom, TimeTo);
        row = Grid.RowOfRecNo(recNo);
    }
    if (row < 0)
        return false;
    Grid.SetCurrentRow(row);
    return true;
}

void Tfrm_SvDbGr::NewDayStarting()
{
    viewOnMainAtNewDay_ = DbMode == TDbMode::Main && tbl_Gr.DataSource() == &ds_Main;
    marksAtNewDay_ = viewOnMainAtNewDay_ ? Grid.MarkedRecNos() : std::vector<uint32_t>{};
}

void Tfrm_SvDbGr::NewDayStarted(const QDate& endedDay, const QDate& newDay)
{
    if (!viewOnMainAtNewDay_)
        return;
    // Cleared before the work, so a second NewDayStarted without its NewDayStarting does nothing.
    viewOnMainAtNewDay_ = false;
    try {
        // The player or a job works on the rows of the day that ended: the view stays there, marks and all.
        if (Jobs.Busy() || (ViewInUse && ViewInUse())) {
            // The marks are kept as record numbers, which fit again because the same day's table
            // is opened. With ds_Main moved on to the new day, OpenDayView reads the ended day
            // through ds_View. If it does not open, no marks are set.
            if (OpenDayView(endedDay))
                Grid.MarkRecNos(marksAtNewDay_);
        } else {
            OpenDayView(newDay);
        }
    } catch (const std::exception& e) {
        ShowErrorAndJournal(QStringLiteral("OpenDayView"), QString::fromUtf8(e.what()));
    }
    marksAtNewDay_.clear();
}

void Tfrm_SvDbGr::ReopenAtExit()
{
    try {
        if (DbMode != TDbMode::Main)
            SetDbMode(TDbMode::Main);
        OpenDayView(SelectedDate);
    } catch (const std::exception& e) {
        WriteLine(QStringLiteral("OpenDayView: ") + QString::fromUtf8(e.what()));
    }
}

QString Tfrm_SvDbGr::ModeFolder(TDbMode mode) const
{
    if (mode == TDbMode::Main)
        return ClientMode.Folders()->dbDir;
    const TDbModeSource& source = modeSources_[DbModeIndex(mode)];
    return source.Folder ? source.Folder() : QString();
}

bool Tfrm_SvDbGr::SetDbMode(TDbMode mode)
{
    if (DbModeIndex(mode) >= DbModeCount || checkingDrive_ || Jobs.Busy())
        return false;
    if (mode != TDbMode::Main && !modeSources_[DbModeIndex(mode)].DataSource)
        return false;
    checkingDrive_ = true;
    QString why;
    const bool passed = !CheckDrive || CheckDrive(ModeFolder(mode), ClientMode, &why);
    checkingDrive_ = false;
    if (!passed) {
        // A check refused because another one runs has no message: that one's box speaks.
        if (!why.isEmpty()) {
            if (IDbGrDialogs* d = dialogs_.Get())
                d->Alert(why);
        }
        return false;
    }
    WriteLine(QString(QLatin1String(kModeActions[DbModeIndex(mode)])).remove(QLatin1Char('&')));
    DbMode = mode;
    ApplySettings();
    Q_EMIT ActionsChanged();
    return true;
}

bool Tfrm_SvDbGr::ChooseMode(TDbMode mode)
{
    if (mode == TDbMode::Backup && !PasswordPassed(pwArchiveBackUp, QStringLiteral("BackUp")))
        return false;
    if (mode == TDbMode::Archive && !PasswordPassed(pwArchiveBackUp, QStringLiteral("Archive")))
        return false;
    if (!SetDbMode(mode))
        return false;
    if (mode == TDbMode::Archive)
        OpenDayView(SelectedDate);
    else
        FindDate();
    return true;
}

// ---- the work of other parts -------------------------------------------------------------------------------

TDbGrWorkFn::TDbGrWorkFn(Tfrm_SvDbGr& database, TDbGrWork work, std::function<void(const TDbGrRequest&)> run)
    : run_(std::move(run))
    , registration_(database.ProvideWork(work, *this))
{
}

TRegistration Tfrm_SvDbGr::ProvideWork(TDbGrWork work, IDbGrWork& impl)
{
    auto inner = std::make_shared<TRegistration>(work_[size_t(work)].Register(impl));
    Q_EMIT ActionsChanged();
    // What the actions may do changes again when the work goes (unless the window went first).
    return TRegistration([inner, self = QPointer<Tfrm_SvDbGr>(this)] {
        inner->Reset();
        if (self)
            Q_EMIT self->ActionsChanged();
    });
}

bool Tfrm_SvDbGr::WorkProvided(TDbGrWork work) const
{
    return work_[size_t(work)].Get() != nullptr;
}

bool Tfrm_SvDbGr::runWork(TDbGrWork work, const TDbGrRequest& request) const
{
    IDbGrWork* impl = work_[size_t(work)].Get();
    if (!impl)
        return false;
    impl->Run(work, request);
    return true;
}

bool Tfrm_SvDbGr::ShowPackWindow()
{
    return runWork(TDbGrWork::PackWindow, {});
}

void Tfrm_SvDbGr::SetModeSource(TDbMode mode, TDbModeSource source)
{
    if (mode == TDbMode::Backup || mode == TDbMode::Archive)
        modeSources_[DbModeIndex(mode)] = std::move(source);
    Q_EMIT ActionsChanged();
}

QString Tfrm_SvDbGr::Unavailable(TDbGrAction action) const
{
    const bool archive = DbMode == TDbMode::Archive;
    if (Jobs.Busy() && JobBlocks(action))
        return TDbJobState::BusyText();
    switch (action) {
    case TDbGrAction::Play: return WorkProvided(TDbGrWork::Play) ? QString() : comesWith("player");
    case TDbGrAction::ExportWav:
    case TDbGrAction::ExportMp3: return WorkProvided(TDbGrWork::Export) ? QString() : comesWith("record export");
    case TDbGrAction::ToArchive:
        if (!WorkProvided(TDbGrWork::ToArchive))
            return comesWith("archive");
        if (ClientMode)
            return notIn("Not in client mode");
        if (archive)
            return notIn("Not in archive mode");
        return ArchiveBusy && ArchiveBusy() ? notIn(kArchiveBusy) : QString();
    case TDbGrAction::Delete: return ClientMode ? notIn("Not in client mode") : QString();
    case TDbGrAction::CallerId: return WorkProvided(TDbGrWork::CallerId) ? QString() : comesWith("caller-ID lookup");
    case TDbGrAction::Statistics:
        if (!WorkProvided(TDbGrWork::Statistics))
            return comesWith("statistics");
        return archive ? notIn("Not in archive mode") : QString();
    case TDbGrAction::Journal: return WorkProvided(TDbGrWork::Journal) ? QString() : comesWith("journal window");
    case TDbGrAction::Settings: return WorkProvided(TDbGrWork::Settings) ? QString() : comesWith("settings dialog");
    case TDbGrAction::ViewBackup:
        return modeSources_[DbModeIndex(TDbMode::Backup)].DataSource ? QString() : comesWith("backup");
    case TDbGrAction::ViewArchive:
        return modeSources_[DbModeIndex(TDbMode::Archive)].DataSource ? QString() : comesWith("archive");
    case TDbGrAction::DoBackup:
        if (!WorkProvided(TDbGrWork::Backup))
            return comesWith("backup");
        return ClientMode ? notIn("Not in client mode") : QString();
    }
    return QString();
}

bool Tfrm_SvDbGr::PasswordPassed(int slot, const QString& label) const
{
    // The window's own prompt keeps the question over the database window; the gate decides.
    return PasswordGate().Pass(slot, label, dialogs_.Get());
}

IDbGrDialogs* Tfrm_SvDbGr::dialogsFor(const QString& asked) const
{
    IDbGrDialogs* d = dialogs_.Get();
    if (!d)
        WriteLine(Dict().Translate(QStringLiteral("No window to ask: %1 (taken as No)")).arg(asked));
    return d;
}

void Tfrm_SvDbGr::Inform(const QString& title, const QString& text, int delayMs) const
{
    if (IDbGrDialogs* d = dialogs_.Get())
        d->Inform(title, text, delayMs);
    else
        WriteLine(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

bool Tfrm_SvDbGr::OpenDatabaseWindow()
{
    if (!PasswordPassed(pwDatabase, QStringLiteral("Database")))
        return false;
    // The window is asked to show before the refresh, because RefreshView on a hidden view only
    // notes that a refresh is waiting.
    Q_EMIT ShowRequested();
    RefreshView(false);
    return true;
}

std::vector<uint32_t> Tfrm_SvDbGr::SelectedRecNos() const
{
    // Marked rows win; without marks the current row stands in for them. The result is empty only
    // when there is neither, and the callers must expect that.
    std::vector<uint32_t> recNos = Grid.MarkedRecNos();
    if (recNos.empty() && Grid.CurrentRow() >= 0)
        recNos.push_back(Grid.RecNoOfRow(Grid.CurrentRow()));
    return recNos;
}

bool Tfrm_SvDbGr::recordsAction(int slot, const char* label,
                                const std::function<void(const std::vector<uint32_t>&)>& work)
{
    if (!Grid.Table() || !Grid.Table()->Active())
        return false;
    // Collected before the password window, so the work gets the rows that were chosen when the
    // command came. With nothing selected no password is asked.
    const std::vector<uint32_t> recNos = SelectedRecNos();
    if (recNos.empty() || !PasswordPassed(slot, QString::fromLatin1(label)))
        return false;
    // Export and the unpacking for the external player run here, dispatching events: the row actions wait.
    const TDbJob job(Jobs);
    work(recNos);
    return true;
}

bool Tfrm_SvDbGr::PlaySelected()
{
    if (!Unavailable(TDbGrAction::Play).isEmpty())
        return false;
    return recordsAction(pwPlay, "Playing", [this](const auto& recNos) {
        runWork(TDbGrWork::Play, {.table = Grid.Table(), .recNos = recNos});
    });
}

bool Tfrm_SvDbGr::ExportSelected(int kind)
{
    if (!Unavailable(TDbGrAction::ExportWav).isEmpty())
        return false;
    return recordsAction(
        pwExport, kind == 1 ? "Converting to MP3" : "Converting to WAV", [this, kind](const auto& recNos) {
            runWork(TDbGrWork::Export, {.table = Grid.Table(), .recNos = recNos, .kind = kind == 1 ? 1 : 0});
        });
}

bool Tfrm_SvDbGr::SendToArchive()
{
    if (const QString why = Unavailable(TDbGrAction::ToArchive); !why.isEmpty()) {
        // A request while the archive works (a shortcut pressed again) is answered, not dropped unseen.
        if (ArchiveBusy && ArchiveBusy())
            if (IDbGrDialogs* d = dialogs_.Get())
                d->Alert(why);
        return false;
    }
    return recordsAction(pwArchiveBackUp, "Archive", [this](const auto& recNos) {
        runWork(TDbGrWork::ToArchive, {.table = Grid.Table(), .recNos = recNos});
    });
}

namespace {

TCallSourceKind callSourceOf(TDbMode mode)
{
    switch (mode) {
    case TDbMode::Main: return TCallSourceKind::Main;
    case TDbMode::Backup: return TCallSourceKind::Backup;
    case TDbMode::Archive: return TCallSourceKind::Archive;
    }
    return TCallSourceKind::Main;
}

} // namespace

void Tfrm_SvDbGr::NoteRowWritten(uint32_t recNo)
{
    ICallIndex* index = store_.CallIndex();
    TPVXDataSource* ds = tbl_Gr.DataSource();
    TCallRow row;
    if (index && ds && CallSources::ReadRow(*ds, recNo, row))
        index->Update({callSourceOf(DbMode), QDir::cleanPath(ds->FullPath())}, row);
}

void Tfrm_SvDbGr::NoteRowsDeleted(const std::vector<uint32_t>& recNos)
{
    ICallIndex* index = store_.CallIndex();
    const TPVXDataSource* ds = tbl_Gr.DataSource();
    if (!index || !ds)
        return;
    const TCallTable table{callSourceOf(DbMode), QDir::cleanPath(ds->FullPath())};
    for (const uint32_t recNo : recNos)
        index->Remove(table, recNo);
}

bool Tfrm_SvDbGr::DeleteSelected()
{
    if (!Unavailable(TDbGrAction::Delete).isEmpty() || Grid.MarkCount() == 0 || !Grid.Table()
        || !Grid.Table()->Active())
        return false;
    const QString question = Dict().Translate(QStringLiteral("Are you sure to delete record(s)?"));
    const int count = Grid.MarkCount();
    IDbGrDialogs* d = dialogsFor(question);
    if (!d || !d->Confirm(question, Dict().Translate(QStringLiteral("Calls to delete: %1")).arg(count)))
        return false;
    if (!PasswordPassed(pwDeleteRecords, QStringLiteral("Delete record(s)")))
        return false;
    // The journal keeps which records went and who deleted them, before they go.
    if (TPVXDataSource* ds = Grid.Table()->DataSource()) {
        try {
            for (uint32_t recNo : Grid.MarkedRecNos())
                WriteLine(deletedRecordLine(*ds, recNo, ds->TableName()));
        } catch (const EDbError&) {
            // A record that cannot be read is still deleted; the grid's own delete reports the table's trouble.
        }
    }
    Grid.DeleteMarked();
    RefreshView(false);
    ShowStatus(Dict().Translate(QStringLiteral("Calls deleted: %1")).arg(count));
    return true;
}

bool Tfrm_SvDbGr::StartCallerId()
{
    if (!Unavailable(TDbGrAction::CallerId).isEmpty())
        return false;
    runWork(TDbGrWork::CallerId, {});
    return true;
}

bool Tfrm_SvDbGr::ShowStatistics()
{
    if (!Unavailable(TDbGrAction::Statistics).isEmpty() || !PasswordPassed(pwStatistics, QStringLiteral("Statisics")))
        return false;
    WriteLine(QStringLiteral("View statistics"));
    runWork(TDbGrWork::Statistics, {});
    return true;
}

bool Tfrm_SvDbGr::ShowJournal()
{
    if (!Unavailable(TDbGrAction::Journal).isEmpty()
        || !PasswordPassed(pwSystemJournal, QStringLiteral("System journal")))
        return false;
    runWork(TDbGrWork::Journal, {});
    return true;
}

bool Tfrm_SvDbGr::OpenSettings()
{
    if (!Unavailable(TDbGrAction::Settings).isEmpty() || !PasswordPassed(pwSettings, QStringLiteral("Settings")))
        return false;
    runWork(TDbGrWork::Settings, {});
    ApplySettings();
    return true;
}

bool Tfrm_SvDbGr::DoBackup()
{
    if (!Unavailable(TDbGrAction::DoBackup).isEmpty() || !PasswordPassed(pwArchiveBackUp, QStringLiteral("BackUp")))
        return false;
    runWork(TDbGrWork::Backup, {.day = SelectedDate});
    return true;
}

bool Tfrm_SvDbGr::FindDate()
{
    if (DbMode == TDbMode::Archive)
        return FindTimeAt(FindTimeValue);
    if (Jobs.Busy()) {
        ShowStatus(TDbJobState::BusyText()); // the job's rows stay where they are
        return false;
    }
    QDate day = SelectedDate;
    IDbGrDialogs* d = dialogsFor(Dict().Translate(QStringLiteral("&Find date")).remove(QLatin1Char('&')));
    if (!d || !d->AskDate(day))
        return false;
    bool opened = false;
    try {
        opened = OpenDayView(day);
    } catch (const std::exception& e) {
        ShowErrorAndJournal(QStringLiteral("OpenDayView"), QString::fromUtf8(e.what()));
        return false;
    }
    if (!opened)
        Inform(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ATTENTION !!!"),
               Dict().Translate(QStringLiteral("Database")) + QStringLiteral(" \"") + TZnEdTbl::DayTableName(day)
                   + QStringLiteral("\" (") + DayText(day) + QLatin1Char(')')
                   + Dict().Translate(QStringLiteral(" not found.")),
               5000);
    return opened;
}

bool Tfrm_SvDbGr::FindTime()
{
    QTime time = FindTimeValue;
    IDbGrDialogs* d = dialogsFor(Dict().Translate(QStringLiteral("Find &time")).remove(QLatin1Char('&')));
    if (!d || !d->AskTime(time))
        return false;
    FindTimeValue = time;
    return FindTimeAt(time);
}

bool Tfrm_SvDbGr::FindTimeAt(const QTime& time)
{
    // The time as a fraction of a day, the unit of StartTime's decimal part: 06:00 is 21600000 ms,
    // which gives 0.25.
    const double dayFraction = time.msecsSinceStartOfDay() / 86400000.0;
    return Grid.FindValue(TVariant(dayFraction), QStringLiteral("StartTime"), QStringLiteral("hh:nn"));
}

// ---- filters ----------------------------------------------------------------------------------------------

void Tfrm_SvDbGr::SetTimeFilter(bool on, const QTime& from, const QTime& to)
{
    TimeOn = on;
    if (from.isValid())
        TimeFrom = from;
    if (to.isValid())
        TimeTo = to;
    installTimeCheck();
    filterDirty_ = true;
    RefreshView(false);
    Q_EMIT FiltersChanged();
}

bool Tfrm_SvDbGr::TimeOfDayPasses(double startTime) const
{
    // Builds a check for each call from the current bounds; the list itself uses the one set by
    // installTimeCheck.
    return !TimeOn || TimeOfDayCheck(TimeFrom, TimeTo)(startTime);
}

std::function<bool(double)> Tfrm_SvDbGr::TimeOfDayCheck(const QTime& fromTime, const QTime& toTime)
{
    const int from = fromTime.msecsSinceStartOfDay() / 1000, to = toTime.msecsSinceStartOfDay() / 1000;
    return [from, to](double startTime) {
        if (!std::isfinite(startTime))
            return false;
        // The second of the day the record shows (rounded to the millisecond first: 22:00:00 is often stored
        // a hair below), so that bounds given in whole seconds include their whole second. Dates after 1899 are
        // positive: their whole day and the rounding are taken by conversions, without a call per record (a
        // half-up rounding, as lround of a number that is not negative).
        const double fraction = startTime >= 0 && startTime < 1e9 ? startTime - double(int64_t(startTime))
                                                                  : startTime - std::floor(startTime);
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): the product is never negative, where this is lround
        const int second = std::clamp(int(int64_t(fraction * 86400000.0 + 0.5)), 0, 86399999) / 1000;
        if (from <= to)
            return second >= from && second <= to;
        return second >= from || second <= to; // a range over midnight (22:00 to 06:00)
    };
}

QString Tfrm_SvDbGr::TimeFilterText() const
{
    if (!TimeOn)
        return QString();
    return TimeFrom.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ")
        + TimeTo.toString(QStringLiteral("HH:mm:ss"));
}

void Tfrm_SvDbGr::installTimeCheck()
{
    // Set while the filter is on only, so a list without it keeps the filter's fastest path.
    changeChecks(tbl_Gr, [this] {
        if (TimeOn)
            tbl_Gr.FieldCheck = {QStringLiteral("StartTime"), TimeOfDayCheck(TimeFrom, TimeTo)};
        else
            tbl_Gr.FieldCheck = {};
    });
}

void Tfrm_SvDbGr::SetViewShown(bool shown)
{
    viewShown_ = shown;
    // Refreshes that came while the window was hidden are made up by a single one, as the flag
    // does not count them.
    if (shown && refreshWaiting_) {
        refreshWaiting_ = false;
        RefreshView(false);
    }
}

// With onlyIfAuto the call is the light one for new rows: it respects AutoRefresh and may leave
// the filtered list alone. Without it an active list in a shown window is filtered anew.
void Tfrm_SvDbGr::RefreshView(bool onlyIfAuto)
{
    // The write positions are taken whatever happens to the list: SoundAvailable answers other parts from them.
    takeRingPositions();
    if (onlyIfAuto && !AutoRefresh)
        return;
    if (!viewShown_) {
        // Nobody looks: the day is read again when the window is shown.
        refreshWaiting_ = true;
        return;
    }
    // A refresh after an append with the conditions unchanged leaves the list to the cursor, which has taken
    // the new row in already: filtering again would rebuild the whole list and cost the user the marks, the
    // scroll position and an edit being typed.
    const bool sameConditions = !filterDirty_ && tbl_Gr.Filtered() && tbl_Gr.FilterText() == ViewFilterText();
    // The bounds must be in place before FilterBy, which builds the list with them.
    installAvailability();
    try {
        if (tbl_Gr.Active() && !(onlyIfAuto && sameConditions)) {
            tbl_Gr.FilterBy(ViewFilterText());
            // Reached only when FilterBy has not thrown, so after a failure the flag stays set and
            // the next refresh filters again.
            filterDirty_ = false;
        }
        refreshAllCursor();
    } catch (const std::exception&) {
        // The list keeps its last state; the next refresh tries again.
    }
    // Raised after a caught failure as well, but not when the refresh was put off or automatic
    // refresh is off.
    Q_EMIT ViewRefreshRequested();
}

void Tfrm_SvDbGr::takeRingPositions()
{
    const IRecordingReader& reader = store_;
    for (int ch = 1; ch <= MaxChannels; ++ch)
        ringPos_[size_t(ch)] = RingWritePos ? RingWritePos(ch) : reader.RingWritePos(ch);
}

namespace {

// A whole number field of the current record; false when it cannot be read.
bool readWhole(const TPVXTable& table, const QString& field, int64_t& value)
{
    try {
        return table.FieldValue(field).ToInt64(value);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool Tfrm_SvDbGr::SoundAvailable(TPVXTable& table, int channel) const
{
    if (DbMode != TDbMode::Main)
        return true;
    int64_t startPos = 0;
    if (channel < 1 || channel > MaxChannels || !readWhole(table, QStringLiteral("StartPos"), startPos))
        return false;
    return SoundInRing(startPos, ringPos_[size_t(channel)], ClientMode.Folders()->ringRecords[size_t(channel)]);
}

void Tfrm_SvDbGr::installAvailability()
{
    // Main mode only. The ring rule (SoundInRing: fewer than the ring's records written since the start) as a
    // bound per channel: a record is still held when its start lies above the write position less the ring's
    // size. One number per channel, so the filter checks it in a tight pass over the columns.
    TPVXTable::TBoundCheck check;
    if (DbMode == TDbMode::Main) {
        check.KeyField = QStringLiteral("Chanel");
        check.ValueField = QStringLiteral("StartPos");
        check.Above.assign(size_t(MaxChannels) + 1, std::numeric_limits<int64_t>::max()); // not in use: none
        const std::shared_ptr<const TRunFolders> folders = ClientMode.Folders();
        for (int ch = 1; ch <= std::min(folders->channels, MaxChannels); ++ch) {
            const qint64 written = ringPos_[size_t(ch)];
            check.Above[size_t(ch)] =
                written < 0 ? std::numeric_limits<int64_t>::min() : written - folders->ringRecords[size_t(ch)];
        }
    }
    changeChecks(tbl_Gr, [&] { tbl_Gr.BoundCheck = check; });
    changeChecks(tbl_All, [&] { tbl_All.BoundCheck = check; });
}

void Tfrm_SvDbGr::refreshAllCursor()
{
    // tbl_All follows the list's source; when the list is closed it is detached too.
    TPVXDataSource* ds = tbl_Gr.Active() ? tbl_Gr.DataSource() : nullptr;
    if (tbl_All.DataSource() != ds) {
        tbl_All.SetActive(false);
        tbl_All.SetDataSource(ds);
    }
    if (!ds)
        return;
    tbl_All.SetActive(true);
    // Its list depends on the ring bounds alone (appends, rewrites and deletes reach it as they happen, another
    // table activates it anew): the same bounds on the same data source give the same list.
    if (!tbl_All.Filtered())
        tbl_All.SetFiltered(true);
    else if (allBounds_ != tbl_All.BoundCheck.Above || allSource_ != ds)
        tbl_All.RebuildFilteredList();
    // Noted after the rebuild, so one that throws leaves the old values and is tried again at the
    // next refresh.
    allBounds_ = tbl_All.BoundCheck.Above;
    allSource_ = ds;
}

int Tfrm_SvDbGr::AllCount() const
{
    // Between a change of the list's source and the next refresh tbl_All may still sit on the
    // former table; its count is then not given out and 0 is returned.
    return tbl_All.Active() && tbl_All.DataSource() == tbl_Gr.DataSource() ? tbl_All.RecordCount() : 0;
}

void Tfrm_SvDbGr::SetChannelFilter(int entry)
{
    ChannelEntry = std::max(0, entry);
    ChannelFilter = ChannelEntry > 0 ? QStringLiteral("Chanel=%1").arg(ChannelEntry) : QString();
    RefreshView(false);
    Q_EMIT FiltersChanged();
}

QString Tfrm_SvDbGr::ViewFilterText() const
{
    // RefreshView compares this text with the cursor's FilterText, so both must come from here in
    // the same form, such as "Chanel=3;".
    return ChannelFilter + QLatin1Char(';');
}

void Tfrm_SvDbGr::TableRecovered(int copy, const QString& tableName, bool packTable)
{
    WriteLine(QStringLiteral("Recover the copy-%1 DB: ").arg(copy) + tableName);
    if ((copy != 1 && copy != 2) || !packTable)
        return;
    store_.RestoreDayState(tableName, ClientMode.Folders()->dbDir);
}

void Tfrm_SvDbGr::ShowStatus(const QString& text)
{
    status_ = text;
    Q_EMIT StatusChanged(text);
}

void Tfrm_SvDbGr::ClickSortSection(int index)
{
    if (index < 1 || index > 5) {
        SortIndex = 0;
        SortDescending = false;
    } else if (index == SortIndex) {
        SortDescending = !SortDescending;
    } else {
        SortIndex = index;
        SortDescending = false;
    }
}

QString Tfrm_SvDbGr::DayText(const QDate& day)
{
    // In digits, as the grid shows its days: a month name would stay in the locale's language whatever the
    // program's language is.
    QString format = DateTimeFormat::RegionalShortDate();
    if (format.contains(QStringLiteral("mmm"), Qt::CaseInsensitive))
        format = QStringLiteral("dd.mm.yyyy");
    return DateTimeFormat::Format(format, ToOleDate(day));
}

QString Tfrm_SvDbGr::Caption() const
{
    static const char* const modeNames[] = {"Main DataBase", "BackUp", "Archive"};
    QString caption = Tfrm_SvMain::AppTitle() + QStringLiteral(" - ")
        + Dict().Translate(QLatin1String(modeNames[DbModeIndex(DbMode)]));
    // The archive holds every day; the main database and a backup show one.
    if (DbMode != TDbMode::Archive && SelectedDate.isValid())
        caption += QStringLiteral(" - ") + DayText(SelectedDate);
    return caption;
}

void Tfrm_SvDbGr::ApplySettings()
{
    Grid.AutoRefresh = AutoRefresh;
    // The copy policy of the packing cursor.
    store_.Ledger().SetCopyPolicy(Cfg.DBCopy1_On, Cfg.DBCopy1_T, Cfg.DBCopy2_On, Cfg.DBCopy2_N);
    Q_EMIT SettingsApplied();
}

void Tfrm_SvDbGr::CfgLoad(TRegDisp* sender)
{
    const TZnIniFile* ini = sender->Ini();
    if (ini) {
        SortIndex = ini->ReadInteger(GridSection, QStringLiteral("sortByInd"), 0); // 0..5 (SettingRanges)
        SortDescending = ini->ReadBool(GridSection, QStringLiteral("sortDesc"), false);
        ColumnWidths.clear();
        // Widths out of reason (a hand-edited file) are taken as "fit to the content".
        for (const QString& w : ini->ReadString(GridSection, QStringLiteral("colWidths"), QString())
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int width = w.trimmed().toInt();
            ColumnWidths.push_back(width >= 8 && width <= 4000 ? width : 0);
        }
        ColumnWidths.resize(std::min<size_t>(ColumnWidths.size(), 5));
        AutoRefresh = ini->ReadBool(GridSection, QStringLiteral("DB_AutoRefr_On"), true);
        ClientMode = ini->ReadBool(ServerSection, QStringLiteral("ClientMode"), false);
        ServerCfg = ini->ReadString(ServerSection, QStringLiteral("ServerCFG"), QString());
        for (int c = 1; c <= MaxChannels; ++c)
            PrevBufPath[c] =
                ini->ReadString(ServerSection, QStringLiteral("PrevBufPath") + QString::number(c), QString());
    }
    DbMode = TDbMode::Main;
    MenuBarVisible = sender->LoadBarVisible(MenuBarName, true);
    ApplySettings();
}

QString Tfrm_SvDbGr::columnWidthsText() const
{
    QStringList parts;
    for (int w : ColumnWidths)
        parts << QString::number(w);
    return parts.join(QLatin1Char(','));
}

void Tfrm_SvDbGr::CfgSave(TRegDisp* sender)
{
    TZnIniFile* ini = sender->Ini();
    if (ini) {
        ini->WriteStrings(GridSection,
                          {{QStringLiteral("sortByInd"), QString::number(SortIndex)},
                           {QStringLiteral("sortDesc"), boolText(SortDescending)},
                           {QStringLiteral("colWidths"), columnWidthsText()},
                           {QStringLiteral("DB_AutoRefr_On"), boolText(AutoRefresh)}});
        ini->WriteInteger(ModeSection, QStringLiteral("DB_Mode"), int(DbMode));
        QList<QPair<QString, QString>> server;
        server.append({QStringLiteral("ClientMode"), boolText(ClientMode)});
        server.append({QStringLiteral("ServerCFG"), ServerCfg});
        for (int c = 1; c <= MaxChannels; ++c)
            server.append({QStringLiteral("PrevBufPath") + QString::number(c), PrevBufPath[c]});
        ini->WriteStrings(ServerSection, server);
    }
    sender->SaveBarVisible(MenuBarName, MenuBarVisible);
}

void Tfrm_SvDbGr::CompleteLoad()
{
    // Loading leaves the list closed; CompleteIni opens it on SelectedDate.
    tbl_Gr.Close();
}

void Tfrm_SvDbGr::CompleteIni()
{
    ShowStatus(Dict().Translate(QStringLiteral("Packing is stoped")));
    runWork(TDbGrWork::ClientModeCheck, {.toggled = false});
    try {
        OpenDay(SelectedDate, true);
    } catch (const std::exception& e) {
        ShowErrorAndJournal(QStringLiteral("OpenStartView"), QString::fromUtf8(e.what()));
    }
    ApplySettings();
    IPackControl* packing = store_.Packing();
    if (packing && packing->PackingWanted() && !ClientMode)
        packing->SwitchPackingOn();
}
