#include "maint/Tfrm_SvArc.h"

#include "config/TRegDisp.h"

Tfrm_SvArc::Tfrm_SvArc(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvArc"),
                  TWindowBounds{false, false, false, 2, 2, 440, 200, true}, parent)
{
    regDisp_->OnCompleteLoad = [this] { CompleteLoad(); };
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
}

void Tfrm_SvArc::CompleteLoad()
{
}

void Tfrm_SvArc::CfgDflt()
{
}

void Tfrm_SvArc::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvArc::CfgSave(TRegDisp* sender)
{
}
