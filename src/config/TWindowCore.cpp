/*
 * Builds the configuration side of a window: a dispatcher with the designed bounds, whose events
 * call the window's virtual handlers. The constructor for a window with settings delegates to the
 * plain one, so the object name is set before the dispatcher is created, then applies bounds and
 * events.
 */
#include "config/TWindowCore.h"

#include "config/TRegDisp.h"

void ApplyBounds(TRegDisp& disp, const TWindowBounds& bounds)
{
    disp.SaveSize = bounds.SaveSize;
    disp.SavePos = bounds.SavePos;
    disp.SaveVisible = bounds.SaveVisible;
    disp.DflLeft = bounds.Left;
    disp.DflTop = bounds.Top;
    disp.DflWidth = bounds.Width;
    disp.DflHeight = bounds.Height;
    disp.DflVisible = bounds.Visible;
}

void WireEvents(TRegDisp& disp, const TWindowEvents& events, TCfgHandlers& handlers)
{
    // The lambdas keep this pointer and call through it when the event fires, so a derived
    // window's overrides run although the wiring happens in the base constructor.
    TCfgHandlers* h = &handlers;
    if (events.CompleteIni)
        disp.OnCompleteIni = [h] { h->CompleteIni(); };
    if (events.CompleteDflt)
        disp.OnCompleteDflt = [h] { h->CompleteDflt(); };
    if (events.CompleteLoad)
        disp.OnCompleteLoad = [h] { h->CompleteLoad(); };
    if (events.Dflt)
        disp.OnCfgDflt = [h] { h->CfgDflt(); };
    if (events.Load)
        disp.OnCfgLoad = [h](TRegDisp* sender) { h->CfgLoad(sender); };
    if (events.Save)
        disp.OnCfgSave = [h](TRegDisp* sender) { h->CfgSave(sender); };
}

TWindowCore::TWindowCore(const QString& objectName, const TWindowBounds& bounds, const TWindowEvents& events,
                         QObject* parent)
    : TWindowCore(objectName, parent)
{
    regDisp_ = new TRegDisp(this);
    ApplyBounds(*regDisp_, bounds);
    WireEvents(*regDisp_, events, *this);
}

TWindowCore::TWindowCore(const QString& objectName, QObject* parent)
    : QObject(parent)
{
    setObjectName(objectName);
}
