#include "browser/Tfrm_SvFndCom.h"

Tfrm_SvFndCom::Tfrm_SvFndCom(QObject* parent)
    : TWindowCore(
        QStringLiteral("frm_SvFndCom"),
        TWindowBounds{.SavePos = true, .Left = 100, .Top = 200, .Width = 200, .Height = 100, .Visible = false},
        TWindowEvents{.Dflt = true, .Load = true, .Save = true}, parent)
{
}
