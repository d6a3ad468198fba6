#include "maint/Tfrm_SvStat.h"

#include "config/TRegDisp.h"

Tfrm_SvStat::Tfrm_SvStat(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvStat"),
                  TWindowBounds{true, true, false, 100, 130, 580, 388, false}, parent)
{
    regDisp_->OnCompleteIni = [this] { CompleteIni(); };
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
}

void Tfrm_SvStat::CompleteIni()
{
}

void Tfrm_SvStat::CfgDflt()
{
}

void Tfrm_SvStat::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvStat::CfgSave(TRegDisp* sender)
{
}
