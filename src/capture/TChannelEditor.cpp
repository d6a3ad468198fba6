#include "capture/TChannelEditor.h"

#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/SettingRanges.h"
#include "i18n/TDict.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

QString key(int ch)
{
    return QString::number(ch);
}

} // namespace

TChannelEditor::TChannelEditor(Tfrm_SvVX& vx)
    : vx_(vx)
{
    Apply = [this] { vx_.ApplySettings(); };
    RefreshButtons = [this] { vx_.RefreshButtons(); };
}

void TChannelEditor::SetChannel(int ch)
{
    // ch_ indexes the settings arrays directly, so it is kept within their channel range here. The
    // limit is MaxChannels; the configured number of channels is tested by CheckChannel.
    ch_ = std::clamp(ch, 1, MaxChannels);
}

bool TChannelEditor::CheckChannel(int ch, QString* problem)
{
    return CheckTypedValue(tr_("Channel"), ch, 1, std::clamp(RunFolders()->channels, 1, MaxChannels), problem);
}

int TChannelEditor::SectionMinutes() const
{
    return vx_.Settings.SectSize[size_t(ch_)];
}
int TChannelEditor::SectionCount() const
{
    return vx_.Settings.SectCount[size_t(ch_)];
}
int TChannelEditor::CacheMinutes() const
{
    return vx_.Settings.CacheMinutes(ch_);
}
int TChannelEditor::ActivationLevel() const
{
    return vx_.Settings.Sencitivity[size_t(ch_)];
}
int TChannelEditor::OffDelay() const
{
    return vx_.Settings.Delay[size_t(ch_)];
}
int TChannelEditor::MinRecordSeconds() const
{
    return Cfg.recMinLen[size_t(ch_)];
}
bool TChannelEditor::JoystickOn() const
{
    return vx_.Settings.JoyOn[size_t(ch_)];
}
bool TChannelEditor::JoystickInverted() const
{
    return vx_.Settings.JoyInv[size_t(ch_)];
}
int TChannelEditor::JoystickNumber() const
{
    return vx_.Settings.JoyID[size_t(ch_)];
}
int TChannelEditor::DeviceID() const
{
    return vx_.Settings.DevID[size_t(CardSlot())];
}
TVirtualCard TChannelEditor::VirtualCard() const
{
    return vx_.Settings.DevFile[size_t(CardSlot())];
}

QString TChannelEditor::VirtualCardProblem() const
{
    const QString file = VirtualCard().file;
    if (file.isEmpty() || QFileInfo(file).isFile())
        return {};
    return Dict().Translate(QStringLiteral("The sound file does not exist: the channel cannot start"));
}

int TChannelEditor::CacheMaximum() const
{
    // A section of 7 allows 17 sections, so 119 minutes. A section of 150 divides to 0 and the
    // result is the section itself. The floor of 1 prevents a division by zero.
    const int section = std::max(1, SectionMinutes());
    return std::max(section, MaxCacheMinutes / section * section);
}

void TChannelEditor::apply()
{
    if (Apply)
        Apply();
}

bool TChannelEditor::SetSectionMinutes(int minutes, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.VX.SectSize"), key(ch_), tr_("Section length, min"), minutes, problem))
        return false;
    const auto c = size_t(ch_);
    // The old cache length is taken before the section changes, because it is count times section.
    // Going from 2 sections of 10 to a section of 3 gives 20 / 3 = 6 sections; read afterwards, it
    // would be 6 minutes and give only 2.
    const int cache = CacheMinutes();
    vx_.Settings.SectSize[c] = minutes;
    vx_.Settings.SectCount[c] = std::max(1, std::min(cache, MaxCacheMinutes) / minutes);
    if (CheckFreeSpace)
        CheckFreeSpace();
    apply();
    return true;
}

bool TChannelEditor::SetCacheMinutes(int minutes, QString* problem)
{
    if (!CheckTypedValue(tr_("Cache length, min"), minutes, 1, MaxCacheMinutes, problem))
        return false;
    const auto c = size_t(ch_);
    // The typed length is rounded down to whole sections: with a section of 10, 25 minutes become
    // 2 sections and 5 minutes become 1.
    vx_.Settings.SectCount[c] = std::max(1, minutes / std::max(1, SectionMinutes()));
    if (CheckFreeSpace)
        CheckFreeSpace();
    apply();
    return true;
}

bool TChannelEditor::SetActivationLevel(int dB, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.VX.Sencitivity"), key(ch_), tr_("Activation level, dB"), dB, problem))
        return false;
    // An unchanged value ends here, because applying would restart the running channels for
    // nothing.
    if (vx_.Settings.Sencitivity[size_t(ch_)] == dB)
        return true;
    vx_.Settings.Sencitivity[size_t(ch_)] = dB;
    if (RefreshButtons)
        RefreshButtons();
    apply();
    return true;
}

