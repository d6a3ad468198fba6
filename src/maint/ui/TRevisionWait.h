#pragma once
// The revision's wait window: shown with its title when the nightly run starts, one line of text per step
// ("Checking ...", "Deleting ...") and the bar at the share of the days examined, hidden when the run ends. "Stop" (or closing the window) asks the run at
// once to stop after the day it is at.

#include "controls/ui/TWait.h"

#include <QObject>

class Tfrm_SvDBRev;

class TRevisionWait : public QObject {
    Q_OBJECT
public:
    explicit TRevisionWait(Tfrm_SvDBRev& core, QObject* parent = nullptr);

    TWaitWindow* Window() const { return wait_.Window(); }

private:
    TStopFlag stop_{false};
    TWait wait_;
};
