#include "controls/ui/YesNoQuestion.h"

#include "i18n/TDict.h"
#include "platform/Product.h"

#include <QMessageBox>
#include <QPushButton>

bool AskYesNo(QWidget* parent, const QString& question, const char* objectName)
{
    QMessageBox box(QMessageBox::Question, ProductName(), question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QLatin1String(objectName));
    box.button(QMessageBox::Yes)->setText(Dict().Translate(QStringLiteral("Yes")));
    box.button(QMessageBox::No)->setText(Dict().Translate(QStringLiteral("No")));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
