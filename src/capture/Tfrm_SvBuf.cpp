#include "capture/Tfrm_SvBuf.h"

Tfrm_SvBuf::Tfrm_SvBuf(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvBuf"),
                  TWindowBounds{.SavePos = true, .SaveVisible = true, .Width = 200, .Height = 100, .Visible = false},
                  TWindowEvents{}, parent) // no event wired: the bounds are not kept either
{
}
