/*
 * Switches the database window between the recorder's own folders and those of a server whose
 * configuration file is chosen, and back. CheckClientMode is the entry: it resumes, enters or
 * leaves the mode. Entering stores the present settings in the "Server" section of the start-up
 * file, stops recording and packing, translates the server's paths to where they are seen from
 * here and publishes them as the run folders. Leaving reads that section back and starts recording
 * and packing again. While the mode is on, a timer reopens the shown day and state_ remembers
 * whether the server's folders can be reached.
 */
#include "browser/ClientMode.h"

#include "browser/Tfrm_SvDbGr.h"
#include "config/ConfigStore.h"
#include "i18n/TDict.h"
#include "pack/IPackControl.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/TZnIniFile.h"
#include "kernel/TTM.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString ServerSection = QStringLiteral("Server");
const QString BackUpSection = QStringLiteral("Cfg.BackUp");
const QString PathSection = QStringLiteral("Cfg.smpCBPath");
const QString RecsSection = QStringLiteral("Cfg.smpCBRecs");

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

QString mainSection()
{
    return QLatin1String(CfgMainSection);
}

// An empty folder stays empty: a slash added to it would turn "not set" into the root folder.
QString withSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString folderOf(const QString& file)
{
    return withSlash(QFileInfo(file).path());
}

QString num(int n)
{
    return QString::number(n);
}

} // namespace

// ---- paths --------------------------------------------------------------------------------------------------

namespace ClientPaths {

// Takes the last four characters off the database folder, a separator, a two-letter name and a
// separator, and puts the last one back: "/srv/rec/db/" gives "/srv/rec" plus "/", so "/srv/rec/".
// The server's own kind of separator is kept this way. Shorter input gives an empty root, which
// Translate takes as "leave the path alone".
QString ServerRoot(const QString& serverDbDir)
{
    if (serverDbDir.size() < 4)
        return QString();
    return serverDbDir.left(serverDbDir.size() - 4) + serverDbDir.right(1);
}

// Replaces the first occurrence of the server's root with the folder the configuration file was
// opened from. With root "/srv/rec/" and folder "/mnt/x/", "/srv/rec/buf/1.pkc" becomes
// "/mnt/x/buf/1.pkc"; a path outside the root comes back unchanged.
QString Translate(const QString& serverPath, const QString& root, const QString& serverFolder)
{
    if (root.isEmpty())
        return serverPath;
    const qsizetype at = serverPath.indexOf(root, 0, Qt::CaseInsensitive);
    if (at < 0)
        return serverPath;
    return serverPath.left(at) + serverFolder + serverPath.mid(at + root.size());
}

} // namespace ClientPaths

// Reads the values without changing any setting. Each ring path is kept twice: raw, as the server
// writes it, to notice later that the server has changed it, and translated, for opening it from
// here.
TServerConfig TServerConfig::Read(const QString& serverFile)
{
    TServerConfig s;
    s.File = serverFile;
    s.Folder = folderOf(serverFile);
    const TZnIniFile ini(serverFile);
    s.Root = ClientPaths::ServerRoot(ini.ReadString(mainSection(), QStringLiteral("DB_Dir"), QString()));
    s.nChnl = std::clamp(ini.ReadInteger(mainSection(), QStringLiteral("nChnl"), 1), 1, MaxChannels);
    // All MaxChannels entries are read, whatever nChnl says; users of the arrays limit themselves
    // to nChnl where it matters. Index 0 stays unused, as channels count from 1.
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        s.RawBufPath[c] = ini.ReadString(PathSection, num(ch), QString());
        s.BufPath[c] = ClientPaths::Translate(s.RawBufPath[c], s.Root, s.Folder);
        s.BufRecs[c] = std::max(0, ini.ReadInteger(RecsSection, num(ch), 0));
    }
    s.ArcDir =
        ClientPaths::Translate(ini.ReadString(BackUpSection, QStringLiteral("ArcDir"), QString()), s.Root, s.Folder);
    s.BkUpDir =
        ClientPaths::Translate(ini.ReadString(BackUpSection, QStringLiteral("BkUpDir"), QString()), s.Root, s.Folder);
    return s;
}

// ---- the mode -----------------------------------------------------------------------------------------------

