#include "maint/Tfrm_SvArc.h"

Tfrm_SvArc::Tfrm_SvArc(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvArc"), TWindowBounds{},
                  TWindowEvents{.CompleteLoad = true, .Dflt = true, .Load = true, .Save = true}, parent)
{
}
