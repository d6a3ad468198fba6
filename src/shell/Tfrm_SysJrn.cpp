#include "shell/Tfrm_SysJrn.h"

Tfrm_SysJrn::Tfrm_SysJrn(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SysJrn"));
}
