#include "capture/Tfrm_SvBuf.h"

Tfrm_SvBuf::Tfrm_SvBuf(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvBuf"), TWindowBounds{false, true, true, 2, 2, 200, 100, false}, parent)
{
}
