#pragma once
// Tfrm_SvVX: the sound card settings. Owns the one voice activation switch of the run ("VAS", writing to the
// buffer files) and decides how every channel records: the per-channel capture settings, the recording mode
// (TRecMode: off, automatic, manual) and the card slots' lines (device numbers and virtual cards).
//
// Configuration, section "Cfg.VX" (per-channel sections with the channel number as the key):
//   "Cfg.VX.SectSize"    section length in minutes (5; 1..60)
//   "Cfg.VX.SectCount"   sections in the ring (4; at least 1)
//   "Cfg.VX.Delay"       off-delay in seconds (2; 1..60)
//   "Cfg.VX.Sencitivity" activation level in dB (-36)
//   "Cfg.VX.RecState"    recording mode (1 automatic; 0 off, 2 manual)
//   "Cfg.VX.vx_Joy_On", "Cfg.VX.vx_Joy_Inv", "Cfg.VX.vx_Joy_ID"  line control by game port buttons
//   "Cfg.VX": "DevID" + k (k), "Freq" (8000), "Bits" (8), and the virtual cards
//            "DevFile" + k (a sound file played as card slot k's line; empty = the capture device),
//            "DevFileSpeed" + k (1 real time, 0 as fast as possible), "DevFileLoop" + k (0/1).
//
// It starts its channels when the start-up configuration has been loaded (journal "VAS.Start") and whenever a
// later load or an edit changes the capture settings; Shutdown stops them (journal "VAS.Stop").

#include "capture/RecMode.h"
#include "capture/TJoystickControl.h"
#include "capture/TRecordLister.h"
#include "capture/TVAS.h"
#include "config/Cfg.h"
#include "config/TWindowCore.h"
#include "platform/audio/TWavFileDevice.h"

#include <QObject>

#include <array>
#include <functional>

class THandOver;
class TZnIniFile;

// The per-channel settings of the editor and the card slots' lines.
struct TCaptureSettings {
    ChannelArray<int> SectSize{};
    ChannelArray<int> SectCount{};
    ChannelArray<int> Delay{};
    ChannelArray<int> Sencitivity{};
    ChannelArray<TRecMode> RecState{};
    ChannelArray<bool> JoyOn{};
    ChannelArray<bool> JoyInv{};
    ChannelArray<int> JoyID{};
    std::array<int, CardSlots> DevID{};
    std::array<TVirtualCard, CardSlots> DevFile{};
    int Freq = 8000;
    int Bits = 8;

    void SetDefaults();
    void Load(const TZnIniFile& ini);
    void Save(TZnIniFile& ini) const;
    // The cache length in minutes: section count x section length.
    int CacheMinutes(int ch) const { return SectCount[size_t(ch)] * SectSize[size_t(ch)]; }
};

class Tfrm_SvVX : public TWindowCore, public TOneInstance<Tfrm_SvVX> {
    Q_OBJECT
public:
    explicit Tfrm_SvVX(QObject* parent = nullptr, TVAS* vas = nullptr);
    ~Tfrm_SvVX() override;

    TVAS* VAS() const { return vas_; }
    // The hand-over of the run (owned by the pack form): buffer names for the switch, lists for the recorder.
    void SetHandOver(THandOver* handOver);
    THandOver* HandOver() const { return handOver_; }
    TRecordLister& Lister() { return lister_; }
    TCaptureSettings Settings;

    // The one way a channel's mode changes; the mode is stored first.
    void SetMode(int ch, TRecMode mode);
    TRecMode Mode(int ch) const;
    // A click on a channel button: the mode asked for is manual or automatic when the button went down, off
    // when it came up. With a recording-control password set, the password gate must let it through (no
    // prompt: refused); a refused change keeps the channel's mode.
    void SetModeGuarded(int ch, bool pressed, bool manual);
    // Off for channels 1..nChnl.
    void StopAll();
    // Resets the buffers and lists, hands the settings to the switch and restarts the running channels.
    void ApplySettings();
    // After the channel count changed: the sound-card warning test, then off for channels 16 down to
    // nChnl + 1.
    void TrimChannels();
    // The program ends: joystick control stops, every channel is stopped (journal "VAS.Stop").
    void Shutdown();

    // ----- noise test of one channel -----
    // The channel records manually for the test while the switch only measures it: its largest level is kept,
    // its record is neither switched on nor listed. The other channels go on recording as before.
    // False (nothing changed) for a channel outside 1..16 or while a test runs.
    bool BeginNoiseTest(int ch);
    // The channel stops and gets its mode back. Nothing happens when no test runs.
    void EndNoiseTest();
    int NoiseTestChannel() const { return noiseCh_; }
    // The largest level (dB) seen since the test began; -1000 while nothing louder than silence came.
    int NoiseMaximum() const { return noiseMax_; }
    // "Noise level: " + "-Inf. dB" (nothing came) or the level + " dB", through the dictionary.
    static QString NoiseLevelText(int maximum);
    static constexpr int NoiseTestMs = 10000;

    // Line control by game-port buttons for the channels that have it on (runs while any of 1..nChnl has it).
    TJoystickControl& Joystick() { return *joystick_; }
    // (Re)starts joystick control from the settings; with acting, every controlled channel acts on its state
    // once (at start-up: manual recording until the first poll reports the button).
    void StartJoystick(bool act);
    // A channel a joystick drives is started and stopped by its button: its automatic button cannot be used.
    bool AutoButtonEnabled(int ch) const;
    // Puts the buttons of channels 1..nChnl in step with their modes and joystick settings (OnModeButtons).
    void RefreshButtons();

    // The sound-card warning (once per run): true when it was shown by this call.
    bool SoundCardWarning();
    // Card slots that can deliver sound: capture devices plus virtual cards among the slots nChnl needs.
    int AvailableCards() const;

    // Hooks for the windows and the rest of the run.
    std::function<bool()> ClientMode; // the database window browses another recorder
    std::function<void(int ch, TRecMode mode)> OnModeButtons; // put the channel's buttons in step
    std::function<void(const QString& caption, const QString& text)> OnWarning; // timed message (15 s)
    // The switch's events as the main window receives them (the record is already listed).
    std::function<void(int ch, int integral, int samples, const void* buf)> OnChannelData;
    std::function<void(int ch, bool on)> OnChannelState;
    std::function<void(int ch, qint64 pos, qint64 size)> OnRecordListed;
    // A channel was switched on (listening) or off; problem says why a channel switched on did not start
    // (empty when it listens, or when it is off).
    std::function<void(int ch, bool on, const QString& problem)> OnChannelStarted;

private:
    void CompleteIni() override;
    void CompleteLoad() override;
    void CompleteDflt() override;
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void HandToSwitch();
    bool IsClientMode() const { return ClientMode && ClientMode(); }
    static void DispatchPending();

    TVAS* vas_ = nullptr;
    THandOver* handOver_ = nullptr;
    TRecordLister lister_;
    TJoystickControl* joystick_ = nullptr;
    int noiseCh_ = 0;
    int noiseMax_ = -1000;
    TRecMode noiseMode_ = TRecMode::Off;
    bool started_ = false;
    bool warningShown_ = false;
};
