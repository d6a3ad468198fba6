#include "maint/Tfrm_SvStat.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvStat* instance = nullptr;
}

Tfrm_SvStat::Tfrm_SvStat(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvStat"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = true;
    regDisp_->SavePos = true;
    regDisp_->SaveVisible = false;
    regDisp_->DflLeft = 100;
    regDisp_->DflTop = 130;
    regDisp_->DflWidth = 580;
    regDisp_->DflHeight = 388;
    regDisp_->DflVisible = false;
    regDisp_->OnCompleteIni = [this] { CompleteIni(); };
    regDisp_->OnCfgDflt = [this] { CfgDflt(); };
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvStat::~Tfrm_SvStat()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvStat* Tfrm_SvStat::Instance()
{
    return instance;
}

void Tfrm_SvStat::CompleteIni()
{
}

void Tfrm_SvStat::CfgDflt()
{
}

void Tfrm_SvStat::CfgLoad(TRegDisp* sender)
{
}

void Tfrm_SvStat::CfgSave(TRegDisp* sender)
{
}