TClientMode::TClientMode(Tfrm_SvDbGr& database, QObject* parent)
    : QObject(parent)
    , db_(database)
{
    tmr_CMRefresh.setInterval(RefreshMs);
    connect(&tmr_CMRefresh, &QTimer::timeout, this, &TClientMode::Refresh);
    // The check goes through this member and not straight to ProbeFolder, so another function can
    // be put in its place.
    Probe = &TClientMode::ProbeFolder;
    check_ = std::make_unique<TDbGrWorkFn>(database, TDbGrWork::ClientModeCheck,
                                           [this](const TDbGrRequest& r) { CheckClientMode(r.toggled); });
}

TClientMode::~TClientMode() = default;

QString TClientMode::ServerFileFilter()
{
    // The configuration extension and the task files (the same format).
    return tr_("Config. file") + QStringLiteral(" (*.CFQ *.tsk);;") + tr_("Task") + QStringLiteral(" (*.tsk)");
}

// Answers whether the folder exists, and false when no answer came within timeoutMs. The wait
// dispatches events, so a caller can be entered again meanwhile and has to guard against it, as
// Refresh does.
bool TClientMode::ProbeFolder(const QString& folder, int timeoutMs)
{
    // The look runs on a thread of its own, which may stay behind in a call that a dead share never answers;
    // the shared state outlives the wait.
    struct TProbe {
        std::atomic<bool> done{false};
        std::atomic<bool> exists{false};
    };
    auto probe = std::make_shared<TProbe>();
    std::thread([probe, folder] {
        // The result is stored before done is set: whoever sees done as true also sees the final
        // exists.
        probe->exists = QFileInfo(folder).isDir();
        probe->done = true;
    }).detach();
    QElapsedTimer timer;
    timer.start();
    while (!probe->done && timer.elapsed() < timeoutMs)
        PauseWithMessages(10);
    return probe->done && probe->exists;
}

void TClientMode::message(const QString& text, bool error)
{
    // The journal gets the text on one line; a registered dialog view gets it with its line
    // breaks. Without a view the journal entry is all that remains.
    WriteLine(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    IClientModeDialogs* d = dialogs_.Get();
    if (d && error)
        d->ShowError(text);
    else if (d)
        d->Inform(text);
}

// A null result stands for "No", so each caller has to treat it like a refused question or a
// cancelled choice.
IClientModeDialogs* TClientMode::dialogsFor(const QString& asked) const
{
    IClientModeDialogs* d = dialogs_.Get();
    if (!d)
        WriteLine(tr_("No window to ask: %1 (taken as No)").arg(asked));
    return d;
}

void TClientMode::applied()
{
    db_.ApplySettings();
    Q_EMIT db_.ActionsChanged();
    Q_EMIT ModeChanged(db_.ClientMode);
}

// toggled tells a switch made by the user, where ClientMode already has its new value, from the
// check of settings that were loaded with the mode on. Whatever branch is taken, applied()
// announces the mode that came out of it.
void TClientMode::CheckClientMode(bool toggled)
{
    if (toggled) {
        if (db_.ClientMode) {
            const QString question = tr_("Recording and packing will be stoped. Continue?");
            IClientModeDialogs* d = dialogsFor(question);
            if (d && d->Confirm(question))
                ChooseServer();
            else
                db_.ClientMode = false;
        } else {
            LeaveClientMode();
        }
    } else if (db_.ClientMode) {
        // Loaded in client mode: the settings record holds the server's values, the own ones wait in "Server".
        takeServerValues();
        const QString file = db_.ServerCfg;
        // The time-limited probe comes first: asking a dead share directly with isFile could block
        // the window. Only a folder that has answered is asked for the file.
        if (!file.isEmpty() && Probe(folderOf(file), ProbeTimeoutMs) && QFileInfo(file).isFile()) {
            ResumeClientMode();
            // Resuming can end in LeaveClientMode when a buffer folder is not found and none is
            // chosen; the timer must not start then.
            if (db_.ClientMode)
                tmr_CMRefresh.start();
        } else {
            ChooseServer();
        }
    }
    applied();
}

// Ends in one of three ways: a usable file enters the mode; no file while server values are in
// force gives the own settings back; no file in the own state only turns the switch off again.
void TClientMode::ChooseServer()
{
    QString file;
    if (IClientModeDialogs* d = dialogsFor(tr_("Config. file")))
        file = d->AskServerFile(tr_("Config. file"), QDir::rootPath(), ServerFileFilter());
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        EnterClientMode(file);
    } else if (state_ != TClientState::Own) {
        LeaveClientMode();
        // LeaveClientMode has already called takeOverFolders, so the call at the end is skipped.
        return;
    } else {
        // The switch was turned on and no server chosen: nothing was taken over, so nothing is given back (the
        // "Server" keys of an earlier session would bring old settings back).
        db_.ClientMode = false;
    }
    takeOverFolders();
}

