#include "shell/ui/HelpWindow.h"

#include "controls/DialogRules.h"

#include "controls/ui/Icons.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frm_Help"));
    setWindowIcon(SvgIcon(QStringLiteral("sorva")));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_);
}

QString THelpWindow::TopicFile(const QString& topic)
{
    const QString lang = LangState::CurrentLanguage() == lnAdditional ? QStringLiteral("ru") : QStringLiteral("en");
    return AppPaths::ShareDir() + QStringLiteral("help/") + lang + QLatin1Char('/') + topic;
}

bool THelpWindow::ShowTopic(const QString& topic)
{
    const QString file = TopicFile(topic);
    if (!QFileInfo(file).isFile())
        return false;
    browser_->setSource(QUrl::fromLocalFile(file));
    setWindowTitle(DialogRules::Caption(QStringLiteral("Help")));
    show();
    raise();
    activateWindow();
    return true;
}

namespace {
QPointer<THelpWindow>& theWindow()
{
    static QPointer<THelpWindow> window;
    return window;
}
} // namespace

THelpWindow& HelpWindow()
{
    if (!theWindow())
        theWindow() = new THelpWindow;
    return *theWindow();
}

void FreeHelpWindow()
{
    delete theWindow().data();
}

bool ShowHelp(const QString& topic)
{
    return HelpWindow().ShowTopic(topic);
}
