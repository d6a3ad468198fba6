#include "pack/Tfrm_SvToWav.h"

namespace {
Tfrm_SvToWav* instance = nullptr;
}

Tfrm_SvToWav::Tfrm_SvToWav(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvToWav"));
    instance = this;
}

Tfrm_SvToWav::~Tfrm_SvToWav()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SvToWav* Tfrm_SvToWav::Instance()
{
    return instance;
}
