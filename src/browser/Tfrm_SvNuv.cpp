#include "browser/Tfrm_SvNuv.h"

Tfrm_SvNuv::Tfrm_SvNuv(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvNuv"), parent) // keeps no settings
{
}
