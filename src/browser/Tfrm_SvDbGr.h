#pragma once
// Tfrm_SvDbGr: the database window (core object; its widget attaches later).
//
// Its configuration handlers carry the settings record `Cfg`: the defaults, the load and the save of the
// record go through this window's dispatcher, followed by the window's own keys.

#include "config/Cfg.h"
#include "config/TWindowCore.h"

#include <QString>
#include <array>

class Tfrm_SvDbGr : public TWindowCore, public TOneInstance<Tfrm_SvDbGr> {
    Q_OBJECT
public:
    explicit Tfrm_SvDbGr(QObject* parent = nullptr);

    // Window state kept in the configuration.
    int DbMode = 0;            // 0 main, 1 backup, 2 archive; 0 after every load
    int SortIndex = 0;         // column the list is sorted by (0 none)
    bool AutoRefresh = true;   // refresh requests of other subsystems are honoured
    bool ClientMode = false;   // browsing another recorder's databases
    QString ServerCfg;         // the server's configuration file in client mode
    ChannelArray<QString> PrevBufPath{}; // 1..16: the server's packed ring paths at the last client entry
    bool MenuBarVisible = true;

    // The status line.
    void ShowStatus(const QString& text);
    QString StatusText() const { return status_; }

    // Recomputes what depends on the settings (caption, sort, channel list, mode display, copy policy).
    void ApplySettings();
    // Caption: application title + " - " + the mode's name.
    QString Caption() const;

Q_SIGNALS:
    void StatusChanged(const QString& text);
    void SettingsApplied();

private:
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteLoad() override;
    void CompleteIni() override;

    QString status_;
};
