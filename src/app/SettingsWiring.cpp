#include "app/SettingsWiring.h"

#include "app/TRecorderCore.h"
#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvBuf.h"
#include "capture/Tfrm_SvVX.h"
#include "config/ConfigStore.h"
#include "config/SettingRanges.h"
#include "config/TRegMaster.h"
#include "config/Tfrm_SvOpt.h"
#include "i18n/TDict.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "pack/Tfrm_SvTune.h"
#include "app/CodecCheck.h"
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
    WriteLine(QStringLiteral("Process priority %1 not applied: %2").arg(nice).arg(ErrnoText(errno)));
    return false;
}

void WireSettingsCore(TRecorderCore& core, Tfrm_SvOpt& opt)
{
    TRecorderCore* c = &core;
    opt.TrimChannels = [c] { c->VX->TrimChannels(); };
    opt.ApplyDbSettings = [c] { c->DbGr->ApplySettings(); };
    opt.AutoSave = [] { return RegMaster().AutoSaveConfig(); };
    opt.CanConvert = [](int code) { return CodecConvertsWithPcm(code); };
    opt.ClientMode = [c] { return c->DbGr->ClientMode; };
    // The switch sets the flag, then the client mode acts on it (question, server file, or leaving).
    opt.SetClientMode = [c](bool on) {
        c->DbGr->ClientMode = on;
        c->Client->CheckClientMode(true);
    };
    opt.ApplyAppClass = [](int appClass) { ApplyProcessPriority(appClass); };
    opt.SetLanguage = [](int language) { Dict().SetLanguage(language); };
    opt.SaveLanguage = [] { return SaveLanguage(); };
    opt.InitChannelCache = [c](int ch) { return c->Buf->InitChannelCache(ch); };
    opt.DeleteChannelCache = [c](int ch) { return c->Buf->DeleteChannelCache(ch); };
    opt.AutoRefresh = [c] { return c->DbGr->AutoRefresh; };
    opt.SetAutoRefresh = [c](bool on) { c->DbGr->AutoRefresh = on; };
    opt.Tune = [c](int ch) { return c->Tune->TuneChannel(ch); };

    // The maintenance windows' values: each change re-arms the window's alarm or re-opens its archive.
    Tfrm_SvOpt::TMaintenance& m = opt.Maintenance;
    m.RevDeep = [c] { return c->DBRev->Settings.RevDeep; };
    m.SetRevDeep = [c](int days, QString* problem) {
        if (!CheckTypedSetting(QStringLiteral("Cfg.DB_Revision"), QStringLiteral("RevDeep"),
                               Dict().Translate(QStringLiteral("Keeping term, days")), days, problem))
            return false;
        c->DBRev->Settings.RevDeep = days;
        return true;
    };
    m.RevTime = [c] { return c->DBRev->Settings.tm_revDB; };
    m.SetRevTime = [c](const QTime& t) {
        c->DBRev->Settings.tm_revDB = t;
        c->DBRev->ApplySettings();
    };
    m.DoRevision = [c] { return c->DBRev->StartRevision(); };
    m.ArcDir = [c] { return c->Arc->Settings.ArcDir; };
    m.SetArcDir = [c](const QString& folder) { c->Arc->SetArcDir(folder); };
    m.BkUpDir = [c] { return c->BkUp->Settings.BkUpDir; };
    m.SetBkUpDir = [c](const QString& folder) { c->BkUp->Settings.BkUpDir = folder; };
    m.BkUpTime = [c] { return c->BkUp->Settings.tm_AutoBkUp; };
    m.SetBkUpTime = [c](const QTime& t) {
        c->BkUp->Settings.tm_AutoBkUp = t;
        c->BkUp->ApplySettings();
    };
    m.AutoBkUpOn = [c] { return c->BkUp->Settings.AutoBkUp_On; };
    m.SetAutoBkUpOn = [c](bool on) { c->BkUp->Settings.AutoBkUp_On = on; };
}
