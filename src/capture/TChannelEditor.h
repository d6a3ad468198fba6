#pragma once
// TChannelEditor: the editing side of the sound card settings' parameter panel, over Tfrm_SvVX. The panel's
// widget shows what this object says and hands every typed value to it; the checks, the section and cache
// arithmetic and the restarts live here.
//
// Section and cache length: the cache holds a whole number of sections. After an edit of either,
// count := max(1, cache div section) and cache := count x section; so section 10 with a cache of 20 gives
// 2 sections, then section 3 gives 6 sections and a cache of 18, and a section longer than the cache keeps one
// section (the cache grows to the section length). The cache is at most 120 minutes.
//
// Every typed value is checked against its range (config/SettingRanges): a value that cannot be used is refused
// with a message naming the field and its range, and the stored setting stays.
//
// Editing a capture setting (section or cache length, activation level, off-delay) applies the settings at once:
// the running channels restart and the buffers and lists are reset. Records listed before that are packed
// before their buffers go (the pack form's hand-over), so nothing recorded is lost by an edit.

#include <QString>
#include <QStringList>

#include <functional>

class Tfrm_SvVX;
struct TVirtualCard;

class TChannelEditor {
public:
    explicit TChannelEditor(Tfrm_SvVX& vx);

    static constexpr int MaxCacheMinutes = 120;

    // The adjusted channel (1..nChnl).
    int Channel() const { return ch_; }
    void SetChannel(int ch);
    // A channel number the editor can show: 1..nChnl; false with the message otherwise.
    static bool CheckChannel(int ch, QString* problem);

    // ----- the values of the adjusted channel -----
    int SectionMinutes() const;
    int SectionCount() const;
    int CacheMinutes() const;
    int ActivationLevel() const;
    int OffDelay() const;
    int MinRecordSeconds() const;
    bool JoystickOn() const;
    bool JoystickInverted() const;
    int JoystickNumber() const;
    // The card slot of the adjusted channel and its line.
    int CardSlot() const { return (ch_ - 1) / 2; }
    int DeviceID() const;
    TVirtualCard VirtualCard() const;
    // Bounds of the cache box: one section .. 120 minutes (rounded down to whole sections), step one section.
    int CacheMinimum() const { return SectionMinutes(); }
    int CacheMaximum() const;

    // ----- edits; false with the message in problem when refused -----
    bool SetSectionMinutes(int minutes, QString* problem = nullptr);
    bool SetCacheMinutes(int minutes, QString* problem = nullptr);
    bool SetActivationLevel(int dB, QString* problem = nullptr);
    bool SetOffDelay(int seconds, QString* problem = nullptr);
    bool SetMinRecordSeconds(int seconds, QString* problem = nullptr);
    // The joystick number is shared by the two channels of a pair (1 with 2, 3 with 4, ...).
    bool SetJoystickNumber(int number, QString* problem = nullptr);
    // Joystick control runs while any channel of 1..nChnl has it on.
    void SetJoystickOn(bool on);
    void SetJoystickInverted(bool inverted);
    // The capture device of the adjusted channel's card slot (both channels of the card share it); choosing a
    // device leaves the virtual card. Applies the settings.
    void SetDevice(int deviceID);
    // A virtual card on the slot (its file, speed and loop); an empty file returns the slot to its device.
    void SetVirtualCard(const TVirtualCard& card);

    // The program that opens the system's sound settings ("Source"): the mixer of the sound server when it is
    // installed, else the terminal mixer in a terminal. An argument list, never a shell line. False when
    // neither is installed. `find` looks a program up in PATH (empty when missing).
    struct TCommand {
        QString program;
        QStringList args;
    };
    static bool SoundSettingsCommand(const std::function<QString(const QString&)>& find, TCommand* command);
    // The joystick test program ("Config"); false when none is installed.
    static bool JoystickSettingsCommand(const std::function<QString(const QString&)>& find, TCommand* command);

    // Hands the capture settings to the switch and restarts the running channels (Tfrm_SvVX::ApplySettings).
    std::function<void()> Apply;
    // The pack form checks the free disk space for the buffers after a section or cache edit.
    std::function<void()> CheckFreeSpace;
    // The buttons of the main window after a joystick or level change (the default: the switch's own refresh).
    std::function<void()> RefreshButtons;

private:
    void apply();
    Tfrm_SvVX& vx_;
    int ch_ = 1;
};
