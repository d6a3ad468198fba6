#include "config/ui/TSettingsPage.h"

#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "i18n/TDict.h"

#include <QFormLayout>
#include <QLabel>

TSettingsPage::TSettingsPage(TSettingsDialog& dialog, TOptPage page)
    : QWidget(&dialog)
    , dialog_(dialog)
    , page_(page)
{
}

QString TSettingsPage::HelpTopic(TOptPage page)
{
    return QStringLiteral("7_%1.htm").arg(int(page) + 1);
}

Tfrm_SvOpt& TSettingsPage::core() const
{
    return dialog_.Core();
}

bool TSettingsPage::filling() const
{
    return dialog_.Filling();
}

TCheckedBox* TSettingsPage::checkedBox(QWidget* parent, const char* name, int decimals)
{
    auto* b = named(new TCheckedBox(parent, decimals), name);
    b->OnRefused = [this](const QString& problem) { dialog_.Refused(problem); };
    return b;
}

QLabel* TSettingsPage::labelled(const char* labelName, QWidget* field)
{
    auto* form = qobject_cast<QFormLayout*>(layout());
    auto* label = named(new QLabel(this), labelName);
    form->addRow(label, field);
    return label;
}

void TSettingsPage::notYet(QWidget* control, const char* feature)
{
    control->setEnabled(false);
    control->setToolTip(tr_("Not available yet: it comes with the") + QLatin1Char(' ') + tr_(feature));
}

bool TSettingsPage::askFolder(const QString& title, QString& folder)
{
    return dialog_.AskFolderFor(title, folder);
}

bool TSettingsPage::askTime(const QString& title, QTime& time)
{
    return dialog_.AskTimeFor(title, time);
}

void TSettingsPage::updateAll()
{
    dialog_.FillControls();
}

QString TSettingsPage::timeText(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
}

QString TSettingsPage::tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}
