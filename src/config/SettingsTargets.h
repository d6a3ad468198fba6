#pragma once
// What the settings edit outside the settings record (Cfg): values and operations of the parts of the recorder
// that own them. The configuration layer cannot see those parts, so each registers an implementation here for
// as long as it lives: the recorder's core its recording, database, pack and maintenance side (app/), the main
// window its layout. The settings core (Tfrm_SvOpt) is the one caller.
//
// Thread: the UI thread.

#include "kernel/Provided.h"

#include <QString>
#include <QTime>

// The recorder's side: the sound card settings, the database window, the pack pipeline, the buffers, the
// configuration store, the dictionary and the process.
class IRecorderSettings {
public:
    virtual void TrimChannels() = 0; // channels above nChnl stop
    virtual void ApplyDbSettings() = 0; // the database window applies its settings (copy policy, channel list)
    virtual bool AutoSave() = 0; // the configuration is saved when auto-save is on
    virtual bool CanConvert(int formatCode) = 0; // the codec of that format converts to and from PCM
    virtual bool ClientMode() = 0; // browsing another recorder
    virtual void SetClientMode(bool on) = 0; // client mode acts on the switch (question, server file, leaving)
    virtual bool InitChannelCache(int ch) = 0; // "Reserve"
    virtual bool DeleteChannelCache(int ch) = 0; // "Delete", and a buffer whose size or file changes
    virtual bool Tune(int ch) = 0; // the pack tuning of the channel
    virtual void ApplyAppClass(int appClass) = 0; // process priority, applied at once
    virtual void SetLanguage(int language) = 0; // the dictionary and every window
    virtual bool SaveLanguage() = 0;
    virtual bool AutoRefresh() = 0; // the database window honours refresh requests
    virtual void SetAutoRefresh(bool on) = 0;
    // Where a folder question may start: the folder's drive is there (in client mode, the server's).
    virtual bool DriveReady(const QString& folder) = 0;

    // The main window core's values.
    virtual double InactivityMinutes() = 0;
    virtual void SetInactivityMinutes(double minutes) = 0;
    struct TIcons {
        bool trayOn = false;
        bool invisible = false;
        bool animated = false;
    };
    virtual TIcons Icons() = 0;
    virtual void SetIcons(const TIcons& icons) = 0;
    virtual QString ChannelTitle(int ch) = 0;
    virtual void SetChannelTitle(int ch, const QString& title) = 0;

    // The pack pipeline's values.
    virtual bool TicTac() = 0; // beep on the packing end
    virtual void SetTicTac(bool on) = 0;
    virtual int PackCycleMs() = 0; // record cache examination period
    virtual void SetPackCycleMs(int ms) = 0;
    virtual void CheckFreeSpace() = 0; // after a change of a channel's recording parameters

protected:
    ~IRecorderSettings() = default;
};

// The maintenance windows' values (revision, backup, archive): each change re-arms the window's alarm or
// re-opens its archive.
class IMaintenanceSettings {
public:
    virtual int RevDeep() = 0; // keeping term of the revision, days
    // False with *problem (the field and its range) when the value cannot be used.
    virtual bool SetRevDeep(int days, QString* problem) = 0;
    virtual QTime RevTime() = 0;
    virtual void SetRevTime(const QTime& time) = 0;
    virtual bool DoRevision() = 0; // starts the revision worker
    virtual QString ArcDir() = 0;
    virtual void SetArcDir(const QString& folder) = 0;
    virtual QString BkUpDir() = 0;
    virtual void SetBkUpDir(const QString& folder) = 0;
    virtual QTime BkUpTime() = 0;
    virtual void SetBkUpTime(const QTime& time) = 0;
    virtual bool AutoBkUpOn() = 0;
    virtual void SetAutoBkUpOn(bool on) = 0;

protected:
    ~IMaintenanceSettings() = default;
};

// The main window's view: it lays itself out again (channels, titles) and puts its tray icon and animation
// in step with the main window's values.
class IMainWindowLayout {
public:
    virtual void Relayout() = 0;
    virtual void ApplyIcons() = 0;

protected:
    ~IMainWindowLayout() = default;
};

class TSettingsTargets {
public:
    TRegistration Register(IRecorderSettings& recorder) { return recorder_.Register(recorder); }
    TRegistration Register(IMaintenanceSettings& maintenance) { return maintenance_.Register(maintenance); }
    TRegistration Register(IMainWindowLayout& layout) { return layout_.Register(layout); }

    IRecorderSettings* Recorder() const { return recorder_.Get(); }
    IMaintenanceSettings* Maintenance() const { return maintenance_.Get(); }
    IMainWindowLayout* Layout() const { return layout_.Get(); }

private:
    TProvided<IRecorderSettings> recorder_;
    TProvided<IMaintenanceSettings> maintenance_;
    TProvided<IMainWindowLayout> layout_;
};

// The process's targets.
TSettingsTargets& SettingsTargets();
