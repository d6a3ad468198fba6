#include "pack/Tfrm_SvPack.h"

Tfrm_SvPack::Tfrm_SvPack(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvPack"),
                  TWindowBounds{.SaveVisible = true, .Width = 200, .Height = 100, .Visible = false},
                  TWindowEvents{.CompleteLoad = true, .Load = true, .Save = true}, parent)
{
}
