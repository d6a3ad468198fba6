/*
 * Offers value changes to Store and, on a refusal, restores the stored value before it reports the
 * problem. loading_ keeps that restoring from being stored again.
 */
#include "controls/ui/TCheckedBox.h"

#include <QApplication>
#include <QMessageBox>

TCheckedBox::TCheckedBox(QWidget* parent, int decimals)
    : TNumberBox(parent)
{
    SetBounds(-9999999, 99999999, decimals);
    connect(this, &QDoubleSpinBox::valueChanged, this, &TCheckedBox::onValue);
}

void TCheckedBox::Reload()
{
    if (!Stored)
        return;
    loading_ = true;
    setValue(Stored());
    loading_ = false;
}

void TCheckedBox::onValue(double value)
{
    // A value equal to the stored one is not stored again.
    if (loading_ || !Store || (Stored && Stored() == value))
        return;
    QString problem;
    if (Store(value, &problem))
        return;
    Reload();
    if (OnRefused)
        OnRefused(problem);
    else
        QMessageBox::warning(window(), QApplication::applicationName(), problem);
}
