#pragma once
// Tfrm_SvDbGr: the database window (core object; its widget attaches later).
//
// Its configuration handlers read and write the window's own keys; the settings record `Cfg` is loaded and
// saved by the configuration store's own dispatcher (config/TCfgRecord), made just before this window.
//
// It shows the recording store's main data source of the recordings tables (ds_Main, folder DB_Dir), through
// which the pack pipeline appends, with the list cursor on it (tbl_Gr); the ring positions and the client mode
// flag are the store's too. At the end of the start-up it opens the start day (today's table, created when
// missing and recovered from its copies when damaged) and, when the stored packing switch is on and client
// mode is off, starts packing through the store's registered pack controls.

#include "browser/TDbJobState.h"
#include "config/Cfg.h"
#include "config/PasswordGate.h"
#include "config/TWindowCore.h"
#include "db/DbMode.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXGridModel.h"
#include "db/TZnEdTbl.h"
#include "recorder/TRecordingStore.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The window's actions whose availability the core decides (Unavailable) and whose work it hands over.
enum class TDbGrAction {
    Play, // the marked records (or the current one) to the player: work Play
    ExportWav, // the marked records to files: work Export (kind 0)
    ExportMp3, // the same as MP3 (kind 1)
    ToArchive, // the marked records to the archive: work ToArchive
    Delete, // the marked records deleted (the core's own work)
    CallerId, // the caller-ID lookup: work CallerId
    Statistics, // the statistics window: work Statistics
    Journal, // the journal window: work Journal
    Settings, // the settings dialog: work Settings
    ViewBackup, // database mode backup: SetModeSource(TDbMode::Backup, ...)
    ViewArchive, // database mode archive: SetModeSource(TDbMode::Archive, ...)
    DoBackup, // manual backup of the selected day: work Backup
};

// The work other parts of the program do behind the window's actions.
enum class TDbGrWork {
    Play, // "&Play", double click, Enter
    Export, // "Export as WAV" (kind 0), "Export as MP3" (kind 1)
    ToArchive, // "Se&nd to archive"
    Backup, // "Do &BackUp" of the selected day
    Statistics, // "&Statistics"
    CallerId, // "&CallerID"
    Journal, // "System &journal"
    Settings, // "&Settings"
    PackWindow, // the packing window (a Ctrl+click on the status line)
    ClientModeCheck, // the client mode check (toggled false at start-up, true from the settings' switch)
};
inline constexpr int DbGrWorkCount = 10;

// What an action hands over: the list cursor (its data source is the day, backup or archive shown) and the
// record numbers of the marked rows in row order (the current row's when none is marked) for Play, Export and
// ToArchive; the export kind (0 WAV, 1 MP3); the selected day for Backup; toggled for ClientModeCheck.
struct TDbGrRequest {
    TPVXTable* table = nullptr;
    std::vector<uint32_t> recNos{};
    int kind = 0;
    QDate day{};
    bool toggled = false;
};

// One part's work behind one or more actions. Runs on the UI thread; passwords and refusals (client mode,
// archive mode) are checked before it is called.
class IDbGrWork {
public:
    virtual void Run(TDbGrWork work, const TDbGrRequest& request) = 0;

protected:
    ~IDbGrWork() = default;
};

// Where a database mode's tables are: the folder the drive check looks at before the mode is entered, and the
// data source of a day (in backup mode the backup of that day; in archive mode the archive, whatever the
// day), with its folder and table name set; it may be open or closed, the window opens it (read-only in
// client mode). nullptr when the day has no table there.
struct TDbModeSource {
    std::function<QString()> Folder;
    std::function<TPVXDataSource*(const QDate& day)> DataSource;
};

// The database window's questions and messages, shown by its view. The password prompt (Ask) is the one the
// password gate uses for the window's slots.
class IDbGrDialogs : public IPasswordPrompt {
public:
    // Yes/No; detail (may be empty) is shown under the question (how many calls it concerns).
    virtual bool Confirm(const QString& question, const QString& detail) = 0;
    virtual bool AskDate(QDate& date) = 0;
    virtual bool AskTime(QTime& time) = 0;
    // A message that closes itself after delayMs.
    virtual void Inform(const QString& title, const QString& text, int delayMs) = 0;
    // An error box that waits for OK (a drive that is not ready).
    virtual void Alert(const QString& text) = 0;

protected:
    ~IDbGrDialogs() = default;
};

class Tfrm_SvDbGr;

