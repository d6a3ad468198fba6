#include "maint/Tfrm_SvDBRev.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvDBRev* instance = nullptr;
}

Tfrm_SvDBRev::Tfrm_SvDBRev(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvDBRev"));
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
    regDisp_->OnCfgLoad = [this](TRegDisp* sender) { CfgLoad(sender); };
    regDisp_->OnCfgSave = [this](TRegDisp* sender) { CfgSave(sender); };
    instance = this;
}

Tfrm_SvDBRev::~Tfrm_SvDBRev()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvDBRev* Tfrm_SvDBRev::Instance()
{
    return instance;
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
