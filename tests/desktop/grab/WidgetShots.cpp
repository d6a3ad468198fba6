// sorva_widgetshots FOLDER [en|ru]: pictures of the windows that are hard to reach from outside (password
// prompt, wait window, date dialog, tray menu, journal window, help viewer), made with QWidget::grab() on the
// offscreen platform. scripts/screenshots runs it for both languages.
#include "app/TRecorderCore.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TDbGrWindow.h"
#include "controls/DialogRules.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TWait.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/ErrorNotifier.h"
#include "kernel/Journal.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/TMainBar.h"
#include "shell/ui/TShortcutWindow.h"
#include "shell/ui/TSysJrnWindow.h"
#include "shell/ui/TTrayIcon.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Leaves the window shown after the grab; the caller's block or the next step disposes of it. With
// `fit` the window takes the size its contents ask for, which would undo a size set by the caller.
// The events are processed once between showing and grabbing, so that layout and painting are
// done.
void save(const TShotSession& shots, QWidget& w, const QString& name, bool fit = true)
{
    if (fit)
        w.adjustSize();
    w.show();
    QApplication::processEvents();
    shots.Save(w, name);
}

} // namespace

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_widgetshots");
    if (!shots.Ok())
        return 2;

    TRecorderCore core;
    {
        TPasswordDialog pw;
        TPasswordTries tries(QStringLiteral("right"));
        pw.Open(DialogRules::KindCaption(Tfrm_SvMain::AppTitle(), QStringLiteral("Password")),
                Dict().Translate(QStringLiteral("Exit")), tries, PasswordTextsNow());
        save(shots, pw, QStringLiteral("password"));
        // After a wrong try: the prompt stays and says so.
        pw.ed_Psw->setText(QStringLiteral("wrong"));
        pw.BtB_Close->click();
        save(shots, pw, QStringLiteral("password_wrong"));
        pw.Abort();
    }
    {
        TWait wait;
        TStopFlag stop{false};
        wait.Start(Tfrm_SvMain::AppTitle(), &stop);
        wait.Status(Dict().Translate(QStringLiteral("Exiting. Wait, please.")));
        wait.Progress(40, 100);
        save(shots, *wait.Window(), QStringLiteral("wait"));
        wait.Close();
    }
    {
        TDateWindow date;
        date.setWindowTitle(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + Dict().Translate(QStringLiteral("Date")));
        date.SetDate(QDate(2026, 12, 15));
        save(shots, date, QStringLiteral("date"));
    }
    {
        TMainBar bar(core);
        bar.Relayout();
        QMenu* tray = bar.Tray()->Menu();
        tray->adjustSize();
        save(shots, *tray, QStringLiteral("tray-menu"));
        // The question an exit from another window asks (answered "No": nothing stops).
        QTimer::singleShot(0, &bar, [&shots] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QApplication::processEvents();
                shots.Save(*box, QStringLiteral("exit-question"));
                box->button(QMessageBox::No)->click();
            }
        });
        bar.RequestClose(TExitFrom::OtherWindow);
    }
    {
        // The database window's Service menu: Ctrl+Q closes the window, "Exit" has no key.
        TDbGrWindow db(core.DbGr, *core.FndCom);
        if (auto* service = db.findChild<QMenu*>(QStringLiteral("mi_Service"))) {
            service->adjustSize();
            save(shots, *service, QStringLiteral("db-service-menu"));
        }
    }
    {
        WriteLine(QStringLiteral("================== Run ==================="));
        WriteLine(QStringLiteral("VAS.Start"));
        WriteLine(QStringLiteral("VAS.Stop"));
        for (int i = 0; i < 3; ++i)
            WriteLine(Dict().Translate(QStringLiteral("Copy-1 DB: ")) + QStringLiteral("01.03.27.cds"));
        WriteLine(ErrorText(QStringLiteral("SafetyCopy"),
                            Dict().Translate(QStringLiteral("Copy-%1 DB not made: ")).arg(1)
                                + QStringLiteral("01.03.27.cds")));
        TSysJrnWindow jrn(*core.SysJrn, nullptr);
        jrn.ShowToday();
        jrn.resize(640, 260);
        save(shots, jrn, QStringLiteral("journal"), false);
        // Failures only, with the repeats folded.
        jrn.LevelBox()->setCurrentIndex(1);
        save(shots, jrn, QStringLiteral("journal-failures"), false);
    }
    {
        // The keyboard shortcut list of the windows made so far (the database window's above, the bar's).
        TDbGrWindow db(core.DbGr, *core.FndCom);
        db.setWindowTitle(core.DbGr->Caption());
        TMainBar bar(core);
        bar.setWindowTitle(Tfrm_SvMain::AppTitle());
        TShortcutWindow keys;
        keys.resize(640, 600);
        save(shots, keys, QStringLiteral("shortcuts"), false);
    }
    {
        THelpWindow& help = HelpWindow();
        help.ShowTopic(QStringLiteral("1_1.htm"));
        help.resize(640, 520);
        QApplication::processEvents();
        shots.Save(help, QStringLiteral("help"));
        FreeHelpWindow();
    }
    return 0;
}
