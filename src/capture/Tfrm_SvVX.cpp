#include "capture/Tfrm_SvVX.h"

#include "capture/THandOver.h"
#include "config/PasswordGate.h"
#include "config/TRegDisp.h"
#include "i18n/TDict.h"
#include "platform/AppPaths.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

// Load and Save share these names, spelling included: after a change here, values already stored
// are no longer found and Load falls back to its defaults.
const QString kSecVX = QStringLiteral("Cfg.VX");
const QString kSecSize = QStringLiteral("Cfg.VX.SectSize");
const QString kSecCount = QStringLiteral("Cfg.VX.SectCount");
const QString kSecDelay = QStringLiteral("Cfg.VX.Delay");
const QString kSecLevel = QStringLiteral("Cfg.VX.Sencitivity");
const QString kSecMode = QStringLiteral("Cfg.VX.RecState");
const QString kSecJoyOn = QStringLiteral("Cfg.VX.vx_Joy_On");
const QString kSecJoyInv = QStringLiteral("Cfg.VX.vx_Joy_Inv");
const QString kSecJoyID = QStringLiteral("Cfg.VX.vx_Joy_ID");

constexpr int ManualOffDelay = 600; // seconds: a manual record only ends at its section length
// It lies below the -1000 that pure silence measures because the switch compares strictly: -1000 >
// -1000 would be false, -1000 > -10000 is true.
constexpr int ManualThreshold = -10000; // every block counts as loud

bool ValidChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}

QString Key(int n)
{
    return QString::number(n);
}

// A virtual card's file: a relative name is taken from the application home.
QString ResolveCardFile(const QString& file)
{
    // An empty name means that the slot has no virtual card. It must stay empty, or the home
    // folder itself would pass for a sound file.
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    return AppPaths::AppHome() + file;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

void TCaptureSettings::SetDefaults()
{
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        SectSize[c] = 5;
        SectCount[c] = 4;
        Delay[c] = 2;
        Sencitivity[c] = -36;
        RecState[c] = TRecMode::Automatic;
        JoyOn[c] = false;
        JoyInv[c] = false;
        JoyID[c] = (ch - 1) / 2 + 1;
    }
    for (int k = 0; k < CardSlots; ++k) {
        DevID[size_t(k)] = k;
        DevFile[size_t(k)] = TVirtualCard{};
    }
    Freq = 8000;
    Bits = 8;
}

void TCaptureSettings::Load(const TZnIniFile& ini)
{
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        // The configuration store has brought every number into its editor's range (config/SettingRanges).
        SectSize[c] = ini.ReadInteger(kSecSize, Key(ch), 5);
        SectCount[c] = ini.ReadInteger(kSecCount, Key(ch), 4);
        Delay[c] = ini.ReadInteger(kSecDelay, Key(ch), 2);
        Sencitivity[c] = ini.ReadInteger(kSecLevel, Key(ch), -36);
        RecState[c] = RecModeFromStored(ini.ReadInteger(kSecMode, Key(ch), 1));
        JoyOn[c] = ini.ReadBool(kSecJoyOn, Key(ch), false);
        JoyInv[c] = ini.ReadBool(kSecJoyInv, Key(ch), false);
        JoyID[c] = ini.ReadInteger(kSecJoyID, Key(ch), (ch - 1) / 2 + 1);
    }
    for (int k = 0; k < CardSlots; ++k) {
        DevID[size_t(k)] = ini.ReadInteger(kSecVX, QStringLiteral("DevID%1").arg(k), k);
        TVirtualCard vcard;
        vcard.file = ini.ReadString(kSecVX, QStringLiteral("DevFile%1").arg(k), QString()).trimmed();
        vcard.realTime = ini.ReadInteger(kSecVX, QStringLiteral("DevFileSpeed%1").arg(k), 1) != 0;
        vcard.loop = ini.ReadBool(kSecVX, QStringLiteral("DevFileLoop%1").arg(k), false);
        DevFile[size_t(k)] = vcard;
    }
    Freq = ini.ReadInteger(kSecVX, QStringLiteral("Freq"), 8000);
    Bits = ini.ReadInteger(kSecVX, QStringLiteral("Bits"), 8);
}

