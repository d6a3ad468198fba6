#include "maint/Tfrm_SvBkUp.h"

#include "config/TRegDisp.h"

Tfrm_SvBkUp::Tfrm_SvBkUp(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvBkUp"),
                  TWindowBounds{false, false, false, 2, 2, 440, 200, true}, parent)
{
    regDisp_->OnCompleteLoad = [this] { CompleteLoad(); };
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
}

void Tfrm_SvBkUp::CompleteLoad()
{
}

void Tfrm_SvBkUp::CfgDflt()
{
}

void Tfrm_SvBkUp::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvBkUp::CfgSave(TRegDisp* sender)
{
}
