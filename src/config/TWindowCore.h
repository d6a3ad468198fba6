#pragma once
// The common shape of a window's core object: its object name, its configuration dispatcher with the designed
// bounds and the events the window takes part in, and (through TOneInstance) the one instance of the run. A
// window's widget attaches to the core object later.
//
// A core object overrides the handlers it needs; the others stay empty. Only the events named in its
// TWindowEvents are wired to the dispatcher: the dispatcher loads, saves and defaults a window's bounds only
// for a window whose load, save or default event is wired, so which events are wired is part of what the
// configuration keeps.

#include "kernel/TOneInstance.h"

#include <QObject>
#include <QString>

class TRegDisp;

// The designed bounds of a window and which of them the configuration keeps. Written with designated
// initializers: TWindowBounds{.SavePos = true, .Left = 100, .Top = 200}.
struct TWindowBounds {
    bool SaveSize = false;
    bool SavePos = false;
    bool SaveVisible = false;
    int Left = 2;
    int Top = 2;
    int Width = 440;
    int Height = 200;
    bool Visible = true;
};

// The dispatcher events a window takes part in.
struct TWindowEvents {
    bool CompleteIni = false; // after the start-up load of all windows
    bool CompleteDflt = false; // after defaults were applied to all windows
    bool CompleteLoad = false; // after a load of all windows
    bool Dflt = false; // set this window's defaults (and its default bounds)
    bool Load = false; // read this window's keys (after its bounds)
    bool Save = false; // write this window's keys (then its bounds)
};

// Gives a dispatcher the designed bounds of its window. Every dispatcher of a window gets its bounds here.
void ApplyBounds(TRegDisp& disp, const TWindowBounds& bounds);

// The configuration handlers of a window, each empty unless the window overrides it.
class TCfgHandlers {
public:
    virtual ~TCfgHandlers() = default;
    virtual void CompleteIni() {}
    virtual void CompleteDflt() {}
    virtual void CompleteLoad() {}
    virtual void CfgDflt() {}
    virtual void CfgLoad(TRegDisp* sender) {}
    virtual void CfgSave(TRegDisp* sender) {}
};

// Wires the named events of a dispatcher to the handlers; the others stay unassigned. The handlers must outlive
// the dispatcher.
void WireEvents(TRegDisp& disp, const TWindowEvents& events, TCfgHandlers& handlers);

class TWindowCore : public QObject, public TCfgHandlers {
    Q_OBJECT
public:
    // The window's configuration dispatcher; nullptr for a window that keeps no settings.
    TRegDisp* RegDisp() const { return regDisp_; }

protected:
    // A window that keeps settings: a dispatcher with the designed bounds and the wired events.
    TWindowCore(const QString& objectName, const TWindowBounds& bounds, const TWindowEvents& events, QObject* parent);
    // A window that keeps no settings: no dispatcher.
    TWindowCore(const QString& objectName, QObject* parent);

    TRegDisp* regDisp_ = nullptr;
};
