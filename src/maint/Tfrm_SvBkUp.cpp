#include "maint/Tfrm_SvBkUp.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvBkUp* instance = nullptr;
}

Tfrm_SvBkUp::Tfrm_SvBkUp(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvBkUp"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = false;
    regDisp_->SavePos = false;
    regDisp_->SaveVisible = false;
    regDisp_->DflLeft = 2;
    regDisp_->DflTop = 2;
    regDisp_->DflWidth = 440;
    regDisp_->DflHeight = 200;
    regDisp_->DflVisible = true;
    regDisp_->OnCompleteLoad = [this] { CompleteLoad(); };
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvBkUp::~Tfrm_SvBkUp()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvBkUp* Tfrm_SvBkUp::Instance()
{
    return instance;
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
