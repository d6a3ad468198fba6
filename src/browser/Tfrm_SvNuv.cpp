#include "browser/Tfrm_SvNuv.h"

namespace {
Tfrm_SvNuv* instance = nullptr;
}

Tfrm_SvNuv::Tfrm_SvNuv(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvNuv"));
    instance = this;
}

Tfrm_SvNuv::~Tfrm_SvNuv()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvNuv* Tfrm_SvNuv::Instance()
{
    return instance;
}
