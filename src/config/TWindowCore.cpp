#include "config/TWindowCore.h"

#include "config/TRegDisp.h"

TWindowCore::TWindowCore(const QString& objectName, const TWindowBounds& bounds, QObject* parent)
    : QObject(parent)
{
    setObjectName(objectName);
    regDisp_ = new TRegDisp(this);
    regDisp_->SaveSize = bounds.SaveSize;
    regDisp_->SavePos = bounds.SavePos;
    regDisp_->SaveVisible = bounds.SaveVisible;
    regDisp_->DflLeft = bounds.Left;
    regDisp_->DflTop = bounds.Top;
    regDisp_->DflWidth = bounds.Width;
    regDisp_->DflHeight = bounds.Height;
    regDisp_->DflVisible = bounds.Visible;
}
