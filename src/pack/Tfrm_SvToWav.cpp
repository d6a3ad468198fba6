#include "pack/Tfrm_SvToWav.h"

Tfrm_SvToWav::Tfrm_SvToWav(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvToWav"), parent) // keeps no settings
{
}