// A work given as a function, provided while the adapter lives (the program's wiring, tests).
class TDbGrWorkFn final : public IDbGrWork {
public:
    TDbGrWorkFn(Tfrm_SvDbGr& database, TDbGrWork work, std::function<void(const TDbGrRequest& request)> run);
    void Run(TDbGrWork, const TDbGrRequest& request) override { run_(request); }

private:
    std::function<void(const TDbGrRequest&)> run_;
    TRegistration registration_;
};

class Tfrm_SvDbGr : public TWindowCore, public TOneInstance<Tfrm_SvDbGr> {
    Q_OBJECT
    std::unique_ptr<TRecordingStore> ownStore_; // made alone only; first, so that it goes last
    TRecordingStore& store_;

public:
    // Made alone (tests, tools): the window keeps a recording store of its own.
    explicit Tfrm_SvDbGr(QObject* parent = nullptr);
    // Showing the run's recording store.
    explicit Tfrm_SvDbGr(TRecordingStore& store, QObject* parent = nullptr);
    // The recording store the window shows (its own when made alone).
    TRecordingStore& Store() { return store_; }

    // Window state kept in the configuration.
    TDbMode DbMode = TDbMode::Main; // main after every load
    int SortIndex = 0; // column the list is sorted by (0 none)
    bool SortDescending = false; // the order of SortIndex turned round
    // A click on a header section (1..5; anything else: record order): the section sorted by already turns its
    // order round, another one sorts ascending.
    void ClickSortSection(int index);
    // The grid's column widths the user set, column by column (0: fitted to the content); kept in the
    // configuration, so that another day or a restart keeps them.
    std::vector<int> ColumnWidths;
    bool AutoRefresh = true; // refresh requests of other subsystems are honoured
    TRunMode& ClientMode; // browsing another recorder's databases: the store's run mode
    QString ServerCfg; // the server's configuration file in client mode
    ChannelArray<QString> PrevBufPath{}; // 1..16: the server's packed ring paths at the last client entry
    bool MenuBarVisible = true;

    // The status line.
    void ShowStatus(const QString& text);
    QString StatusText() const { return status_; }

    // Recomputes what depends on the settings (caption, sort, channel list, mode display, copy policy).
    void ApplySettings();
    // Caption: application title + " - " + the mode's name, then " - " + the day shown in the user's short date
    // format (not in archive mode, which holds every day).
    QString Caption() const;
    // A day in the user's short date format, in digits.
    static QString DayText(const QDate& day);

    // The main data source (the store's), the data source of other days of the main database, and the list
    // cursor.
    TPVXDataSource& ds_Main;
    TPVXDataSource ds_View;
    TZnEdTbl tbl_Gr;
    // The rows of the list as the grid shows them: current row and marks (the widget is its view).
    TPVXGridModel Grid;
    QDate SelectedDate;
    QTime FindTimeValue;

    // Opens the day in main mode on ds_Main (created when create is set); false when it does not exist.
    bool OpenDay(const QDate& day, bool create);
    // Opens the day in the current mode: main mode on ds_Main when it holds that day, else on ds_View without
    // creating it; backup and archive mode on their mode source. False when the day has no table (the list is
    // then empty). Read-only in client mode.
    bool OpenDayView(const QDate& day);
    // A call found by "Search all days": the mode and day of its table, with its
    // row current (the channel and time filters are lifted when they hide it). False when it is not there.
    bool OpenCall(TDbMode mode, const QDate& day, uint32_t recNo);
    // True while the player plays from the view (set by the program); a running job counts through Jobs.
    std::function<bool()> ViewInUse;
    // The pack pipeline's new-day alarm, before and after it opened the new day's table. A main-mode view of the
    // day that ended keeps that day and its marks while it is in use, and otherwise follows to the new day; a
    // view of another day or mode is left alone.
    void NewDayStarting();
    void NewDayStarted(const QDate& endedDay, const QDate& newDay);
    // The end of the run: main mode again and the selected day reopened (a failure is journalled).
    void ReopenAtExit();
    // Switches the database mode after the drive check on the mode's folder;
    // false (the mode stays) when the check fails or the mode has no source. The journal names the mode; a
    // drive that failed its check is shown in an error box (and journalled by the check).
    bool SetDbMode(TDbMode mode);
    // "View Main DataBase", "View BackUp", "View Archive": the backup and the archive ask the Archive/BackUp
    // password (slot 8) first; after the switch the main database and the backup ask the day ("Find date"), the
    // archive opens its table. False when the password or the switch failed (nothing changed).
    bool ChooseMode(TDbMode mode);
    // Folder of a mode: DB_Dir for the main database, else its source's folder (empty without a source).
    QString ModeFolder(TDbMode mode) const;
    // Runs the drive check (replaceable by tests); the default is the drive check worker. On a failure the
    // message says why ("Drive \"/mnt/\" is not ready!").
    std::function<bool(const QString& folder, bool clientMode, QString* message)> CheckDrive;

