// sorva_settingsshots FOLDER [en|ru]: a picture of every page of the settings dialog and of its pack method
// menu, made with QWidget::grab() (scripts/screenshots runs it on its X server for both languages).
#include "app/TRecorderCore.h"
#include "config/Cfg.h"
#include "config/ConfigStore.h"
#include "config/ui/TSettingsDialog.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("SORVA_HOME", home.path().toUtf8() + "/");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sorvane-VX"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sorva_settingsshots FOLDER [en|ru]\n");
        return 2;
    }
    const QString out = args[1] + QLatin1Char('/');
    const QString lang = args.size() > 2 ? args[2] : QStringLiteral("en");
    QDir().mkpath(out);
    Dict().UseDictionary(QLatin1String(kLanguageFileName));
    const int language = lang == QLatin1String("ru") ? 1 : 0;
    SetCurrentLanguage(language);
    Dict().SetLanguage(language);

    TRecorderCore core;
    CfgDefaults();
    Cfg.nChnl = 4;
    Cfg.Pack_Meth[1] = 2;
    Cfg.smpCBRecs[1] = 102400;
    core.Main->CfgDefaults();
    TSettingsDialog dialog(core);
    dialog.OnStorageWarning = [](const QString&) {};
    dialog.show();
    QApplication::processEvents();
    const char* names[OptPageCount] = {"config", "recording", "storage", "database", "archive", "passwords", "advanced"};
    for (int p = 0; p < OptPageCount; ++p) {
        dialog.ShowPage(TOptPage(p));
        QApplication::processEvents();
        const QString file = out + QStringLiteral("settings-%1-%2.png").arg(QLatin1String(names[p]), lang);
        if (!dialog.grab().save(file))
            std::fprintf(stderr, "sorva_settingsshots: cannot write %s\n", qPrintable(file));
    }
    dialog.ShowPage(TOptPage::Storage);
    QMenu* menu = dialog.PackMethodMenuWidget();
    menu->popup(dialog.PackMethodButton()->mapToGlobal(QPoint(0, dialog.PackMethodButton()->height())));
    QApplication::processEvents();
    menu->grab().save(out + QStringLiteral("settings-packmenu-%1.png").arg(lang));
    menu->hide();
    dialog.close();
    return 0;
}
