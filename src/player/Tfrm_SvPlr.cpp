#include "player/Tfrm_SvPlr.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvPlr* instance = nullptr;
}

Tfrm_SvPlr::Tfrm_SvPlr(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvPlr"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = false;
    regDisp_->SavePos = true;
    regDisp_->SaveVisible = false;
    regDisp_->DflLeft = 200;
    regDisp_->DflTop = 200;
    regDisp_->DflWidth = 200;
    regDisp_->DflHeight = 100;
    regDisp_->DflVisible = false;
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvPlr::~Tfrm_SvPlr()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvPlr* Tfrm_SvPlr::Instance()
{
    return instance;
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
