#include "pack/Tfrm_SvTune.h"

namespace {
Tfrm_SvTune* instance = nullptr;
}

Tfrm_SvTune::Tfrm_SvTune(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvTune"));
    instance = this;
}

Tfrm_SvTune::~Tfrm_SvTune()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvTune* Tfrm_SvTune::Instance()
{
    return instance;
}