void TClientMode::saveOwnSettings(const TServerConfig& server)
{
    TZnIniFile ini(StUpCfg());
    TZnIniFile::KeyValues own;
    own.append({QStringLiteral("ArcDir"), arcDir()});
    own.append({QStringLiteral("BkUpDir"), bkUpDir()});
    const std::shared_ptr<const TRunFolders> folders = db_.ClientMode.Folders();
    own.append({QStringLiteral("DB"), folders->dbDir});
    own.append({QStringLiteral("nChnls"), num(folders->channels)});
    // Channels above the server's count are written as empty, so that no path of a larger server
    // chosen earlier stays behind.
    for (int ch = 1; ch <= MaxChannels; ++ch)
        own.append(
            {QStringLiteral("PrevBufPath") + num(ch), ch <= server.nChnl ? server.RawBufPath[size_t(ch)] : QString()});
    for (int ch = 1; ch <= std::min(folders->channels, MaxChannels); ++ch) {
        own.append({QStringLiteral("smpCBPath") + num(ch), folders->rings[size_t(ch)]});
        own.append({QStringLiteral("smpCBRecs") + num(ch), num(folders->ringRecords[size_t(ch)])});
        own.append({QStringLiteral("RecState") + num(ch), num(int(recState(ch)))});
    }
    if (!ini.WriteStrings(ServerSection, own))
        WriteLine(QStringLiteral("Client mode: the own settings could not be kept in ") + StUpCfg());
}

// Stores the values in force, so folders, ClientMode and PrevBufPath have to be set before the
// call. serverKeys is false when leaving: the server's file name and previous ring paths are then
// not part of the write.
void TClientMode::writeTakenOver(bool serverKeys)
{
    // One rewrite of the start-up file: a reader sees the whole switch or none of it.
    TZnIniFile::KeyValues backUp{{QStringLiteral("ArcDir"), arcDir()}, {QStringLiteral("BkUpDir"), bkUpDir()}};
    const std::shared_ptr<const TRunFolders> folders = db_.ClientMode.Folders();
    TZnIniFile::KeyValues main{{QStringLiteral("DB_Dir"), folders->dbDir},
                               {QStringLiteral("nChnl"), num(folders->channels)}};
    TZnIniFile::KeyValues paths, recs;
    TZnIniFile::KeyValues server{
        {QStringLiteral("ClientMode"), db_.ClientMode ? QStringLiteral("1") : QStringLiteral("0")}};
    if (serverKeys)
        server.append({QStringLiteral("ServerCFG"), db_.ServerCfg});
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        paths.append({num(ch), folders->rings[size_t(ch)]});
        recs.append({num(ch), num(folders->ringRecords[size_t(ch)])});
        if (serverKeys)
            server.append({QStringLiteral("PrevBufPath") + num(ch), db_.PrevBufPath[size_t(ch)]});
    }
    TZnIniFile ini(StUpCfg());
    if (!ini.WriteSections({{BackUpSection, backUp},
                            {mainSection(), main},
                            {PathSection, paths},
                            {RecsSection, recs},
                            {ServerSection, server}}))
        WriteLine(QStringLiteral("Client mode: the settings could not be written to ") + StUpCfg());
}

QString TClientMode::arcDir() const
{
    const IClientModeFolders* f = folders_.Get();
    return f ? f->ArcDir() : QString();
}

QString TClientMode::bkUpDir() const
{
    const IClientModeFolders* f = folders_.Get();
    return f ? f->BkUpDir() : QString();
}

// Without a registered recording view each channel counts as Off.
TRecMode TClientMode::recState(int ch) const
{
    const IClientModeRecording* r = recording_.Get();
    return r ? r->RecState(ch) : TRecMode::Off;
}

