#pragma once
// Tfrm_SvDbGr: the database window (core object; its widget attaches later).
//
// Its configuration handlers carry the settings record `Cfg`: the defaults, the load and the save of the
// record go through this window's dispatcher, followed by the window's own keys.
//
// It owns the main data source of the recordings tables (ds_Main, folder DB_Dir), through which the pack
// pipeline appends too, and the list cursor on it (tbl_Gr). At the end of the start-up it opens the start day
// (today's table, created when missing and recovered from its copies when damaged) and, when the stored
// packing switch is on and client mode is off, starts packing.

#include "config/Cfg.h"
#include "config/TWindowCore.h"
#include "db/TPVXDataSource.h"
#include "db/TZnEdTbl.h"

#include <QDate>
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

    // The main data source and the list cursor on it.
    TPVXDataSource ds_Main;
    TZnEdTbl tbl_Gr;
    QDate SelectedDate;

    // Opens the day in main mode on ds_Main (created when create is set); false when it does not exist.
    bool OpenDay(const QDate& day, bool create);
    // A refresh of the view asked by another part; with onlyIfAuto it happens only while AutoRefresh is on. The
    // list cursor is filtered with ViewFilterText, then the widget recounts.
    void RefreshView(bool onlyIfAuto);
    // The channel box: entry 0 ("All") no channel filter, entry i "Chanel=i"; then the view is refreshed.
    void SetChannelFilter(int entry);
    QString ChannelFilter;
    QString TimeFilter;
    // The list cursor's filter text: ChannelFilter + ";" + TimeFilter + ";".
    QString ViewFilterText() const;
    // A day table was restored from copy 0, 1 or 2: journal line, and for copies 1 and 2 the day's pack state
    // becomes the current "Pack.PAR" and the pack pipeline reloads it.
    void TableRecovered(int copy, const QString& tableName);

Q_SIGNALS:
    void StatusChanged(const QString& text);
    void SettingsApplied();
    // The view should be refiltered and recounted (the widget does it).
    void ViewRefreshRequested();

private:
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteLoad() override;
    void CompleteIni() override;

    QString status_;
};
