#include "pack/Tfrm_SvPack.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvPack* instance = nullptr;
}

Tfrm_SvPack::Tfrm_SvPack(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvPack"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = false;
    regDisp_->SavePos = false;
    regDisp_->SaveVisible = true;
    regDisp_->DflLeft = 2;
    regDisp_->DflTop = 2;
    regDisp_->DflWidth = 200;
    regDisp_->DflHeight = 100;
    regDisp_->DflVisible = false;
    regDisp_->OnCompleteLoad = [this] { CompleteLoad(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvPack::~Tfrm_SvPack()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvPack* Tfrm_SvPack::Instance()
{
    return instance;
}

void Tfrm_SvPack::CompleteLoad()
{
}

void Tfrm_SvPack::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvPack::CfgSave(TRegDisp* sender)
{
}
