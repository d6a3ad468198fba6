#include "config/ui/TConfigQuestionDialogs.h"

#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

} // namespace

int TConfigQuestionDialogs::FirstStartLanguage(const QString& language0, const QString& language1)
{
    // The title says why the program asks before anything else is shown.
    QMessageBox box(QMessageBox::Question, Tfrm_SvMain::AppTitle() + tr_(" - First StartUp"),
                    LanguageQuestionText(language0, language1));
    box.setObjectName(QStringLiteral("msg_FirstLanguage"));
    QPushButton* first = box.addButton(language0, QMessageBox::YesRole);
    QPushButton* second = box.addButton(language1, QMessageBox::NoRole);
    first->setObjectName(QStringLiteral("znB_Lang0"));
    second->setObjectName(QStringLiteral("znB_Lang1"));
    box.setDefaultButton(first);
    box.exec();
    return box.clickedButton() == second ? 1 : 0;
}

bool TConfigQuestionDialogs::BrowseOtherConfig(const QString& missingFile, const QString& firstFolder,
                                               const QString& extension, QString& chosen)
{
    const QString question = tr_("Config. file") + QStringLiteral(" \"") + QDir::toNativeSeparators(missingFile)
        + QLatin1Char('"') + tr_(" not found.") + QLatin1Char('\n') + tr_("Browse other?");
    QMessageBox box(QMessageBox::Question, Tfrm_SvMain::AppTitle(), question, QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(QStringLiteral("msg_BrowseConfig"));
    box.button(QMessageBox::Yes)->setText(tr_("Yes"));
    box.button(QMessageBox::No)->setText(tr_("No"));
    if (box.exec() != QMessageBox::Yes)
        return false;
    // Task files have the configuration's format: both are offered.
    const QString filter = tr_("Config. file") + QStringLiteral(" (*") + extension + QStringLiteral(" *.tsk);;*");
    const QString file = QFileDialog::getOpenFileName(nullptr, tr_("Open Config. file"), firstFolder, filter);
    if (file.isEmpty())
        return false;
    chosen = file;
    return true;
}
