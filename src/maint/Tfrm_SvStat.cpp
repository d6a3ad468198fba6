#include "maint/Tfrm_SvStat.h"

Tfrm_SvStat::Tfrm_SvStat(QObject* parent)
    : TWindowCore(
        QStringLiteral("frm_SvStat"),
        TWindowBounds{
            .SaveSize = true, .SavePos = true, .Left = 100, .Top = 130, .Width = 580, .Height = 388, .Visible = false},
        TWindowEvents{.CompleteIni = true, .Dflt = true, .Load = true, .Save = true}, parent)
{
}
