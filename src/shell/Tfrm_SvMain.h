#pragma once
// Tfrm_SvMain: the main window with the channel panels (core object; its widget attaches later).
//
// It keeps the "Cfg.Main" settings through its configuration dispatcher, writes the journal's start and exit
// lines and runs the orderly shutdown.

#include "config/TWindowCore.h"
#include "kernel/Channels.h"
#include "kernel/TOneInstance.h"
#include "platform/Product.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QTimer;
class TZnIniFile;

// The main window's settings (section "Cfg.Main").
struct TMainSettings {
    int formKind = 1; // layout: 0 horizontal, 1 vertical
    bool vx_OnTop = false; // stay on top
    int lvlKind = 1; // level display: 0 level bar, 1 oscillograph, 2 numeric
    bool TrayOn = false; // hide in the tray when minimised, start hidden
    bool InVisOn = false; // hide without a tray icon, wait for a restore request
    double NoAct_Min = 20; // no-activity time in minutes
    bool AnimIco_On = false; // animate the application icon
    std::array<QString, MaxChannels + 1> Chnl_Title{}; // 1..16, at most 20 characters
    std::array<bool, MaxChannels + 1> chnl_On{}; // 1..16

    TMainSettings();
    // The title of channel c as the windows show it: the default ("Channel-3") in the current language, a title
    // the user typed as it is.
    QString ShownTitle(int c) const;
    // What to keep for a title an editor shows: the default in its English form (so that it follows the
    // language), anything else as typed.
    static QString StoredTitle(int c, const QString& shown);
    // "Channel-3" and its translation are the default titles of channel 3.
    static bool IsDefaultTitle(int c, const QString& title);
};

// What one channel's panel shows now.
struct TChannelView {
    bool Recording = false;
    bool Alarm = false; // no switch-on for the no-activity time: the panel turns red
    int Position = 0; // level bar, 0..40 for -40..0 dB
    QString Text; // level bar text
    int Samples = 0; // samples in the last block
    QDateTime Start; // start of the record running now
    bool On = false; // switched on (automatic or manual)
    QString StartProblem; // why a channel switched on did not start; empty while it listens
    QString Problem; // the line's active alerts, one per line (empty: none); the panel is marked while set
};

class Tfrm_SvMain : public TWindowCore, public TOneInstance<Tfrm_SvMain> {
    Q_OBJECT
public:
    explicit Tfrm_SvMain(QObject* parent = nullptr);

    static QString AppTitle() { return ProductName(); }
    static constexpr const char* Section = "Cfg.Main";

    TMainSettings Settings;

    // The settings record: defaults, read from and written to the configuration.
    void CfgDefaults();
    void CfgLoad(const TZnIniFile& ini);
    void CfgSave(TZnIniFile& ini) const;

    // The dispatcher's events. The start-up load of every window is complete: the no-activity timers of the
    // configured channels start, the journal gets its "Run" line and the window shows itself (Loaded).
    void CompleteIni() override;
    // Any load complete: auto-save is on from now, so that every exit saves the configuration.
    void CompleteLoad() override;
    void CfgDflt() override { CfgDefaults(); }
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;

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

    // ----- the channels' display (fed by the voice activation switch) -----
    std::array<TChannelView, MaxChannels + 1> Channels{};
    // Bit c - 1 set while channel c records.
    quint8 TrayBits() const { return trayBits_; }
    // A channel switched on or off: tray bits, record start, bar cleared, colours back to normal, the
    // no-activity time starts again.
    void ChangeState(int ch, bool on);
    // A channel was switched on or off, and why it did not start when it did not.
    void SetChannelStarted(int ch, bool on, const QString& problem);
    // A block arrived with its level (dB, -1000 for silence) and its sample count.
    void DataIn(int ch, int levelDb, int samples);
    // Sets the level display kind and clears what the previous kind left on the bars.
    void SetLevelKind(int kind);
    // Creates the no-activity timers of channels 1..nChnl that do not exist yet (interval NoAct_Min minutes).
    void StartNoActivityTimers(int nChnl);
    int NoActivityIntervalMs() const;
    // The no-activity time of a channel ran out: red, when the channel waits for sound (WatchesActivity).
    void NoActivityElapsed(int ch);
    // Whether a channel's silence is an alarm (the assembly: the channel records automatically).
    std::function<bool(int ch)> WatchesActivity;

    // ----- hiding -----
    // Takes a restore request a second copy left: reads "Restore" (missing: true) and resets it to false.
    static bool TakeRestoreRequest();
    // While hidden without a tray icon: resets the request, then looks for a new one every 500 ms and raises
    // RestoreRequested when one arrives (the poll goes on until stopped).
    void StartRestorePoll();
    void StopRestorePoll();
    bool RestorePolling() const;
    static constexpr int RestorePollMs = 500;

    static QString RunLine(const QString& runText);
    static QString ExitLine(const QString& exitText);

Q_SIGNALS:
    // What channel ch shows has changed (state, level, colours); Repaint: the oscillograph is to be redrawn.
    void ChannelChanged(int ch);
    void TrayBitsChanged(quint8 bits);
    // The configuration of every window is loaded: the window shows itself (or hides in the tray).
    void Loaded();
    // A second copy asked the hidden window to come back (the restore password is still to be asked).
    void RestoreRequested();
    // Shutdown has begun: stop channels, wait for workers, reset buffers. Connected handlers run in order.
    void ShuttingDown();
    // The "Exit" line is written; the event loop may end.
    void Closed();

private:
    bool closing_ = false;
    quint8 trayBits_ = 0;
    QTimer* restorePoll_ = nullptr;
    std::array<QTimer*, MaxChannels + 1> noActivity_{};
};
