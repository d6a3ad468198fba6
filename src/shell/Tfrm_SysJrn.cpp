#include "shell/Tfrm_SysJrn.h"

namespace {
Tfrm_SysJrn* instance = nullptr;
}

Tfrm_SysJrn::Tfrm_SysJrn(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SysJrn"));
    instance = this;
}

Tfrm_SysJrn::~Tfrm_SysJrn()
{
    if (instance == this)
        instance = nullptr;
}

Tfrm_SysJrn* Tfrm_SysJrn::Instance()
{
    return instance;
}
