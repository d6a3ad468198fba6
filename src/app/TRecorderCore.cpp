#include "app/TRecorderCore.h"

#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/Tfrm_SvNuv.h"
#include "capture/Tfrm_SvBuf.h"
#include "capture/Tfrm_SvVX.h"
#include "config/ConfigStore.h"
#include "config/TRegDisp.h"
#include "config/TRegMaster.h"
#include "i18n/TDict.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"
#include "pack/Tfrm_SvPack.h"
#include "pack/Tfrm_SvToWav.h"
#include "pack/Tfrm_SvTune.h"
#include "player/Tfrm_SvPlr.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/Tfrm_SysJrn.h"

TRecorderCore::TRecorderCore(QObject* parent)
    : QObject(parent)
{
    // The windows are owned by the application (their owner has no name), in this order.
    Main = new Tfrm_SvMain();
    wireMain();
    DbGr = new Tfrm_SvDbGr();
    Pack = new Tfrm_SvPack();
    Buf = new Tfrm_SvBuf();
    Stat = new Tfrm_SvStat();
    SysJrn = new Tfrm_SysJrn();
    wireSysJrn();
    Tune = new Tfrm_SvTune();
    Arc = new Tfrm_SvArc();
    FndCom = new Tfrm_SvFndCom();
    DBRev = new Tfrm_SvDBRev();
    BkUp = new Tfrm_SvBkUp();
    ToWav = new Tfrm_SvToWav();
    Nuv = new Tfrm_SvNuv();
    Plr = new Tfrm_SvPlr();
    VX = new Tfrm_SvVX();
    VX->ClientMode = [this] { return DbGr->ClientMode; };
}

TRecorderCore::~TRecorderCore()
{
    // Freed in the reverse order of creation.
    QList<QObject*> list = Windows();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        delete *it;
}

QList<QObject*> TRecorderCore::Windows() const
{
    return {Main, DbGr, Pack, Buf, Stat, SysJrn, Tune, Arc, FndCom, DBRev, BkUp, ToWav, Nuv, Plr, VX};
}

void TRecorderCore::wireMain()
{
    Main->Translate = [](const QString& text) { return Dict().Translate(text); };
    TRegDisp* d = new TRegDisp(Main);
    d->SaveSize = false;
    d->SavePos = true;
    d->SaveVisible = false;
    d->DflLeft = 0;
    d->DflTop = 0;
    d->DflWidth = 200;
    d->DflHeight = 54;
    d->DflVisible = false;
    Tfrm_SvMain* main = Main;
    d->OnCompleteIni = [main] { main->CompleteIni(); };
    // The main window turns auto-save on once loading is complete, so every exit saves the configuration.
    d->OnCompleteLoad = [] { SetAutoSave(true); };
    d->OnCfgDflt = [main] { main->CfgDefaults(); };
    d->OnCfgLoad = [main](TRegDisp* sender) {
        if (sender->Ini())
            main->CfgLoad(*sender->Ini());
    };
    d->OnCfgSave = [main](TRegDisp* sender) {
        if (sender->Ini())
            main->CfgSave(*sender->Ini());
    };
    MainRegDisp = d;
}

void TRecorderCore::wireSysJrn()
{
    TRegDisp* d = new TRegDisp(SysJrn);
    d->SaveSize = true;
    d->SavePos = true;
    d->SaveVisible = true;
    d->DflLeft = 2;
    d->DflTop = 2;
    d->DflWidth = 440;
    d->DflHeight = 200;
    d->DflVisible = true;
    // The journal window keeps only its bounds; its widget adds what it shows.
    d->OnCfgDflt = [] {};
    d->OnCfgLoad = [](TRegDisp*) {};
    d->OnCfgSave = [](TRegDisp*) {};
    SysJrnRegDisp = d;
}

void TRecorderCore::Shutdown()
{
    if (shuttingDown_)
        return;
    shuttingDown_ = true;
    RegMaster().AutoSaveConfig();
    VX->Shutdown(); // every channel stops and lists its last record ("VAS.Stop")
    // Recordings not packed by now are discarded; a client browses another recorder's buffers and keeps them.
    if (!DbGr->ClientMode)
        Pack->DeleteBuffers();
    Main->Shutdown();
    Q_EMIT Finished();
}
