/*
 * Ties the health settings to the monitor, the alert routes and the live publisher, which are
 * children of this object. Configuration loads change Settings, and Apply then passes them on;
 * publishing begins in CompleteIni and ends in Shutdown.
 */
#include "health/Tfrm_SvHealth.h"

#include "config/RunMode.h"
#include "config/TRegDisp.h"
#include "kernel/TZnIniFile.h"

Tfrm_SvHealth::Tfrm_SvHealth(TClock* clock, QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvHealth"), TWindowBounds{.Visible = false},
                  TWindowEvents{.CompleteIni = true, .CompleteLoad = true, .Dflt = true, .Load = true, .Save = true},
                  parent)
    , monitor_(new THealthMonitor(clock, this))
    , routes_(new TAlertRoutes(this))
    , live_(new TLivePublisher(*monitor_, clock, this))
{
    connect(monitor_, &THealthMonitor::AlertEvent, this, [this](const TAlertEvent& e) {
        // The routes get the event before the listeners of this object's own signal.
        routes_->Route(e);
        Q_EMIT AlertEvent(e);
    });
}

Tfrm_SvHealth::~Tfrm_SvHealth() = default;

void Tfrm_SvHealth::Apply()
{
    // Without a MainInactivityMin function the no-activity time is 20 minutes.
    monitor_->SetSettings(Settings, MainInactivityMin ? MainInactivityMin() : 20.0);
    routes_->SetSettings(Settings);
}

void Tfrm_SvHealth::CompleteIni()
{
    // Applied before publishing starts, so the first published state already rests on the loaded
    // thresholds.
    Apply();
    monitor_->StartPublishing(Settings.StateSec * 1000);
    const int channels = RunFolders()->channels;
    // A channel count of zero or less means all MaxChannels are published.
    live_->Start(channels > 0 ? channels : MaxChannels);
    Q_EMIT Started();
}

void Tfrm_SvHealth::CompleteLoad()
{
    Apply();
}

void Tfrm_SvHealth::CfgDflt()
{
    Settings = THealthSettings();
}

void Tfrm_SvHealth::CfgLoad(TRegDisp* sender)
{
    if (sender->Ini())
        Settings.Load(*sender->Ini());
}

void Tfrm_SvHealth::CfgSave(TRegDisp* sender)
{
    if (sender->Ini())
        Settings.Save(*sender->Ini());
}

void Tfrm_SvHealth::Shutdown()
{
    monitor_->StopPublishing();
    live_->Stop();
    monitor_->Detach();
}
