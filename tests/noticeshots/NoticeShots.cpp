// sorva_noticeshots FOLDER [en|ru]: the warnings and questions that reach the screen, drawn with QWidget::grab():
// the free-space warning of the packed rings (space_warning-LANG.png), too few sound cards (sound_cards), a backup
// drive that is not ready (drive_not_ready), the Archive/BackUp password before the backup mode
// (backup_password), "Send to archive" while the archive works (archive_busy), the first start's language
// question (first_start) and the configuration file dialog with task files (open_config).

#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TDbGrWindow.h"
#include "capture/TVAS.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/ui/TConfigQuestionDialogs.h"
#include "controls/ui/TTermMsg.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvPack.h"
#include "support/gui/ShotSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

// Runs open (which shows a modal dialog and waits for it) and, once the dialog is up, grabs it and closes it
// with its "No"/cancel answer. False when no dialog came or the picture could not be written.
bool grabModal(
    const TShotSession& shots, const QString& name, const std::function<void()>& open,
    const std::function<bool(QDialog*)>& wanted = [](QDialog*) { return true; })
{
    bool saved = false;
    int polls = 0;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !wanted(dialog)) {
            if (++polls > 100)
                poll.stop();
            return;
        }
        poll.stop();
        QApplication::processEvents();
        saved = shots.Save(*dialog, name);
        dialog->reject();
    });
    poll.start();
    open();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_noticeshots");
    if (!shots.Ok())
        return 2;
    CfgDefaults();
    bool ok = true;

    // The rings' volume short of room: a 100 MB ring whose file holds 60 MB, a 16 MB channel buffer, 50 MB free.
    {
        EditRunFolders([&](TRunFolders& f) { f.channels = 1; });
        EditRunFolders([&](TRunFolders& f) { f.rings[1] = shots.Home() + QStringLiteral("01.pkc"); });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords[1] = 102400; });
        QFile ring(RunFolders()->rings[1]);
        ok = ring.open(QIODevice::ReadWrite) && ring.resize(60 * 1048576) && ok;
        ring.close();
        Tfrm_SvPack pack;
        pack.HandOver().SetRingSize(1, 16 * 1048576);
        pack.FreeSpaceOf = [](const QString&) { return 50.0; };
        pack.MountPointOf = [](const QString&) { return QStringLiteral("/srv/rings/"); };
        TTermMsg box;
        QObject::connect(&pack, &Tfrm_SvPack::SpaceWarning, &box,
                         [&box](const QString& caption, const QString& text) { box.Show(caption, text, {}); });
        pack.CheckFreeSpace();
        QApplication::processEvents();
        ok = box.Window() && shots.Save(*box.Window(), QStringLiteral("space_warning")) && ok;
    }

    // One sound card for four channels.
    {
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
        Tfrm_SvVX vx(nullptr, new TVAS(nullptr, nullptr, 1));
        TTermMsg box;
        box.Delay = 15000;
        vx.OnWarning = [&box](const QString& caption, const QString& text) { box.Show(caption, text, {}); };
        vx.SoundCardWarning();
        QApplication::processEvents();
        ok = box.Window() && shots.Save(*box.Window(), QStringLiteral("sound_cards")) && ok;
    }

    // The database window's boxes: the backup drive missing, the Archive/BackUp password, the archive busy.
    {
        EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
        Tfrm_SvDbGr db;
        Tfrm_SvFndCom find;
        TDbGrWindow window(&db, find);
        db.SetModeSource(TDbMode::Backup,
                         {[] { return QStringLiteral("/backup-disk/BkUp/"); },
                          [](const QDate&) -> TPVXDataSource* { return nullptr; }});
        ok = grabModal(shots, QStringLiteral("drive_not_ready"), [&] { db.ChooseMode(TDbMode::Backup); }) && ok;
        Cfg.Passwords.SetSlot(pwArchiveBackUp, QStringLiteral("arc"));
        ok = grabModal(shots, QStringLiteral("backup_password"), [&] { db.ChooseMode(TDbMode::Backup); }) && ok;
        Cfg.Passwords = TPassBlock();
        const TDbGrWorkFn archive(db, TDbGrWork::ToArchive, [](const TDbGrRequest&) {});
        db.ArchiveBusy = [] { return true; };
        ok = grabModal(shots, QStringLiteral("archive_busy"), [&] { db.SendToArchive(); }) && ok;
    }

    // The start-up questions: the first start's language, and "browse other?" answered Yes with its file dialog.
    {
        TConfigQuestionDialogs questions;
        ok = grabModal(shots, QStringLiteral("first_start"),
                       [&] { questions.FirstStartLanguage(Dict().DefLangOwnName(), Dict().AddLangOwnName()); })
            && ok;
        QTimer yes;
        yes.setInterval(50);
        QObject::connect(&yes, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                yes.stop();
                box->button(QMessageBox::Yes)->click();
            }
        });
        yes.start();
        QString chosen;
        ok = grabModal(
                 shots, QStringLiteral("open_config"),
                 [&] {
                     questions.BrowseOtherConfig(shots.Home() + QStringLiteral("Sorva_VX.CFQ"), shots.Home(),
                                                 QStringLiteral(".CFQ"), chosen);
                 },
                 [](QDialog* d) { return qobject_cast<QFileDialog*>(d) != nullptr; })
            && ok;
    }
    return ok ? 0 : 1;
}
