#pragma once
// The recorder's core: the fifteen window core objects, created in a fixed order (the main window first,
// the sound card settings last).
//
// Views attach here: the windowed program creates a widget per core object after the core exists and
// before the configuration store starts (TRunOptions::AttachViews).

#include <QObject>

#include <functional>
#include <memory>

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

class TRecorderCore : public QObject {
    Q_OBJECT
public:
    explicit TRecorderCore(QObject* parent = nullptr);
    ~TRecorderCore() override;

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

    // The core objects in creation order.
    QList<QObject*> Windows() const;

    // The orderly end: save the configuration (auto-save), then the main window's shutdown (announce,
    // stop, journal "Exit" line). Runs once.
    void Shutdown();

    // The main window asks to close: the configuration is saved, then the exit password decides. A refused
    // exit changes nothing (every channel keeps recording); an allowed one is followed by Shutdown().
    bool ExitAllowed();
    // Asks for a password through the password prompt server (action text in the current language); an empty
    // password passes unasked, a server that cannot be reached refuses. Replaceable (tests).
    std::function<bool(const QString& action, const QString& password)> ServerPasswordCheck;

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

    void wirePack();
    void wireTune();
    void wireClientMode();
    std::unique_ptr<TServer> passwordServer_;
    QList<QObject*> views_;
    bool shuttingDown_ = false;
    bool savedForExit_ = false;
};