void TClientMode::reloadPackState()
{
    if (IPackControl* packing = db_.Store().Packing())
        packing->ReloadState();
}

void TClientMode::takeOverFolders()
{
    if (IClientModeFolders* f = folders_.Get()) {
        f->SetArcDir(f->ArcDir());
        f->SetBkUpDir(f->BkUpDir());
    }
}

void TClientMode::stopRecordingAndPacking()
{
    // The packing thread is waited for (events keep coming): it may be appending through ds_Main, which closes.
    if (IPackControl* packing = db_.Store().Packing()) {
        // This comes before the table and the data source are closed below, since packing may
        // still be using them.
        packing->StopPackingAndClose();
    } else {
        TM().StopPacking();
    }
    db_.tbl_Gr.Close();
    db_.ds_Main.SetActive(false);
    if (IClientModeRecording* r = recording_.Get())
        for (int ch = 1; ch <= MaxChannels; ++ch)
            r->SetRecState(ch, TRecMode::Off);
}

// Repeats until the folder of the ring answers the probe; only the folder is checked, not the ring
// file. ring and firstFolder are changed in place, and firstFolder carries the last choice over to
// the next channel's dialog. On false the mode has already been left, so the caller must return
// without publishing its folders.
bool TClientMode::askBufferFolder(int ch, QString& ring, QString& firstFolder)
{
    while (!Probe(folderOf(ring), ProbeTimeoutMs)) {
        message(tr_("Path to buffer of channel %d not found. %s Input valid path.")
                    .replace(QLatin1String("%d"), num(ch))
                    .replace(QLatin1String("%s"), QStringLiteral("\n")),
                false);
        IClientModeDialogs* d = dialogsFor(tr_("Select folder"));
        const QString chosen = d ? d->AskFolderFile(firstFolder) : QString();
        if (chosen.isEmpty()) {
            message(tr_("Invalid path to buffer file was specified. Sorvane can't work in client mode."), true);
            LeaveClientMode();
            db_.ClientMode = false;
            return false;
        }
        firstFolder = folderOf(chosen);
        // Only the folder of the chosen file counts; the name is built from the channel. Choosing
        // "/mnt/x/buf/7.pkc" for channel 3 gives "/mnt/x/buf/3.pkc".
        ring = firstFolder + num(ch) + QStringLiteral(".pkc");
    }
    return true;
}

bool TClientMode::EnterClientMode(const QString& serverFile)
{
    const TServerConfig server = TServerConfig::Read(serverFile);
    db_.ServerCfg = serverFile;
    // Has to come before the steps below: stopRecordingAndPacking sets the channels to Off, and
    // the recording modes to return to would be lost.
    saveOwnSettings(server);
    takeServerValues();
    stopRecordingAndPacking();
    db_.ClientMode = true;
    // The server's folders are gathered first (the folder questions may change a ring) and published at once:
    // no reader sees the own database folder with the server's rings.
    TRunFolders taken = *db_.ClientMode.Folders();
    taken.channels = server.nChnl;
    QString firstFolder = QDir::rootPath();
    for (int ch = 1; ch <= server.nChnl; ++ch) {
        const auto c = size_t(ch);
        taken.rings[c] = server.BufPath[c];
        if (!askBufferFolder(ch, taken.rings[c], firstFolder))
            return false;
        taken.ringRecords[c] = server.BufRecs[c];
    }
    // The database folder is built from the place of the configuration file and not from the
    // translated DB_Dir: "/mnt/x/a.CFQ" gives "/mnt/x/db/".
    taken.dbDir = server.Folder + QStringLiteral("db/");
    for (int ch = 1; ch <= MaxChannels; ++ch)
        db_.PrevBufPath[size_t(ch)] = ch <= server.nChnl ? server.RawBufPath[size_t(ch)] : QString();
    if (IClientModeFolders* f = folders_.Get()) {
        f->SetArcDir(server.ArcDir);
        f->SetBkUpDir(server.BkUpDir);
    }
    SetRunFolders(std::move(taken));
    // Reads the run folders, PrevBufPath and the archive folders, so it follows all the
    // assignments above.
    writeTakenOver(true);
    WriteLine(QStringLiteral("Client mode on: ") + serverFile);
    serverFound();
    tmr_CMRefresh.start();
    reloadPackState();
    try {
        db_.OpenDayView(db_.SelectedDate);
    } catch (const std::exception& e) {
        // A database that cannot be read does not undo the switch: the mode stays on and the
        // result is still true.
        message(tr_("The server's database cannot be read:") + QLatin1Char(' ') + QString::fromUtf8(e.what()), true);
    }
    return true;
}

