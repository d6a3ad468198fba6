#pragma once
// Client mode: this recorder browses, plays and exports the recordings of another recorder (the server) through
// a shared folder (a mounted network share; nothing here depends on which kind), and records and packs nothing.
//
// The server's ordinary configuration file names its folders as the server sees them; they are translated into
// paths this computer reaches (ClientPaths). While the mode is on, the run's folders (TRunMode::Folders) are the
// translated server values (DB_Dir, nChnl, smpCBPath, smpCBRecs), published as one snapshot, and so is the
// client's start-up configuration file; the client's own values wait in its section "Server" until the mode is
// left, which brings them back.
//
// Invariants:
//   - nothing done here or by the windows in client mode writes into the server's folders: every data source is
//     opened read-only, no table is created or repaired there, and the pack state is only read;
//   - the server's files are looked at first by a probe on a worker thread, waited for at most ProbeTimeoutMs
//     with events dispatched, so a share that hangs never freezes the windows; a server folder that cannot be
//     reached is said once (status line, journal, message), and the refresh that finds it again reopens the view.
//
// Everything runs on the main thread.

#include "browser/Tfrm_SvDbGr.h"
#include "capture/RecMode.h"
#include "config/Cfg.h"

#include "kernel/Provided.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class Tfrm_SvDbGr;

namespace ClientPaths {

// The server root: the server's DB_Dir with the three characters before its last one removed ("/srv/rec/db/"
// gives "/srv/rec/"). Empty for a DB_Dir of fewer than four characters.
QString ServerRoot(const QString& serverDbDir);
// A server path as the client reaches it: the first occurrence of the root (letter case ignored) replaced by the
// server folder; a path without the root (or an empty root) comes back unchanged.
QString Translate(const QString& serverPath, const QString& root, const QString& serverFolder);

} // namespace ClientPaths

// What the client takes from the server's configuration file.
struct TServerConfig {
    QString File; // the file as the client reaches it
    QString Folder; // its folder, ending with '/'
    QString Root; // the server root (ClientPaths::ServerRoot of its DB_Dir)
    int nChnl = 1; // 1..16
    ChannelArray<QString> RawBufPath{}; // the server's own packed ring paths
    ChannelArray<QString> BufPath{}; // the same, translated
    ChannelArray<qint32> BufRecs{}; // packed ring sizes (0 when not given)
    QString ArcDir, BkUpDir; // translated archive folder and backup root

    // Reads the file (a missing file or missing keys give one channel, sizes 0 and empty folders).
    static TServerConfig Read(const QString& serverFile);
};

// Where the run's folders (DB_Dir, nChnl, smpCBPath, smpCBRecs) come from, and whether the server
// they name can be reached.
enum class TClientState {
    Own, // this recorder's own values: client mode is off
    Server, // the server's values (entered, or loaded in client mode); the server could be reached
    ServerLost, // the server's values; the last look found the server's folders unreachable
};

// Client mode's questions and messages, shown by a view.
class IClientModeDialogs {
public:
    virtual bool Confirm(const QString& question) = 0; // Yes/No
    // The open-file dialog of the server's configuration file: the chosen file, empty when cancelled.
    virtual QString AskServerFile(const QString& title, const QString& firstFolder, const QString& filter) = 0;
    // The folder question: any file chosen in the wanted folder, empty when cancelled.
    virtual QString AskFolderFile(const QString& firstFolder) = 0;
    virtual void Inform(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;

protected:
    ~IClientModeDialogs() = default;
};

// What client mode does to the recording on this computer: it stops every channel on entering and, on leaving,
// gives each its own state back and starts recording again. Registered by the program for its core's life.
class IClientModeRecording {
public:
    virtual TRecMode RecState(int ch) const = 0; // the channel's recording state
    virtual void SetRecState(int ch, TRecMode state) = 0; // stores and applies one channel's state
    // After leaving: the channel buffers are built again in the client's own folders and every channel starts in
    // its (restored) state.
    virtual void RestartRecording() = 0;

protected:
    ~IClientModeRecording() = default;
};

// The maintenance folders client mode takes over from the server (and gives back): the archive's and the
// backup's. Registered by the program for its core's life.
class IClientModeFolders {
public:
    virtual QString ArcDir() const = 0;
    virtual void SetArcDir(const QString& folder) = 0; // the archive takes the folder over
    virtual QString BkUpDir() const = 0;
    virtual void SetBkUpDir(const QString& folder) = 0;

protected:
    ~IClientModeFolders() = default;
};

class TClientMode : public QObject {
    Q_OBJECT
public:
    explicit TClientMode(Tfrm_SvDbGr& database, QObject* parent = nullptr);
    ~TClientMode() override;

