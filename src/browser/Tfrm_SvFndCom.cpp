#include "browser/Tfrm_SvFndCom.h"

#include "config/TRegDisp.h"

Tfrm_SvFndCom::Tfrm_SvFndCom(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvFndCom"),
                  TWindowBounds{false, true, false, 100, 200, 200, 100, false}, parent)
{
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
}

void Tfrm_SvFndCom::CfgDflt()
{
}

void Tfrm_SvFndCom::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvFndCom::CfgSave(TRegDisp* sender)
{
}
