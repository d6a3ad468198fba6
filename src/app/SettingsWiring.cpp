#include "app/SettingsWiring.h"

#include "app/CodecCheck.h"
#include "app/TRecorderCore.h"
#include "drives/DriveCheck.h"
#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvBuf.h"
#include "capture/Tfrm_SvVX.h"
#include "config/ConfigStore.h"
#include "config/SettingRanges.h"
#include "config/TRegMaster.h"
#include "i18n/TDict.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "pack/Tfrm_SvPack.h"
#include "shell/Tfrm_SvMain.h"
#include "pack/Tfrm_SvTune.h"
#include "kernel/Journal.h"
#include "platform/ErrnoText.h"

#include <sys/resource.h>

#include <cerrno>

bool ApplyProcessPriority(int appClass)
{
    // Normal 0; high and real-time raise the process as far as nice allows (-10, -20).
    const int nice = appClass == 1 ? -10 : appClass == 2 ? -20 : 0;
    if (setpriority(PRIO_PROCESS, 0, nice) == 0)
        return true;
    WriteLine(Dict().Translate(QStringLiteral("Process priority %1 not applied: %2")).arg(nice).arg(ErrnoText(errno)));
    return false;
}

TRecorderSettings::TRecorderSettings(TRecorderCore& core)
    : c_(core)
    , recorderRegistration_(SettingsTargets().Register(static_cast<IRecorderSettings&>(*this)))
    , maintenanceRegistration_(SettingsTargets().Register(static_cast<IMaintenanceSettings&>(*this)))
{
}

TRecorderSettings::~TRecorderSettings() = default;

// ---- the recorder ----------------------------------------------------------------------------------------

void TRecorderSettings::TrimChannels()
{
    c_.VX->TrimChannels();
}

void TRecorderSettings::ApplyDbSettings()
{
    c_.DbGr->ApplySettings();
}

bool TRecorderSettings::AutoSave()
{
    return RegMaster().AutoSaveConfig();
}

bool TRecorderSettings::CanConvert(int formatCode)
{
    return CodecConvertsWithPcm(formatCode);
}

bool TRecorderSettings::ClientMode()
{
    return c_.DbGr->ClientMode.IsClient();
}

void TRecorderSettings::SetClientMode(bool on)
{
    // The switch sets the flag, then the client mode acts on it (question, server file, or leaving).
    c_.DbGr->ClientMode = on;
    c_.Client->CheckClientMode(true);
}

bool TRecorderSettings::InitChannelCache(int ch)
{
    return c_.Buf->InitChannelCache(ch);
}

bool TRecorderSettings::DeleteChannelCache(int ch)
{
    return c_.Buf->DeleteChannelCache(ch);
}

bool TRecorderSettings::Tune(int ch)
{
    return c_.Tune->TuneChannel(ch);
}

void TRecorderSettings::ApplyAppClass(int appClass)
{
    ApplyProcessPriority(appClass);
}

void TRecorderSettings::SetLanguage(int language)
{
    Dict().SetLanguage(language);
}

bool TRecorderSettings::SaveLanguage()
{
    return ::SaveLanguage();
}

bool TRecorderSettings::AutoRefresh()
{
    return c_.DbGr->AutoRefresh;
}

void TRecorderSettings::SetAutoRefresh(bool on)
{
    c_.DbGr->AutoRefresh = on;
}

bool TRecorderSettings::DriveReady(const QString& folder)
{
    return DriveCheck::CheckDrive(folder, c_.DbGr->ClientMode.IsClient());
}

double TRecorderSettings::InactivityMinutes()
{
    return c_.Main->Settings.NoAct_Min;
}

void TRecorderSettings::SetInactivityMinutes(double minutes)
{
    c_.Main->Settings.NoAct_Min = minutes;
}

IRecorderSettings::TIcons TRecorderSettings::Icons()
{
    const TMainSettings& s = c_.Main->Settings;
    return {.trayOn = s.TrayOn, .invisible = s.InVisOn, .animated = s.AnimIco_On};
}

void TRecorderSettings::SetIcons(const TIcons& icons)
{
    TMainSettings& s = c_.Main->Settings;
    s.TrayOn = icons.trayOn;
    s.InVisOn = icons.invisible;
    s.AnimIco_On = icons.animated;
}

QString TRecorderSettings::ChannelTitle(int ch)
{
    return c_.Main->Settings.ShownTitle(ch); // the default in the current language
}

void TRecorderSettings::SetChannelTitle(int ch, const QString& title)
{
    c_.Main->Settings.Chnl_Title[size_t(ch)] = TMainSettings::StoredTitle(ch, title);
}

bool TRecorderSettings::TicTac()
{
    return c_.Pack->TicTac;
}

void TRecorderSettings::SetTicTac(bool on)
{
    c_.Pack->TicTac = on;
}

int TRecorderSettings::PackCycleMs()
{
    return c_.Pack->CycleTime;
}

void TRecorderSettings::SetPackCycleMs(int ms)
{
    c_.Pack->CycleTime = ms;
}

void TRecorderSettings::CheckFreeSpace()
{
    c_.Pack->CheckFreeSpace();
}

// ---- the maintenance windows: each change re-arms the window's alarm or re-opens its archive -------------

int TRecorderSettings::RevDeep()
{
    return c_.DBRev->Settings.RevDeep;
}

bool TRecorderSettings::SetRevDeep(int days, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.DB_Revision"), QStringLiteral("RevDeep"),
                           Dict().Translate(QStringLiteral("Keeping term, days")), days, problem))
        return false;
    c_.DBRev->Settings.RevDeep = days;
    return true;
}

QTime TRecorderSettings::RevTime()
{
    return c_.DBRev->Settings.tm_revDB;
}

void TRecorderSettings::SetRevTime(const QTime& time)
{
    c_.DBRev->Settings.tm_revDB = time;
    c_.DBRev->ApplySettings();
}

bool TRecorderSettings::DoRevision()
{
    return c_.DBRev->StartRevision();
}

QString TRecorderSettings::ArcDir()
{
    return c_.Arc->Settings.ArcDir;
}

void TRecorderSettings::SetArcDir(const QString& folder)
{
    c_.Arc->SetArcDir(folder);
}

QString TRecorderSettings::BkUpDir()
{
    return c_.BkUp->Settings.BkUpDir;
}

void TRecorderSettings::SetBkUpDir(const QString& folder)
{
    c_.BkUp->Settings.BkUpDir = folder;
}

QTime TRecorderSettings::BkUpTime()
{
    return c_.BkUp->Settings.tm_AutoBkUp;
}

void TRecorderSettings::SetBkUpTime(const QTime& time)
{
    c_.BkUp->Settings.tm_AutoBkUp = time;
    c_.BkUp->ApplySettings();
}

bool TRecorderSettings::AutoBkUpOn()
{
    return c_.BkUp->Settings.AutoBkUp_On;
}

void TRecorderSettings::SetAutoBkUpOn(bool on)
{
    c_.BkUp->Settings.AutoBkUp_On = on;
}