void TCaptureSettings::Save(TZnIniFile& ini) const
{
    // One rewrite of the file per section.
    using Values = QList<QPair<QString, QString>>;
    const auto perChannel = [&ini](const QString& section, auto value) {
        Values values;
        for (int ch = 1; ch <= MaxChannels; ++ch)
            values.append({Key(ch), QString::number(value(size_t(ch)))});
        ini.WriteStrings(section, values);
    };
    perChannel(kSecSize, [this](size_t c) { return SectSize[c]; });
    perChannel(kSecCount, [this](size_t c) { return SectCount[c]; });
    perChannel(kSecDelay, [this](size_t c) { return Delay[c]; });
    perChannel(kSecLevel, [this](size_t c) { return Sencitivity[c]; });
    perChannel(kSecMode, [this](size_t c) { return int(RecState[c]); });
    perChannel(kSecJoyOn, [this](size_t c) { return JoyOn[c] ? 1 : 0; });
    perChannel(kSecJoyInv, [this](size_t c) { return JoyInv[c] ? 1 : 0; });
    perChannel(kSecJoyID, [this](size_t c) { return JoyID[c]; });
    Values card;
    for (int k = 0; k < CardSlots; ++k) {
        const TVirtualCard& vcard = DevFile[size_t(k)];
        card.append({QStringLiteral("DevID%1").arg(k), QString::number(DevID[size_t(k)])});
        card.append({QStringLiteral("DevFile%1").arg(k), vcard.file});
        card.append(
            {QStringLiteral("DevFileSpeed%1").arg(k), vcard.realTime ? QStringLiteral("1") : QStringLiteral("0")});
        card.append({QStringLiteral("DevFileLoop%1").arg(k), vcard.loop ? QStringLiteral("1") : QStringLiteral("0")});
    }
    card.append({QStringLiteral("Freq"), QString::number(Freq)});
    card.append({QStringLiteral("Bits"), QString::number(Bits)});
    ini.WriteStrings(kSecVX, card);
}

// ---------------------------------------------------------------------------------------------------------------

Tfrm_SvVX::Tfrm_SvVX(QObject* parent, TVAS* vas)
    : TWindowCore(
        QStringLiteral("frm_SvVX"), TWindowBounds{.Left = 0, .Top = 0, .Width = 200, .Height = 54, .Visible = false},
        TWindowEvents{
            .CompleteIni = true, .CompleteDflt = true, .CompleteLoad = true, .Dflt = true, .Load = true, .Save = true},
        parent)
{
    Settings.SetDefaults();

    vas_ = vas ? vas : new TVAS(this);
    if (!vas_->parent())
        vas_->setParent(this);
    vas_->WriteToFile = true;
    lister_ = TRecordLister(nullptr, vas_->Clock());
    joystick_ = new TJoystickControl(nullptr, this);
    joystick_->SetMode = [this](int ch, TRecMode mode) { SetMode(ch, mode); };
    vas_->OnDataIn = [this](TVAS* sender, int ch, const void* buf, int size, int integral) {
        if (ch == noiseCh_) {
            noiseMax_ = std::max(noiseMax_, integral);
            return;
        }
        if (OnChannelData)
            OnChannelData(ch, integral, sender->GetChannelBits(ch) == 16 ? size / 2 : size, buf);
    };
    vas_->OnChangeState = [this](TVAS*, int ch, bool& state) {
        if (ch == noiseCh_)
            return;
        lister_.ChannelSwitched(ch, state);
        if (OnChannelState)
            OnChannelState(ch, state);
    };
    vas_->OnBufferReady = [this](TVAS*, int ch, qint64 pos, qint64 size) {
        if (ch == noiseCh_)
            return; // the test's sound is no recording
        lister_.BufferReady(ch, pos, size);
        if (OnRecordListed)
            OnRecordListed(ch, pos, size);
    };
    // Nothing records until a channel is started.
    vas_->DisableAll();
}

Tfrm_SvVX::~Tfrm_SvVX()
{
    // Channels still running at the end close their records now, while the lists can still be written; without
    // a hand-over there is nowhere to list them.
    if (!handOver_) {
        vas_->OnBufferReady = nullptr;
        vas_->OnChangeState = nullptr;
        vas_->OnDataIn = nullptr;
    }
    // The channels are stopped in the destructor body because the callbacks use lister_, which is
    // already gone when the base class deletes a child switch.
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        if (vas_->CardOf(ch)->GetChannelOpen(ch))
            vas_->StopChannel(ch);
    }
}

// The lister and the switch keep the same pointer as this object, so a hand-over is replaced or
// cleared through here, not on one of them alone.
void Tfrm_SvVX::SetHandOver(THandOver* handOver)
{
    handOver_ = handOver;
    lister_.SetHandOver(handOver);
    vas_->SetHandOver(handOver);
}

TRecMode Tfrm_SvVX::Mode(int ch) const
{
    return ValidChannel(ch) ? Settings.RecState[size_t(ch)] : TRecMode::Off;
}