    // ---- The work of other parts ------------------------------------------------------------------------
    // Each part that does such work provides it for as long as it lives (the latest provided serves); while
    // none is provided its action is disabled with a hint naming what brings it.
    TRegistration ProvideWork(TDbGrWork work, IDbGrWork& impl);
    bool WorkProvided(TDbGrWork work) const;
    // An archive run works: "Send to archive" waits for its end (the archive's wiring sets it and raises
    // ActionsChanged when the run starts and ends).
    std::function<bool()> ArchiveBusy;
    // The source of the backup or the archive mode (the main database has none).
    void SetModeSource(TDbMode mode, TDbModeSource source);
    // The packing window (a Ctrl+click on the status line); false when no part shows one.
    bool ShowPackWindow();
    // Why the action cannot be used now (a text in the user's language; empty when it can): its hook is missing, or
    // it is refused in client mode or in archive mode, or a job on the rows runs (Jobs). Rows are not looked at.
    QString Unavailable(TDbGrAction action) const;
    // The jobs on the rows: the hooks of Play, Export and Send to archive run holding a TDbJob (export and the
    // unpacking for the external player dispatch events meanwhile), the caller-ID hook holds one from the click to
    // the lookup's end. A change raises ActionsChanged; another day or mode is not opened meanwhile either.
    TDbJobState Jobs;

    // ---- Dialogs: registered by the view for its life (the latest registered serve) ------------------------
    // Without them nothing is asked (a question is answered No, the journal says which) and a message goes to
    // the journal only.
    TRegistration RegisterDialogs(IDbGrDialogs& dialogs) { return dialogs_.Register(dialogs); }
    // A message that closes itself after delayMs (the journal without a view).
    void Inform(const QString& title, const QString& text, int delayMs) const;
    // The password gate's decision for the slot, asked over the window (its dialogs' prompt).
    bool PasswordPassed(int slot, const QString& label) const;

