// sorva_widgetshots FOLDER [en|ru]: pictures of the windows that are hard to reach from outside (password
// prompt, wait window, date dialog, tray menu, journal window, help viewer), made with QWidget::grab() on the
// offscreen platform. scripts/screenshots runs it for both languages.
#include "app/TRecorderCore.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TWait.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/journal/Journal.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/TMainBar.h"
#include "shell/ui/TSysJrnWindow.h"
#include "shell/ui/TTrayIcon.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void save(QWidget& w, const QString& file, bool fit = true)
{
    if (fit)
        w.adjustSize();
    w.show();
    QApplication::processEvents();
    if (!w.grab().save(file))
        std::fprintf(stderr, "sorva_widgetshots: cannot write %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("SORVA_HOME", home.path().toUtf8() + "/");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sorvane-VX"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sorva_widgetshots FOLDER [en|ru]\n");
        return 2;
    }
    const QString out = args[1] + QLatin1Char('/');
    const QString lang = args.size() > 2 ? args[2] : QStringLiteral("en");
    QDir().mkpath(out);
    Dict().UseDictionary(QLatin1String(kLanguageFileName));
    Dict().SetLanguage(lang == QLatin1String("ru") ? 1 : 0);
    const QString sfx = QLatin1Char('-') + lang + QStringLiteral(".png");

    TRecorderCore core;
    {
        TPasswordDialog pw;
        pw.Prepare(Tfrm_SvMain::AppTitle(), Dict().Translate(QStringLiteral("Exit")));
        save(pw, out + QStringLiteral("password") + sfx);
    }
    {
        TWait wait;
        TStopFlag stop{false};
        wait.Start(Tfrm_SvMain::AppTitle(), &stop);
        wait.Status(Dict().Translate(QStringLiteral("Exiting. Wait, please.")));
        wait.Progress(40, 100);
        save(*wait.Window(), out + QStringLiteral("wait") + sfx);
        wait.Close();
    }
    {
        TDateWindow date;
        date.setWindowTitle(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + Dict().Translate(QStringLiteral("Date")));
        date.SetDate(QDate(2026, 12, 15));
        save(date, out + QStringLiteral("date") + sfx);
    }
    {
        TMainBar bar(core);
        bar.Relayout();
        QMenu* tray = bar.Tray()->Menu();
        tray->adjustSize();
        save(*tray, out + QStringLiteral("tray-menu") + sfx);
    }
    {
        WriteLine(QStringLiteral("================== Run ==================="));
        WriteLine(QStringLiteral("VAS.Start"));
        WriteLine(QStringLiteral("VAS.Stop"));
        TSysJrnWindow jrn(*core.SysJrn, nullptr);
        jrn.ShowToday();
        jrn.resize(640, 260);
        save(jrn, out + QStringLiteral("journal") + sfx, false);
    }
    {
        LangState::SetCurrentLanguage(lang == QLatin1String("ru") ? 1 : 0);
        THelpWindow& help = HelpWindow();
        help.ShowTopic(QStringLiteral("1_1.htm"));
        help.resize(640, 520);
        QApplication::processEvents();
        help.grab().save(out + QStringLiteral("help") + sfx);
        FreeHelpWindow();
    }
    return 0;
}