// Event handlers run inside this call and may change modes or settings before it returns, so
// callers read what they still need beforehand.
void Tfrm_SvVX::DispatchPending()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void Tfrm_SvVX::SetMode(int ch, TRecMode mode)
{
    if (!ValidChannel(ch))
        return;
    const auto c = size_t(ch);
    Settings.RecState[c] = mode;
    bool started = true;
    switch (mode) {
    case TRecMode::Automatic:
        if (IsClientMode())
            return;
        vas_->SetThreshold(ch, Settings.Sencitivity[c]);
        vas_->SetOffDelay(ch, Settings.Delay[c]);
        started = vas_->StartChannel(ch) == WaveOk;
        break;
    case TRecMode::Manual:
        if (IsClientMode())
            return;
        vas_->SetOffDelay(ch, ManualOffDelay);
        vas_->SetState(ch, false); // a running automatic record ends here
        vas_->SetThreshold(ch, ManualThreshold);
        started = vas_->StartChannel(ch) == WaveOk;
        break;
    case TRecMode::Off:
        vas_->StopChannel(ch);
        DispatchPending();
        break;
    }
    if (OnChannelStarted)
        OnChannelStarted(ch, mode != TRecMode::Off, mode == TRecMode::Off ? QString() : vas_->StartProblem(ch));
    // A channel whose card could not start records nothing: its buttons show it off (the stored mode stays, so
    // the next start with the card present records again).
    if (OnModeButtons)
        OnModeButtons(ch, started ? mode : TRecMode::Off);
}

void Tfrm_SvVX::SetModeGuarded(int ch, bool pressed, bool manual)
{
    if (!ValidChannel(ch))
        return;
    TRecMode mode = pressed ? (manual ? TRecMode::Manual : TRecMode::Automatic) : TRecMode::Off;
    // Without a way to ask (no window), the gate refuses a protected change.
    if (!PasswordGate().Pass(pwStartStop, QStringLiteral("Recording Control")))
        mode = Mode(ch);
    const TRecMode before = Mode(ch);
    SetMode(ch, mode);
    // A channel switched on or off at the desk is in the journal, with who did it.
    if (mode != before) {
        const char* what = mode == TRecMode::Off ? "Channel %1: recording switched off, by %2"
            : mode == TRecMode::Manual           ? "Channel %1: manual recording switched on, by %2"
                                                 : "Channel %1: automatic recording switched on, by %2";
        WriteLine(Dict().Translate(QString::fromLatin1(what)).arg(ch).arg(JournalUser()));
    }
}

void Tfrm_SvVX::StopAll()
{
    for (int ch = 1; ch <= std::min(RunFolders()->channels, MaxChannels); ++ch)
        SetMode(ch, TRecMode::Off);
}

int Tfrm_SvVX::AvailableCards() const
{
    const int needed = std::clamp((RunFolders()->channels + 1) / 2, 0, CardSlots);
    int virtualCards = 0;
    for (int k = 0; k < needed; ++k) {
        if (!Settings.DevFile[size_t(k)].file.isEmpty())
            ++virtualCards;
    }
    return vas_->CardCount() + virtualCards;
}

bool Tfrm_SvVX::SoundCardWarning()
{
    if (warningShown_ || AvailableCards() >= (RunFolders()->channels + 1) / 2)
        return false;
    warningShown_ = true;
    const QString caption = Dict().Translate(QStringLiteral("ATTENTION! Your PC has only 1 Sound Card!"));
    const QString text = Dict().Translate(QStringLiteral("The program will be work in emulation mode."))
        + QStringLiteral("\n\n")
        + Dict()
              .Translate(QStringLiteral("Only 1 and 2  or  3 and 4 channels%smay work simultaneously."))
              .replace(QStringLiteral("%s"), QStringLiteral("\n"));
    if (OnWarning)
        OnWarning(caption, text);
    else
        WriteLine(caption + QLatin1Char(' ') + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    return true;
}

void Tfrm_SvVX::HandToSwitch()
{
    for (int k = 0; k < CardSlots; ++k) {
        // A card reads its device number when it opens its line, so a line that is already running
        // keeps the old device until its next start.
        vas_->Card(k)->SetDeviceID(Settings.DevID[size_t(k)]);
        // The path is resolved in a copy: Settings keeps the name as entered, and Save writes a
        // relative name back as relative.
        TVirtualCard vcard = Settings.DevFile[size_t(k)];
        vcard.file = ResolveCardFile(vcard.file);
        vas_->SetVirtualCard(k, vcard);
    }
    // Manual channels get the automatic threshold and delay here as well; SetMode must follow to
    // give them their manual values again.
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        vas_->SetThreshold(ch, Settings.Sencitivity[c]);
        vas_->SetSectionMinutes(ch, Settings.SectSize[c]);
        vas_->SetSectionCount(ch, Settings.SectCount[c]);
        vas_->SetOffDelay(ch, Settings.Delay[c]);
    }
}