// Takes the server's rings and channel count afresh, as they may have changed since the last
// session. Unlike EnterClientMode it stores nothing in the start-up file, and it keeps the
// database folder that was loaded.
void TClientMode::ResumeClientMode()
{
    const TServerConfig server = TServerConfig::Read(db_.ServerCfg);
    db_.tbl_Gr.Close();
    db_.ds_Main.SetActive(false);
    TRunFolders taken = *db_.ClientMode.Folders();
    taken.rings = server.BufPath;
    taken.ringRecords = server.BufRecs;
    taken.channels = server.nChnl;
    QString firstFolder = QDir::rootPath();
    for (int ch = 1; ch <= server.nChnl; ++ch) {
        const auto c = size_t(ch);
        // Only a channel whose raw path differs from the one remembered in PrevBufPath is probed
        // and, if need be, asked about; an unchanged path is taken as it is.
        if (server.RawBufPath[c] != db_.PrevBufPath[c] && !askBufferFolder(ch, taken.rings[c], firstFolder))
            return;
    }
    SetRunFolders(std::move(taken));
    serverFound();
    reloadPackState();
    WriteLine(QStringLiteral("Client mode: ") + db_.ServerCfg);
}

// Order matters here: the timer and the tables are stopped, the own folders published, the
// start-up file rewritten, the day reopened, and only then do recording and packing start again.
// leaving_ turns a call that arrives while this runs into a no-op.
void TClientMode::LeaveClientMode()
{
    if (leaving_)
        return;
    leaving_ = true;
    tmr_CMRefresh.stop();
    db_.tbl_Gr.Close();
    db_.ds_View.SetActive(false);
    db_.ds_Main.SetActive(false);

    // Every read below has the present value as its default, so a key missing from "Server" leaves
    // that setting as it is.
    const TZnIniFile own(StUpCfg());
    const QString ownArcDir = own.ReadString(ServerSection, QStringLiteral("ArcDir"), arcDir());
    const QString ownBkUpDir = own.ReadString(ServerSection, QStringLiteral("BkUpDir"), bkUpDir());
    if (IClientModeFolders* f = folders_.Get()) {
        f->SetArcDir(ownArcDir);
        f->SetBkUpDir(ownBkUpDir);
    }
    EditRunFolders([&own](TRunFolders& f) {
        f.dbDir = withSlash(own.ReadString(ServerSection, QStringLiteral("DB"), f.dbDir));
        // The count is settled before the loop, which gives back rings for just that many
        // channels.
        f.channels = std::clamp(own.ReadInteger(ServerSection, QStringLiteral("nChnls"), f.channels), 1, MaxChannels);
        for (int ch = 1; ch <= f.channels; ++ch) {
            const auto c = size_t(ch);
            f.rings[c] = own.ReadString(ServerSection, QStringLiteral("smpCBPath") + num(ch), f.rings[c]);
            f.ringRecords[c] = own.ReadInteger(ServerSection, QStringLiteral("smpCBRecs") + num(ch), f.ringRecords[c]);
        }
    });
    const int ownChannels = db_.ClientMode.Folders()->channels;
    ChannelArray<TRecMode> states{};
    for (int ch = 1; ch <= ownChannels; ++ch) {
        // A damaged number counts as the nearest mode.
        states[size_t(ch)] = RecModeFromStored(
            std::clamp(own.ReadInteger(ServerSection, QStringLiteral("RecState") + num(ch), int(recState(ch))), 0, 2));
    }
    // Cleared before writeTakenOver, which stores this flag as the "ClientMode" key.
    db_.ClientMode = false;
    state_ = TClientState::Own;
    writeTakenOver(false);
    WriteLine(QStringLiteral("Client mode off"));

    db_.ds_Main.SetReadOnly(false);
    db_.DbMode = TDbMode::Main;
    db_.SelectedDate = QDate::currentDate();
    IPackControl* packing = db_.Store().Packing();
    if (packing)
        packing->OpenDayTable(db_.SelectedDate);
    try {
        db_.OpenDay(db_.SelectedDate, true);
        Q_EMIT db_.ViewOpened();
    } catch (const std::exception& e) {
        // A day that cannot be opened is reported, yet recording and packing are still switched on
        // below.
        message(QStringLiteral("OpenStartView: ") + QString::fromUtf8(e.what()), true);
    }
    takeOverFolders();
    if (IClientModeRecording* r = recording_.Get()) {
        // The modes are set for all own channels first, then recording is restarted once for the
        // lot.
        for (int ch = 1; ch <= ownChannels; ++ch)
            r->SetRecState(ch, states[size_t(ch)]);
        r->RestartRecording();
    }
    if (packing)
        packing->SwitchPackingOn();
    leaving_ = false;
}

