#include "maint/Tfrm_SvDBRev.h"

Tfrm_SvDBRev::Tfrm_SvDBRev(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvDBRev"), TWindowBounds{},
                  TWindowEvents{.CompleteLoad = true, .Load = true, .Save = true}, parent)
{
}
