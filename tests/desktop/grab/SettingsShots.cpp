// sorva_settingsshots FOLDER [en|ru]: a picture of every page of the settings dialog and of its pack method
// menu, made with QWidget::grab(), then the client mode's server file chooser in front of the dialog, and the
// dialog and the chooser with the desktop dark (scripts/screenshots runs it on its X server for both
// languages).
#include "app/TRecorderCore.h"
#include "browser/ClientMode.h"
#include "browser/ui/TClientModeView.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/ConfigStore.h"
#include "config/ui/TSettingsDialog.h"
#include "i18n/LangState.h"
#include "i18n/QtTranslations.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/DesktopPalette.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_settingsshots");
    if (!shots.Ok())
        return 2;

    TRecorderCore core;
    CfgDefaults();
    EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
    Cfg.Pack_Meth[1] = 2;
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = 102400; });
    core.Main->CfgDefaults();
    // Channel 1 plays a WAV file that is not there: the Recording page warns of it.
    core.VX->Settings.DevFile[0].file = QStringLiteral("/srv/lines/line1.wav");
    TSettingsDialog dialog(*core.VX);
    dialog.OnStorageWarning = [](const QString&) {};
    dialog.show();
    QApplication::processEvents();
    const char* names[OptPageCount] = {"config",  "recording", "storage",  "database",
                                       "archive", "passwords", "advanced", "health"};
    for (int p = 0; p < OptPageCount; ++p) {
        dialog.ShowPage(TOptPage(p));
        QApplication::processEvents();
        shots.Save(dialog, QStringLiteral("settings-") + QLatin1String(names[p]));
    }
    dialog.ShowPage(TOptPage::Storage);
    QMenu* menu = dialog.PackMethodMenuWidget();
    menu->popup(dialog.PackMethodButton()->mapToGlobal(QPoint(0, dialog.PackMethodButton()->height())));
    QApplication::processEvents();
    shots.Save(*menu, QStringLiteral("settings-packmenu"));
    menu->hide();

    // The client mode's server file chooser in front of the dialog that opened it: on a screen, the part of it
    // that holds both windows (offscreen, the chooser alone).
    // Qt's own texts of the file dialog in the language, as the program has them; a server's folder on a share.
    QtTranslations::Follow(*qApp);
    const QString share = shots.Home() + QStringLiteral("mnt/recorder/");
    for (const char* d : {"db", "buf", "arc", "bkup"})
        QDir().mkpath(share + QLatin1String(d));
    for (const char* f : {"Sorva_VX.CFQ", "night.tsk"}) {
        QFile file(share + QLatin1String(f));
        if (file.open(QIODevice::WriteOnly))
            file.write("[<Sorvane>\\Cfg]\nnChnl=2\n");
    }
    dialog.ShowPage(TOptPage::Common);
    const auto shootChooser = [&](const QString& name) {
        QFileDialog* chooser = TClientModeView::MakeServerFileDialog(
            &dialog, Dict().Translate(QStringLiteral("Config. file")), share, TClientMode::ServerFileFilter());
        chooser->show();
        // Without a window manager nothing places it: beside the dialog's corner, so both show.
        chooser->move(dialog.frameGeometry().topLeft() + QPoint(90, 70));
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QRect both = dialog.frameGeometry().united(chooser->frameGeometry());
        QScreen* screen = dialog.screen();
        const QPixmap shot = QGuiApplication::platformName() == QLatin1String("offscreen") || !screen
            ? chooser->grab()
            : screen->grabWindow(0, both.x(), both.y(), both.width(), both.height());
        if (!shot.save(shots.File(name)))
            std::fprintf(stderr, "sorva_settingsshots: cannot write %s\n", qPrintable(shots.File(name)));
        delete chooser;
    };
    shootChooser(QStringLiteral("settings-chooser"));

    // The same with the desktop dark.
    qputenv("SORVA_COLOR_SCHEME", "dark");
    TDesktopPalette palette;
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    shots.Save(dialog, QStringLiteral("settings-config-dark"));
    shootChooser(QStringLiteral("settings-chooser-dark"));
    dialog.close();
    return 0;
}