// ---- the refresh --------------------------------------------------------------------------------------------

bool TClientMode::serverReachable(QString* folder)
{
    // The database folder and the folder of the configuration file: either gone means the share is.
    for (const QString& f : {db_.ClientMode.Folders()->dbDir, folderOf(db_.ServerCfg)}) {
        // The search ends at the first folder that fails, so a dead share costs one timeout and
        // not two. folder is written only in that case.
        if (!Probe(f, ProbeTimeoutMs)) {
            *folder = f;
            return false;
        }
    }
    return true;
}

// Moves only from Own to Server; a loss already noted stays noted. Together with serverFound it
// changes the state silently, while setLost also tells the user.
void TClientMode::takeServerValues()
{
    if (state_ == TClientState::Own)
        state_ = TClientState::Server;
}

void TClientMode::serverFound()
{
    if (state_ == TClientState::ServerLost)
        state_ = TClientState::Server;
}

void TClientMode::setLost(bool lost, const QString& folder)
{
    // Only a change gets past this line: of three failing refreshes in a row, the first is
    // announced and the other two end here.
    if (lost == ServerLost())
        return;
    state_ = lost ? TClientState::ServerLost : TClientState::Server;
    const QString text = lost
        ? tr_("The server's folder cannot be reached:") + QLatin1Char(' ') + QDir::toNativeSeparators(folder)
            + QLatin1Char('\n') + tr_("The list is shown as it was; it is read again when the folder is back.")
        : tr_("The server's folder can be reached again.");
    // Said once per loss and once when found: the status line, the journal and a message that closes itself (a
    // client left alone must not collect a box a minute).
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    db_.ShowStatus(line);
    WriteLine(line);
    Q_EMIT ServerStateChanged(!lost, text);
}

void TClientMode::Refresh()
{
    // A tick that comes while the last one waits for the share (events are dispatched meanwhile) is dropped.
    if (!db_.ClientMode || refreshing_)
        return;
    // Without an open table there is nothing to refresh, but after a loss the probing goes on, as
    // it is what notices the server's return.
    if (!ServerLost() && !db_.tbl_Gr.Active())
        return;
    refreshing_ = true;
    refresh();
    refreshing_ = false;
}

void TClientMode::refresh()
{
    QString missing;
    if (!serverReachable(&missing)) {
        setLost(true, missing);
        return;
    }
    const int current = db_.Grid.CurrentRow();
    // The position is kept as a record number, since rows can shift when the day is read again.
    // The wider signed type leaves room for -1 as "no current row" beside every 32-bit record
    // number.
    const int64_t currentRecNo = current >= 0 ? int64_t(db_.Grid.RecNoOfRow(current)) : -1;
    const std::vector<uint32_t> marks = db_.Grid.MarkedRecNos();
    reloadPackState();
    bool opened = false;
    try {
        opened = db_.OpenDayView(db_.SelectedDate);
    } catch (const std::exception& e) {
        WriteLine(QStringLiteral("Client mode: ") + QString::fromUtf8(e.what()));
    }
    // The folders answered the probe, so the server counts as found even when opening the day
    // failed; that failure is only in the journal.
    setLost(false, QString());
    if (!opened)
        return;
    if (!marks.empty())
        db_.Grid.MarkRecNos(marks);
    if (currentRecNo >= 0) {
        // A record that is no longer listed gives a negative row, and the current row is then left
        // as the reopened view set it.
        const int row = db_.Grid.RowOfRecNo(currentRecNo);
        if (row >= 0)
            db_.Grid.SetCurrentRow(row);
    }
    db_.RefreshView(true);
}
