#include "capture/Tfrm_SvVX.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvVX* instance = nullptr;
}

Tfrm_SvVX::Tfrm_SvVX(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvVX"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = false;
    regDisp_->SavePos = false;
    regDisp_->SaveVisible = false;
    regDisp_->DflLeft = 0;
    regDisp_->DflTop = 0;
    regDisp_->DflWidth = 200;
    regDisp_->DflHeight = 54;
    regDisp_->DflVisible = false;
    regDisp_->OnCompleteIni = [this] { CompleteIni(); };
    regDisp_->OnCompleteLoad = [this] { CompleteLoad(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvVX::~Tfrm_SvVX()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvVX* Tfrm_SvVX::Instance()
{
    return instance;
}

void Tfrm_SvVX::CompleteIni()
{
}

void Tfrm_SvVX::CompleteLoad()
{
}

void Tfrm_SvVX::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvVX::CfgSave(TRegDisp* sender)
{
}