    // What the mode needs outside the database browser, registered by the program (the latest registered
    // serve). Without the recording, no channel state is read (each counts as off) or changed; without the
    // folders, the archive and backup folders are neither kept nor taken over.
    TRegistration RegisterRecording(IClientModeRecording& recording) { return recording_.Register(recording); }
    TRegistration RegisterFolders(IClientModeFolders& folders) { return folders_.Register(folders); }

    // The dialogs, registered by the view for its life (the latest registered serve). Without them nothing is
    // asked: a question is answered No and a file dialog is cancelled, each said in the journal; a message goes to
    // the journal only.
    TRegistration RegisterDialogs(IClientModeDialogs& dialogs) { return dialogs_.Register(dialogs); }

    // Start-up (toggled false) and the settings dialog's switch (toggled true, after it set the flag).
    void CheckClientMode(bool toggled);
    bool EnterClientMode(const QString& serverFile);
    void LeaveClientMode();
    void ResumeClientMode();
    void ChooseServer();

    // The refresh tick: the pack state and the view read again from the server, the marks and the current row
    // kept. Does nothing while the view is closed, unless the server was lost and is looked for again.
    void Refresh();
    QTimer& RefreshTimer() { return tmr_CMRefresh; }
    static constexpr int RefreshMs = 60000;
    // The longest wait for a look at the server's folder (a share that does not answer counts as lost).
    static constexpr int ProbeTimeoutMs = 5000;
    TClientState State() const { return state_; }
    // Whether the last look found the server's folders unreachable.
    bool ServerLost() const { return state_ == TClientState::ServerLost; }
    // Looks whether a folder can be reached, on a worker thread, waiting at most timeoutMs with events
    // dispatched. Replaceable (tests).
    std::function<bool(const QString& folder, int timeoutMs)> Probe;
    static bool ProbeFolder(const QString& folder, int timeoutMs);

    // The filter of the server file dialog ("Config. file (*.CFQ *.tsk);;Task (*.tsk)").
    static QString ServerFileFilter();

Q_SIGNALS:
    // The mode was switched on or off (the main window lays itself out again).
    void ModeChanged(bool on);
    // The server's folders were lost or found again; the text says which.
    void ServerStateChanged(bool reachable, const QString& text);

private:
    // Asks for a reachable folder for the channel's packed ring (`ring`, changed to the chosen folder's ring) while
    // its folder does not exist; false when the user gave up (the mode has then been left with the error message).
    bool askBufferFolder(int ch, QString& ring, QString& firstFolder);
    // The registered values, empty (off) where nothing is registered.
    QString arcDir() const;
    QString bkUpDir() const;
    TRecMode recState(int ch) const;
    void saveOwnSettings(const TServerConfig& server);
    void writeTakenOver(bool serverKeys);
    void takeOverFolders();
    // The pack state of the database folder now in use is read again (the store's pack pipeline).
    void reloadPackState();
    void stopRecordingAndPacking();
    void setLost(bool lost, const QString& folder);
    // The registered dialogs, or nullptr after the journal was told what could not be asked.
    IClientModeDialogs* dialogsFor(const QString& asked) const;
    // The settings record takes the server's values (a loss already found stays until the server is seen).
    void takeServerValues();
    // The server's folders were looked at and found.
    void serverFound();
    bool serverReachable(QString* folder);
    void message(const QString& text, bool error);
    void applied(); // the main window and the database window follow the mode
    void refresh();

    Tfrm_SvDbGr& db_;
    // The database window's client mode check (at start-up and from the settings' switch).
    std::unique_ptr<TDbGrWorkFn> check_;
    QTimer tmr_CMRefresh;
    TClientState state_ = TClientState::Own;
    bool leaving_ = false;
    bool refreshing_ = false;
    TProvided<IClientModeDialogs> dialogs_;
    TProvided<IClientModeRecording> recording_;
    TProvided<IClientModeFolders> folders_;
};
