#include "capture/Tfrm_SvBuf.h"

#include "config/TRegDisp.h"

namespace {
Tfrm_SvBuf* instance = nullptr;
}

Tfrm_SvBuf::Tfrm_SvBuf(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvBuf"));
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = false;
    regDisp_->SavePos = true;
    regDisp_->SaveVisible = true;
    regDisp_->DflLeft = 2;
    regDisp_->DflTop = 2;
    regDisp_->DflWidth = 200;
    regDisp_->DflHeight = 100;
    regDisp_->DflVisible = false;
    instance = this;
}

Tfrm_SvBuf::~Tfrm_SvBuf()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvBuf* Tfrm_SvBuf::Instance()
{
    return instance;
}
