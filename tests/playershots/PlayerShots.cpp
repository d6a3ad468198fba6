// Draws the player window into PNG files, in English and in Russian, while it plays a fragment of a call:
//   sorva_playershots <output folder>
// The call is speech-like sound made by code, written as an exported record would be; the sound goes to the null
// output on the wall clock, so the pictures show the player as it runs. Every picture comes from QWidget::grab().

#include "i18n/TDict.h"
#include "platform/audio/TNullPlaybackDevice.h"
#include "pack/ExportNames.h"
#include "player/Tfrm_SvPlr.h"
#include "player/ui/TPlrWindow.h"
#include "signal/SyntheticSpeech.h"
#include "support/TestSound.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    Dict().UseDictionary(QStringLiteral("SvVX.lng"));
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 5, 7));
    for (int lang : {0, 1}) {
        Dict().SetLanguage(lang);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/Play/");
        QDir().mkpath(folder);
        if (!WriteSoundBytes(folder + ExportNames::DefaultName(start, 7, TExportFormat::Wav),
                             SyntheticSpeech::Make(95 * 8000, 3))
            || !WriteSoundBytes(folder + ExportNames::DefaultName(start.addSecs(300), 7, TExportFormat::Wav),
                                SyntheticSpeech::Make(40 * 8000, 4)))
            qWarning("cannot write the calls");
        Tfrm_SvPlr core;
        core.SetDeviceFactory([] { return std::make_unique<TNullPlaybackDevice>(); });
        TPlrWindow window(core);
        window.move(40, 40);
        core.PlayFolder(folder);
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        // A fragment from 30 % to 55 % of the call, playing for a moment.
        core.SetFragmentMode(true);
        core.TrackChanged(core.TrackValueAt(0.30), true);
        core.MarkFragBegin();
        core.TrackChanged(core.TrackValueAt(0.55), true);
        core.MarkFragEnd();
        core.Stop();
        core.Play();
        QTest::qWait(1600);
        const QString name = out + (lang ? QStringLiteral("/player_ru.png") : QStringLiteral("/player_en.png"));
        if (!window.grab().save(name))
            qWarning("cannot write %s", qPrintable(name));
        core.CloseWindow();
    }
    return 0;
}
