// sorva_settingsshots FOLDER [en|ru]: a picture of every page of the settings dialog and of its pack method
// menu, made with QWidget::grab() (scripts/screenshots runs it on its X server for both languages).
#include "app/TRecorderCore.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/ConfigStore.h"
#include "config/ui/TSettingsDialog.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDir>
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
    dialog.close();
    return 0;
}
