#include "pwserver/Tfrm_zn_o.h"

#include <QApplication>

Tfrm_zn_o::Tfrm_zn_o(QWidget* parent)
    : TPasswordDialog(parent)
{
    setObjectName(QStringLiteral("frm_zn_o"));
    setWindowIcon(QApplication::windowIcon());
}

void Tfrm_zn_o::Ask(const QString& caption, const QString& action, const QString& password, const TPasswordTexts& texts)
{
    tries_.emplace(password);
    Open(caption, action, *tries_, texts);
}
