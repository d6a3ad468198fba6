#pragma once
// Tfrm_SvMain: the main window with the channel panels (core object; its widget attaches later).
//
// It keeps the "Cfg.Main" settings, writes the journal's start and exit lines and runs the orderly
// shutdown. Its configuration dispatcher is attached by the application assembly, which calls the
// handlers below from the dispatcher's events.

#include "shell/kernel/TOneInstance.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class TZnIniFile;

// The main window's settings (section "Cfg.Main").
struct TMainSettings {
    static constexpr int Channels = 16;
    int formKind = 1;        // layout: 0 horizontal, 1 vertical
    bool vx_OnTop = false;   // stay on top
    int lvlKind = 1;         // level display: 0 level bar, 1 oscillograph, 2 numeric
    bool TrayOn = false;     // hide in the tray when minimised, start hidden
    bool InVisOn = false;    // hide without a tray icon, wait for a restore request
    double NoAct_Min = 20;   // no-activity time in minutes
    bool AnimIco_On = false; // animate the application icon
    std::array<QString, Channels + 1> Chnl_Title{}; // 1..16, at most 20 characters
    std::array<bool, Channels + 1> chnl_On{};       // 1..16

    TMainSettings();
};

class Tfrm_SvMain : public QObject, public TOneInstance<Tfrm_SvMain> {
    Q_OBJECT
public:
    explicit Tfrm_SvMain(QObject* parent = nullptr);

    static QString AppTitle() { return QStringLiteral("Sorvane-VX"); }
    static constexpr const char* Section = "Cfg.Main";

    TMainSettings Settings;

    // Translation of the journal texts ("Run", "Exit"); the identity until the dictionary is attached.
    std::function<QString(const QString&)> Translate;

    // Configuration handlers (called through the window's dispatcher).
    void CfgDefaults();
    void CfgLoad(const TZnIniFile& ini);
    void CfgSave(TZnIniFile& ini) const;
    // Configuration of every window loaded: the journal's "Run" line.
    void CompleteIni();

    // The orderly end of the run: announces it (ShuttingDown, every subsystem stops what it runs), writes
    // the journal's "Exit" line and then reports Closed. Runs once; later calls do nothing.
    void Shutdown();
    bool Closing() const { return closing_; }

    // The restore request a second copy leaves for a copy hidden in the tray: "Restore" in section
    // "FuncState" of "Kelp.err" in the application home. A failure to write is swallowed.
    static QString RestoreRequestFile();
    static void WriteRestoreRequest(bool flag);
    // A missing value reads as true.
    static bool ReadRestoreRequest();

    static QString RunLine(const QString& runText);
    static QString ExitLine(const QString& exitText);

Q_SIGNALS:
    // Shutdown has begun: stop channels, wait for workers, reset buffers. Connected handlers run in order.
    void ShuttingDown();
    // The "Exit" line is written; the event loop may end.
    void Closed();

private:
    QString tr_(const QString& text) const;
    bool closing_ = false;
};
