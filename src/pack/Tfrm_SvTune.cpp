#include "pack/Tfrm_SvTune.h"

Tfrm_SvTune::Tfrm_SvTune(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvTune"), parent) // keeps no settings
{
}
