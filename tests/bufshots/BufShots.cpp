// sorva_bufshots FOLDER [en|ru]: the buffer initialisation window halfway through a 64 MB cache
// (buffer_init-LANG.png) and the error box of a disk without room for it (buffer_init_error-LANG.png), drawn
// with QWidget::grab().

#include "capture/Tfrm_SvBuf.h"
#include "capture/ui/TBufWindow.h"
#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_bufshots");
    if (!shots.Ok())
        return 2;
    CfgDefaults();
    EditRunFolders([&](TRunFolders& f) { f.rings[3] = shots.Home() + QStringLiteral("buf/03.pkc"); });
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[3] = 64 * 1024; });

    Tfrm_SvBuf core;
    core.PauseMs = 0;
    TBufWindow window(core);
    bool saved = false;
    int step = 0;
    const int half = int(CacheBytes(RunFolders()->ringRecords[3]) / CacheStride / 2);
    core.Allocate = [&](int fd, qint64 offset, qint64 length) {
        if (++step == half) {
            QApplication::processEvents();
            saved = shots.Save(window, QStringLiteral("buffer_init"));
        }
        return AllocateOnDisk(fd, offset, length);
    };
    if (!core.InitChannelCache(3) || !saved)
        return 1;

    // The drive check's message for a disk without room (the texts as the drive check makes them).
    core.CheckDisk = [](const QString&, double requiredMB, QString* message) {
        *message = Dict().Translate(QStringLiteral("Insufficient space on disk")) + QStringLiteral(" \"/data/\" - ")
            + QString::number(requiredMB - 12.5, 'f', 1) + QStringLiteral(" MB!!!");
        return false;
    };
    bool errorSaved = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            errorSaved = shots.Save(*box, QStringLiteral("buffer_init_error"));
            box->close();
        }
    });
    core.InitChannelCache(3);
    return errorSaved ? 0 : 1;
}