void Tfrm_SvVX::ApplySettings()
{
    SoundCardWarning();
    // A client records nothing, and the buffer folders named now are another recorder's: they are left alone.
    if (THandOver* handOver = handOver_; handOver && !IsClientMode()) {
        // A buffer that a running channel holds open stays (the channel restarts it below or writes on).
        handOver->BufferInUse = [this](int ch) { return vas_->FileOpen(ch); };
        handOver->BuildBufferPaths();
    }
    HandToSwitch();
    for (int ch = 1; ch <= std::min(RunFolders()->channels, MaxChannels); ++ch) {
        const TRecMode mode = Settings.RecState[size_t(ch)];
        if (mode != TRecMode::Off) {
            vas_->StopChannel(ch);
            DispatchPending();
        }
        SetMode(ch, mode);
    }
}

void Tfrm_SvVX::TrimChannels()
{
    SoundCardWarning();
    for (int ch = MaxChannels; ch >= std::max(1, RunFolders()->channels + 1); --ch)
        SetMode(ch, TRecMode::Off);
}

bool Tfrm_SvVX::BeginNoiseTest(int ch)
{
    if (!ValidChannel(ch) || noiseCh_ != 0)
        return false;
    noiseMode_ = Mode(ch);
    SetMode(ch, TRecMode::Off);
    SetMode(ch, TRecMode::Manual);
    // From here the switch only measures the channel; every block counts, a quiet line too.
    noiseCh_ = ch;
    noiseMax_ = -1000;
    vas_->StopChannel(ch);
    vas_->SetThreshold(ch, -1000);
    vas_->SetOffDelay(ch, 60);
    vas_->SetState(ch, true);
    vas_->StartChannel(ch);
    return true;
}

void Tfrm_SvVX::EndNoiseTest()
{
    if (noiseCh_ == 0)
        return;
    const int ch = noiseCh_;
    // Stopped while noiseCh_ is still set, so the callbacks discard the test's last record.
    // Clearing it first would list the test sound as a recording.
    vas_->StopChannel(ch);
    DispatchPending();
    noiseCh_ = 0;
    // Put back explicitly because SetMode leaves the threshold and delay alone when the former
    // mode was off.
    vas_->SetThreshold(ch, Settings.Sencitivity[size_t(ch)]);
    vas_->SetOffDelay(ch, Settings.Delay[size_t(ch)]);
    // Also replaces the manual mode that the test left in Settings.RecState.
    SetMode(ch, noiseMode_);
}

QString Tfrm_SvVX::NoiseLevelText(int maximum)
{
    return Dict().Translate(QStringLiteral("Noise level: "))
        + (maximum <= -1000 ? QStringLiteral("-Inf. dB") : QString::number(maximum) + QStringLiteral(" dB"));
}

void Tfrm_SvVX::StartJoystick(bool act)
{
    std::array<TJoystickChannel, MaxChannels + 1> channels{};
    for (int ch = 1; ch <= MaxChannels; ++ch)
        channels[size_t(ch)] = {
            .On = Settings.JoyOn[size_t(ch)], .Inv = Settings.JoyInv[size_t(ch)], .ID = Settings.JoyID[size_t(ch)]};
    joystick_->Start(RunFolders()->channels, channels);
    if (act) {
        for (int ch = 1; ch <= MaxChannels; ++ch)
            joystick_->Act(ch);
    }
}

bool Tfrm_SvVX::AutoButtonEnabled(int ch) const
{
    return ValidChannel(ch) && !Settings.JoyOn[size_t(ch)];
}

void Tfrm_SvVX::RefreshButtons()
{
    if (!OnModeButtons)
        return;
    for (int ch = 1; ch <= std::min(RunFolders()->channels, MaxChannels); ++ch)
        OnModeButtons(ch, Mode(ch));
}

void Tfrm_SvVX::Shutdown()
{
    // The joystick goes first: it sets modes through SetMode and could otherwise switch a channel
    // on again while the channels are being stopped.
    joystick_->Stop();
    StopAll();
    WriteLine(QStringLiteral("VAS.Stop"));
}

void Tfrm_SvVX::CompleteIni()
{
    // The start-up configuration is in (or its defaults): the channels start.
    ApplySettings();
    WriteLine(QStringLiteral("VAS.Start"));
    StartJoystick(true);
    // Set last, so a Complete event that arrives while ApplySettings dispatches events does not
    // restart the channels a second time.
    started_ = true;
}

void Tfrm_SvVX::CompleteLoad()
{
    // Before the first start the loaded values just wait in Settings, and CompleteIni applies
    // them.
    if (started_)
        ApplySettings(); // a configuration loaded later
}

void Tfrm_SvVX::CompleteDflt()
{
    if (started_)
        ApplySettings();
}

void Tfrm_SvVX::CfgDflt()
{
    Settings.SetDefaults();
}

// Without a configuration file at hand Settings keeps its present values.
void Tfrm_SvVX::CfgLoad(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Load(*sender->Ini());
}

void Tfrm_SvVX::CfgSave(TRegDisp* sender)
{
    if (sender && sender->Ini())
        Settings.Save(*sender->Ini());
}
