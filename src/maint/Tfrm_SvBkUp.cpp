#include "maint/Tfrm_SvBkUp.h"

Tfrm_SvBkUp::Tfrm_SvBkUp(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvBkUp"), TWindowBounds{},
                  TWindowEvents{.CompleteLoad = true, .Dflt = true, .Load = true, .Save = true}, parent)
{
}
