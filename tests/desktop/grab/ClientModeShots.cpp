// sorva_clientshots FOLDER [en|ru]: pictures of client mode's windows: the dialog of the server's configuration
// file over a server folder, the folder question for a ring that cannot be found, the question before entering,
// the message when the server's folder is lost, and the channel bar in client mode (scripts/screenshots runs it
// on its X server for both languages).
#include "app/TRecorderCore.h"
#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TClientModeView.h"
#include "config/Cfg.h"
#include "controls/ui/TTermMsg.h"
#include "i18n/QtTranslations.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/TMainBar.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace {

void touch(const QString& file)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write("[<Sorvane>\\Cfg]\nnChnl=2\n");
}

// Shows the dialog, lets it lay itself out, grabs it and closes it.
void shoot(const TShotSession& shots, QWidget& w, const QString& name)
{
    w.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    shots.Save(w, name);
    w.hide();
}

} // namespace

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_clientshots");
    if (!shots.Ok())
        return 2;

    // Qt's own texts of the file dialog in the language, as the program has them.
    QtTranslations::Follow(*qApp);
    // A server's working folder as the share shows it.
    const QString share = shots.Home() + QStringLiteral("mnt/recorder/");
    for (const char* d : {"db", "buf", "arc", "bkup"})
        QDir().mkpath(share + QLatin1String(d));
    touch(share + QStringLiteral("Sorva_VX.CFQ"));
    touch(share + QStringLiteral("night.tsk"));
    for (const char* f : {"buf/01.pkc", "buf/02.pkc", "buf/VAS01.BUF", "buf/VAS02.BUF"})
        touch(share + QLatin1String(f));

    QFileDialog* server = TClientModeView::MakeServerFileDialog(
        nullptr, Dict().Translate(QStringLiteral("Config. file")), share, TClientMode::ServerFileFilter());
    shoot(shots, *server, QStringLiteral("client-serverfile"));
    delete server;

    QFileDialog* folder = TClientModeView::MakeFolderDialog(nullptr, share + QStringLiteral("buf/"));
    shoot(shots, *folder, QStringLiteral("client-folder"));
    delete folder;

    QMessageBox question(QMessageBox::Question, Tfrm_SvMain::AppTitle(),
                         Dict().Translate(QStringLiteral("Recording and packing will be stoped. Continue?")),
                         QMessageBox::Yes | QMessageBox::No);
    shoot(shots, question, QStringLiteral("client-question"));

    QMessageBox notFound(QMessageBox::Information, Tfrm_SvMain::AppTitle(),
                         Dict()
                             .Translate(QStringLiteral("Path to buffer of channel %d not found. %s Input valid path."))
                             .replace(QLatin1String("%d"), QStringLiteral("2"))
                             .replace(QLatin1String("%s"), QStringLiteral("\n")));
    shoot(shots, notFound, QStringLiteral("client-notfound"));

    // The message of a lost server folder, as the view shows it.
    TTermMsgWindow lost;
    lost.Present(
        Tfrm_SvMain::AppTitle() + QStringLiteral(" - ATTENTION !!!"),
        Dict().Translate(QStringLiteral("The server's folder cannot be reached:")) + QLatin1Char(' ') + share
            + QStringLiteral("db/"),
        Dict().Translate(QStringLiteral("The list is shown as it was; it is read again when the folder is back.")),
        60000);
    shoot(shots, lost, QStringLiteral("client-lost"));

    // The channel bar of a client.
    TRecorderCore core;
    CfgDefaults();
    core.Main->CfgDefaults();
    auto* bar = new TMainBar(core);
    core.AdoptView(bar);
    core.DbGr->ClientMode = true;
    Q_EMIT core.Main->Loaded(); // the bar takes its texts and lays itself out, as after a start
    shoot(shots, *bar, QStringLiteral("client-bar"));
    return 0;
}
