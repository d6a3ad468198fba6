#include "app/SettingsWiring.h"

#include "app/TRecorderCore.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvVX.h"
#include "config/ConfigStore.h"
#include "config/TRegMaster.h"
#include "config/Tfrm_SvOpt.h"
#include "i18n/TDict.h"
#include "app/CodecCheck.h"
#include "shell/journal/Journal.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

bool ApplyProcessPriority(int appClass)
{
    // Normal 0; high and real-time raise the process as far as nice allows (-10, -20).
    const int nice = appClass == 1 ? -10 : appClass == 2 ? -20 : 0;
    if (setpriority(PRIO_PROCESS, 0, nice) == 0)
        return true;
    WriteLine(QStringLiteral("Process priority %1 not applied: %2").arg(nice).arg(QString::fromLocal8Bit(std::strerror(errno))));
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
    opt.ApplyAppClass = [](int appClass) { ApplyProcessPriority(appClass); };
    opt.SetLanguage = [](int language) { Dict().SetLanguage(language); };
    opt.SaveLanguage = [] { return SaveLanguage(); };
    opt.AutoRefresh = [c] { return c->DbGr->AutoRefresh; };
    opt.SetAutoRefresh = [c](bool on) { c->DbGr->AutoRefresh = on; };
    // Client mode, buffer initialisation and pack tuning are not in this program yet: their hooks stay unset and
    // the dialog shows their controls disabled with a hint. So do the maintenance windows' values until those
    // windows keep them.
}
