#pragma once
// The recorder's side of the settings: the values and operations of the windows' cores that the settings edit
// (sound card settings, database window, pack pipeline, buffers, main window core, maintenance windows),
// registered with SettingsTargets() for the life of the recorder's core.

#include "config/SettingsTargets.h"

class TRecorderCore;

class TRecorderSettings final : public IRecorderSettings, public IMaintenanceSettings {
public:
    explicit TRecorderSettings(TRecorderCore& core);
    ~TRecorderSettings();
    TRecorderSettings(const TRecorderSettings&) = delete;
    TRecorderSettings& operator=(const TRecorderSettings&) = delete;

    void TrimChannels() override;
    void ApplyDbSettings() override;
    bool AutoSave() override;
    bool CanConvert(int formatCode) override;
    bool ClientMode() override;
    void SetClientMode(bool on) override;
    bool InitChannelCache(int ch) override;
    bool DeleteChannelCache(int ch) override;
    bool Tune(int ch) override;
    void ApplyAppClass(int appClass) override;
    void SetLanguage(int language) override;
    bool SaveLanguage() override;
    bool AutoRefresh() override;
    void SetAutoRefresh(bool on) override;
    bool DriveReady(const QString& folder) override;
    double InactivityMinutes() override;
    void SetInactivityMinutes(double minutes) override;
    TIcons Icons() override;
    void SetIcons(const TIcons& icons) override;
    QString ChannelTitle(int ch) override;
    void SetChannelTitle(int ch, const QString& title) override;
    bool TicTac() override;
    void SetTicTac(bool on) override;
    int PackCycleMs() override;
    void SetPackCycleMs(int ms) override;
    void CheckFreeSpace() override;

    int RevDeep() override;
    bool SetRevDeep(int days, QString* problem) override;
    QTime RevTime() override;
    void SetRevTime(const QTime& time) override;
    bool DoRevision() override;
    QString ArcDir() override;
    void SetArcDir(const QString& folder) override;
    QString BkUpDir() override;
    void SetBkUpDir(const QString& folder) override;
    QTime BkUpTime() override;
    void SetBkUpTime(const QTime& time) override;
    bool AutoBkUpOn() override;
    void SetAutoBkUpOn(bool on) override;

private:
    TRecorderCore& c_;
    TRegistration recorderRegistration_;
    TRegistration maintenanceRegistration_;
};

// The process priority class of the settings (0 normal, 1 high, 2 real-time as the highest the user may
// have): a nice value for the whole process. A refusal by the system (no right to raise the priority) is
// written to the journal; the setting stays.
bool ApplyProcessPriority(int appClass);
