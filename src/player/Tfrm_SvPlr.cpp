#include "player/Tfrm_SvPlr.h"

Tfrm_SvPlr::Tfrm_SvPlr(QObject* parent)
    : TWindowCore(
        QStringLiteral("frm_SvPlr"),
        TWindowBounds{.SavePos = true, .Left = 200, .Top = 200, .Width = 200, .Height = 100, .Visible = false},
        TWindowEvents{.Dflt = true, .Load = true, .Save = true}, parent)
{
}
