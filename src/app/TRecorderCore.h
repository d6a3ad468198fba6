#pragma once
// The recorder's core: the recording store, then the fifteen window core objects, created in a fixed order
// (the main window first, the sound card settings last).
//
// Views attach here: the windowed program creates a widget per core object after the core exists and
// before the configuration store starts (TRunOptions::AttachViews).

#include "config/PasswordGate.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Tfrm_SvMain;
class Tfrm_SvDbGr;
class Tfrm_SvPack;
class Tfrm_SvBuf;
class Tfrm_SvStat;
class Tfrm_SysJrn;
class Tfrm_SvTune;
class Tfrm_SvArc;
class Tfrm_SvFndCom;
class Tfrm_SvDBRev;
class Tfrm_SvBkUp;
class Tfrm_SvToWav;
class Tfrm_SvNuv;
class Tfrm_SvPlr;
class Tfrm_SvVX;
class TServer;
class TClientMode;
class TClientModeLinks;
class Tfrm_SvHealth;
class TRecorderSettings;
class TDbGrWorkFn;
class TRecordingStore;
class TCallIndexer;
class TCfgRecord;
class ICallIndex;

// Where an exit of the recorder was asked: the bar's own exit (its button, its menu, closing the bar), or a
// key or menu of another window (the database window, the tray), where a slip of the hand must not stop every
// channel.
enum class TExitFrom { Bar, OtherWindow };

// The question that confirms an exit asked outside the bar. Runs on the UI thread; true for "yes, end it".
class IExitQuestion {
public:
    virtual bool ConfirmExit(const QString& question) = 0;

protected:
    ~IExitQuestion() = default;
};

class TRecorderCore : public QObject {
    Q_OBJECT
public:
    explicit TRecorderCore(QObject* parent = nullptr);
    ~TRecorderCore() override;

    // The owner of the recordings (main data source, hand-over, pack ledger, run mode); made first, freed last.
    TRecordingStore* Store = nullptr;
    Tfrm_SvMain* Main = nullptr;
    Tfrm_SvDbGr* DbGr = nullptr;
    Tfrm_SvPack* Pack = nullptr;
    Tfrm_SvBuf* Buf = nullptr;
    Tfrm_SvStat* Stat = nullptr;
    Tfrm_SysJrn* SysJrn = nullptr;
    Tfrm_SvTune* Tune = nullptr;
    Tfrm_SvArc* Arc = nullptr;
    Tfrm_SvFndCom* FndCom = nullptr;
    Tfrm_SvDBRev* DBRev = nullptr;
    Tfrm_SvBkUp* BkUp = nullptr;
    Tfrm_SvToWav* ToWav = nullptr;
    Tfrm_SvNuv* Nuv = nullptr;
    Tfrm_SvPlr* Plr = nullptr;
    Tfrm_SvVX* VX = nullptr;
    // Browsing another recorder's calls (owned by the core; the database window carries the flag).
    TClientMode* Client = nullptr;
    // The recorder watching itself: line supervision, lost capture lines, alerts and their routes.
    Tfrm_SvHealth* Health = nullptr;

    // The core objects in creation order.
    QList<QObject*> Windows() const;

    // Starts the call index across all days on the folders the configuration names (not in client mode: the
    // recorder whose folders are browsed keeps its own). The pack thread then hands it every row it flushes.
    void StartCallIndex();
    TCallIndexer* CallIndex() const { return callIndex_.get(); }

    // The orderly end: save the configuration (auto-save), then the main window's shutdown (announce,
    // stop, journal "Exit" line). Runs once.
    void Shutdown();

    // The main window asks to close: the configuration is saved, then, for an exit asked outside the bar, the
    // exit question (with none registered the exit is refused), then the exit password decides. A refused
    // exit changes nothing (every channel keeps recording); an allowed one is followed by Shutdown().
    bool ExitAllowed(TExitFrom from = TExitFrom::Bar);
    // The question an exit outside the bar asks (the bar registers its box while it lives).
    TRegistration RegisterExitQuestion(IExitQuestion& question) { return exitQuestion_.Register(question); }
    // The exit question's text in the current language.
    static QString ExitQuestionText();
    // The password gate asks the server slots (exit, restore) through the password prompt server while the core
    // lives (TServerPrompt); a test registers its own server prompt over it.

    // A view (the windowed program's widget of a core object); freed before the core objects.
    void AdoptView(QObject* view);

Q_SIGNALS:
    // Shutdown begins (the program arms its halt timer).
    void ShutdownStarting();
    // Shutdown is complete; the event loop may end.
    void Finished();

private:
    // Time the end of the run gives the pack pipeline for what is listed.
    static constexpr int ShutdownPackingMs = 12000;
    // How often the call index compares the tables' stamps (other programs' edits: sorvactl, a copy put back;
    // the recorder's own edits, revision, backup and archive tell it at once).
    static constexpr int CallIndexCheckMs = 30000;

    void wirePack();
    void wireTune();
    void wireClientMode();
    void wireHealth();
    void setCallIndexOfParts(ICallIndex* index);
    std::unique_ptr<TServer> passwordServer_;
    std::unique_ptr<TCallIndexer> callIndex_;
    std::unique_ptr<TCfgRecord> cfgRecord_; // the settings record's dispatcher (after the windows go)
    std::unique_ptr<TRecorderSettings> settings_;
    std::unique_ptr<TClientModeLinks> clientLinks_; // what client mode reaches of capture and maintenance
    std::vector<std::unique_ptr<TDbGrWorkFn>> maintWorks_;
    // The gate's server prompt: the password prompt server (action text in the current language); a server that
    // cannot be reached refuses, and the journal and the error display say why.
    struct TServerPrompt final : IPasswordPrompt {
        explicit TServerPrompt(TRecorderCore& core)
            : core_(core)
        {
        }
        void Ask(const QString& action, TPasswordTries& tries) override;
        TRecorderCore& core_;
    } serverPrompt_{*this};
    TRegistration serverPromptRegistration_;
    TProvided<IExitQuestion> exitQuestion_;
    std::unique_ptr<TRecordingStore> store_;
    QList<QObject*> views_;
    bool shuttingDown_ = false;
    bool savedForExit_ = false;
};
