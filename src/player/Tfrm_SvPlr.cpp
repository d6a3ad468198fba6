#include "player/Tfrm_SvPlr.h"

#include "config/TRegDisp.h"

Tfrm_SvPlr::Tfrm_SvPlr(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvPlr"),
                  TWindowBounds{false, true, false, 200, 200, 200, 100, false}, parent)
{
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
}

void Tfrm_SvPlr::CfgDflt()
{
}

void Tfrm_SvPlr::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvPlr::CfgSave(TRegDisp* sender)
{
}