bool TChannelEditor::SetOffDelay(int seconds, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.VX.Delay"), key(ch_), tr_("Off-delay, s"), seconds, problem))
        return false;
    if (vx_.Settings.Delay[size_t(ch_)] == seconds)
        return true;
    vx_.Settings.Delay[size_t(ch_)] = seconds;
    if (RefreshButtons)
        RefreshButtons();
    apply();
    return true;
}

bool TChannelEditor::SetMinRecordSeconds(int seconds, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.recMinLen"), key(ch_), tr_("Minimal record length, s"), seconds,
                           problem))
        return false;
    EditCfg([this, seconds](TCfg& cfg) { cfg.recMinLen[size_t(ch_)] = seconds; });
    return true;
}

bool TChannelEditor::SetJoystickNumber(int number, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.VX.vx_Joy_ID"), key(ch_), tr_("Joystick number"), number, problem))
        return false;
    // Channel 3 pairs with 4 and 4 with 3. The bounds test below covers a last channel without a
    // partner.
    const int partner = (ch_ % 2 == 1) ? ch_ + 1 : ch_ - 1;
    vx_.Settings.JoyID[size_t(ch_)] = number;
    if (partner >= 1 && partner <= MaxChannels)
        vx_.Settings.JoyID[size_t(partner)] = number;
    if (vx_.Joystick().Running())
        vx_.StartJoystick(false);
    return true;
}

void TChannelEditor::SetJoystickOn(bool on)
{
    vx_.Settings.JoyOn[size_t(ch_)] = on;
    bool any = false;
    for (int ch = 1; ch <= std::min(RunFolders()->channels, MaxChannels); ++ch)
        any = any || vx_.Settings.JoyOn[size_t(ch)];
    if (any)
        vx_.StartJoystick(false);
    else
        vx_.Joystick().Stop();
    if (RefreshButtons)
        RefreshButtons();
}

void TChannelEditor::SetJoystickInverted(bool inverted)
{
    vx_.Settings.JoyInv[size_t(ch_)] = inverted;
    if (vx_.Joystick().Running())
        vx_.StartJoystick(false);
    if (RefreshButtons)
        RefreshButtons();
}

void TChannelEditor::SetDevice(int deviceID)
{
    const auto k = size_t(CardSlot());
    // Choosing the current device again still goes on when a virtual card is set, since that card
    // has to be cleared.
    if (vx_.Settings.DevID[k] == deviceID && vx_.Settings.DevFile[k].file.isEmpty())
        return;
    vx_.Settings.DevID[k] = deviceID;
    vx_.Settings.DevFile[k] = TVirtualCard{};
    apply();
}

void TChannelEditor::SetVirtualCard(const TVirtualCard& card)
{
    const auto k = size_t(CardSlot());
    TVirtualCard c = card;
    // Trimmed before the comparison, so a path of blanks counts as empty and added blanks alone
    // cause no restart. DevID is not touched, so the slot's device is still known once the file is
    // emptied.
    c.file = c.file.trimmed();
    const TVirtualCard& old = vx_.Settings.DevFile[k];
    if (old.file == c.file && old.realTime == c.realTime && old.loop == c.loop)
        return;
    vx_.Settings.DevFile[k] = c;
    apply();
}

bool TChannelEditor::SoundSettingsCommand(const std::function<QString(const QString&)>& find, TCommand* command)
{
    const QString mixer = find(QStringLiteral("pavucontrol"));
    if (!mixer.isEmpty()) {
        *command = {mixer, {}};
        return true;
    }
    // alsamixer runs inside a text terminal, so it is usable only together with one of the
    // terminals below; the first one found wins.
    const QString alsamixer = find(QStringLiteral("alsamixer"));
    if (alsamixer.isEmpty())
        return false;
    for (const char* terminal : {"x-terminal-emulator", "xterm", "gnome-terminal", "konsole", "xfce4-terminal"}) {
        const QString t = find(QString::fromLatin1(terminal));
        if (t.isEmpty())
            continue;
        // gnome-terminal takes the command after "--"; the others after "-e".
        const QString sep = t.endsWith(QLatin1String("gnome-terminal")) ? QStringLiteral("--") : QStringLiteral("-e");
        *command = {t, {sep, alsamixer}};
        return true;
    }
    // On false, command keeps whatever the caller had in it.
    return false;
}

bool TChannelEditor::JoystickSettingsCommand(const std::function<QString(const QString&)>& find, TCommand* command)
{
    const QString tester = find(QStringLiteral("jstest-gtk"));
    if (tester.isEmpty())
        return false;
    *command = {tester, {}};
    return true;
}
