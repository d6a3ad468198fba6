#include "browser/Tfrm_SvFndCom.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvFndCom* instance = nullptr;
}

Tfrm_SvFndCom::Tfrm_SvFndCom(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvFndCom"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = false;
    regDisp_->SavePos = true;
    regDisp_->SaveVisible = false;
    regDisp_->DflLeft = 100;
    regDisp_->DflTop = 200;
    regDisp_->DflWidth = 200;
    regDisp_->DflHeight = 100;
    regDisp_->DflVisible = false;
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvFndCom::~Tfrm_SvFndCom()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvFndCom* Tfrm_SvFndCom::Instance()
{
    return instance;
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