    // ---- The window's actions ---------------------------------------------------------------------------
    // The main window's "Database": the password of slot 1, then the window is shown (ShowRequested) and the
    // view refreshed. False, with nothing shown, on a wrong or cancelled password.
    bool OpenDatabaseWindow();
    // The records an action works on: the marked ones, else the current one, else none.
    std::vector<uint32_t> SelectedRecNos() const;
    // A row of the shown table was written (comment, caller-ID number) or rows were deleted: the run's call
    // index (the recording store's, when one runs) takes the change at once. The grid's own edits and deletes
    // come here by themselves.
    void NoteRowWritten(uint32_t recNo);
    void NoteRowsDeleted(const std::vector<uint32_t>& recNos);
    bool PlaySelected();
    bool ExportSelected(int kind);
    bool SendToArchive();
    // After the question (and the password of slot 12): deletes the marked records. Refused in client mode.
    bool DeleteSelected();
    bool StartCallerId();
    bool ShowStatistics();
    bool ShowJournal();
    bool OpenSettings();
    bool DoBackup();
    // "Find date": the date dialog, then the day opened ("Database \"name\" not found." for 5 s when it has no
    // table); in archive mode "Find time" with the last value instead.
    bool FindDate();
    // "Find time": the time dialog, then the next record started at that hour and minute.
    bool FindTime();
    bool FindTimeAt(const QTime& time);
    // A refresh of the view asked by another part; with onlyIfAuto it happens only while AutoRefresh is on (the
    // packing pipeline after an append: the list is filtered again only when its conditions changed, the row
    // itself reaches the list through the cursor). The list cursor is filtered with ViewFilterText and the
    // time check, then the widget recounts.
    void RefreshView(bool onlyIfAuto);
    // Whether the window is shown; its widget tells as it is shown and hidden (minimised counts as hidden), and
    // without a widget the core counts as shown. A hidden window does not read its day again: a refresh asked
    // meanwhile waits, and is carried out at once (in full) when the window is shown again.
    void SetViewShown(bool shown);
    bool ViewShown() const { return viewShown_; }
    // The main bar hides into the tray or goes invisible (true), and comes back (false): the window goes with
    // it and comes back only when it was on screen before (BarHiding).
    void FollowBarHiding(bool hidden) { Q_EMIT BarHiding(hidden); }
    // The channel box: entry 0 ("All") no channel filter, entry i "Chanel=i"; then the view is refreshed.
    // Both filter setters say FiltersChanged, so the window's box and switch show what the list holds also when
    // the core changes them itself (a found call that a filter hid).
    void SetChannelFilter(int entry);
    QString ChannelFilter;
    int ChannelEntry = 0;
    // The time filter: records whose time of day lies from TimeFrom to TimeTo, both included (TimeOn).
    // It is checked on each record's time of day (the fraction of "StartTime"), never as a bound on the whole
    // date and time, so it holds for every day, the backups and the archive alike.
    bool TimeOn = false;
    QTime TimeFrom = QTime(0, 0, 0);
    QTime TimeTo = QTime(23, 59, 59);
    void SetTimeFilter(bool on, const QTime& from, const QTime& to);
    // Whether a start time (days since 30.12.1899 with the time of day as fraction) passes the time filter.
    bool TimeOfDayPasses(double startTime) const;
    // The check of a start time against a time-of-day range: whether the second of the day it shows lies from
    // `from` to `to`, both included (over midnight when `to` is before `from`).
    static std::function<bool(double startTime)> TimeOfDayCheck(const QTime& from, const QTime& to);
    // Text of the time filter for the journal and the status line ("07:00:00 - 09:30:00"), empty when off.
    QString TimeFilterText() const;
    // The list cursor's filter text: the channel condition + ";" (the time filter is a record check).
    QString ViewFilterText() const;
    // Availability of a record's sound. Backup and archive keep their sound with the record. In main mode a
    // record is listed and counted only when its channel is one in use (1..nChnl) and its sound is still in
    // the channel's packed ring: fewer than the ring's capacity (smpCBRecs) of 1024-byte records were packed
    // since its "StartPos". The write positions are read from the store at each refresh (or from RingWritePos
    // when set; -1 when unknown, which keeps every record); records appended later start at or after them and
    // stay listed.
    std::function<qint64(int channel)> RingWritePos;
    // Whether the sound of the current record of the table still exists in the present mode (the channel
    // given, not checked against nChnl). False when its fields cannot be read.
    bool SoundAvailable(TPVXTable& table, int channel) const;
    // The all-records cursor: the list's data source filtered by availability alone; it gives the "All:" count.
    TPVXTable tbl_All;
    int AllCount() const;
    // A day table was restored from copy 0, 1 or 2: journal line, and for copies 1 and 2 the day's pack state
    // becomes the current "Pack.PAR" and the pack pipeline reloads it.
    // Only the table the pack pipeline writes (ds_Main's) brings its pack state back: a past day restored while
    // it is viewed keeps the pipeline's present state, which its old state would rewind.
    void TableRecovered(int copy, const QString& tableName, bool packTable = true);

Q_SIGNALS:
    void StatusChanged(const QString& text);
    // The window is to be shown and brought to the front (its password has passed).
    void ShowRequested();
    // The main bar hides away or comes back (FollowBarHiding).
    void BarHiding(bool hidden);
    // A hook was set, the mode or client mode changed: what the actions may do changed.
    void ActionsChanged();
    // Another day, mode or data source is shown (the widget takes the list again).
    void ViewOpened();
    // The channel or the time filter changed (SetChannelFilter, SetTimeFilter).
    void FiltersChanged();
    void SettingsApplied();
    // The view should be refiltered and recounted (the widget does it).
    void ViewRefreshRequested();

private:
    Tfrm_SvDbGr(std::unique_ptr<TRecordingStore> own, TRecordingStore* shared, QObject* parent);
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteLoad() override;
    void CompleteIni() override;
    QString columnWidthsText() const;

    QString status_;
    std::vector<uint32_t> marksAtNewDay_;
    bool viewOnMainAtNewDay_ = false;
    std::array<TProvided<IDbGrWork>, DbGrWorkCount> work_;
    // Hands the request to the work's provider; false when there is none.
    bool runWork(TDbGrWork work, const TDbGrRequest& request) const;
    std::array<TDbModeSource, DbModeCount> modeSources_{};
    bool checkingDrive_ = false;
    bool filterDirty_ = true; // the list's conditions changed since it was last filtered
    bool viewShown_ = true;
    bool refreshWaiting_ = false; // a refresh was asked while the window was hidden

    void installTimeCheck();
    std::array<std::atomic<qint64>, MaxChannels + 1> ringPos_{}; // write positions read at the last refresh
    void takeRingPositions();
    void installAvailability();
    void refreshAllCursor();
    std::vector<int64_t> allBounds_; // the ring bounds and data source the all-records list was last built with
    TPVXDataSource* allSource_ = nullptr;
    bool recordsAction(int slot, const char* label, const std::function<void(const std::vector<uint32_t>&)>& work);
    // The registered dialogs, or nullptr after the journal was told what could not be asked.
    IDbGrDialogs* dialogsFor(const QString& asked) const;
    TProvided<IDbGrDialogs> dialogs_;
};
