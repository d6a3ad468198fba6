#pragma once
// Tfrm_SvHealth: the recorder's health (core object): keeps the "Cfg.Health" settings (HealthSettings.h)
// through its configuration dispatcher, owns the monitor (supervision, capture lost, published state) and the
// alert routes, and hands every alert event to the routes and to the window (AlertEvent).
//
// The state is published from the moment the start-up configuration is loaded until Shutdown; the state file
// then left names a process that has ended, which `sorvactl health` reports as UNKNOWN. The live state of the
// channels (LiveState.h) is published every second over the same stretch and removed at Shutdown.

#include "config/TWindowCore.h"
#include "health/HealthSettings.h"
#include "health/LiveState.h"
#include "health/TAlertRoutes.h"
#include "health/THealthMonitor.h"

#include <functional>

class Tfrm_SvHealth : public TWindowCore, public TOneInstance<Tfrm_SvHealth> {
    Q_OBJECT
public:
    explicit Tfrm_SvHealth(TClock* clock = nullptr, QObject* parent = nullptr);
    ~Tfrm_SvHealth() override;

    THealthSettings Settings;
    THealthMonitor& Monitor() { return *monitor_; }
    TAlertRoutes& Routes() { return *routes_; }
    // The panel's no-activity time in minutes (the dead-line time of channels that have none of their own).
    std::function<double()> MainInactivityMin;

    // Hands the settings to the monitor and the routes (after a load or an edit).
    void Apply();
    void Shutdown();

Q_SIGNALS:
    void AlertEvent(const TAlertEvent& event);
    // The start-up configuration is loaded and the state is being published.
    void Started();

private:
    void CompleteIni() override;
    void CompleteLoad() override;
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;

    THealthMonitor* monitor_;
    TAlertRoutes* routes_;
    TLivePublisher* live_; // every second, for the web service's live view
};
