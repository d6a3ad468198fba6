#include "maint/Tfrm_SvDBRev.h"

#include "config/TRegDisp.h"

Tfrm_SvDBRev::Tfrm_SvDBRev(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvDBRev"),
                  TWindowBounds{false, false, false, 2, 2, 440, 200, true}, parent)
{
    regDisp_->OnCompleteLoad = [this] { CompleteLoad(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
}

void Tfrm_SvDBRev::CompleteLoad()
{
}

void Tfrm_SvDBRev::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvDBRev::CfgSave(TRegDisp* sender)
{
}
