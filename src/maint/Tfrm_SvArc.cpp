#include "maint/Tfrm_SvArc.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvArc* instance = nullptr;
}

Tfrm_SvArc::Tfrm_SvArc(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvArc"));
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

Tfrm_SvArc::~Tfrm_SvArc()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvArc* Tfrm_SvArc::Instance()
{
    return instance;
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
