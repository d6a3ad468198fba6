// sorva_tuneshots FOLDER [en|ru]: pictures of the pack tuning window before a trial ("tune-start"), after a trial
// of the picture method on a speech-like source ("tune"), and after a trial of a file that is no WAV ("tune-error").
// scripts/screenshots runs it for both languages.
#include "PackTestUtil.h"
#include "config/Cfg.h"
#include "pack/Tfrm_SvTune.h"
#include "pack/ui/TTuneDialog.h"
#include "pack/TVXAcm.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_tuneshots");
    if (!shots.Ok())
        return 2;
    Cfg.WavDir = shots.Home() + QStringLiteral("Wav/");
    QDir().mkpath(Cfg.WavDir);
    Tfrm_SvTune core;
    core.Method = 1;
    core.SetQuality(60);
    core.Prepare();
    QByteArray speech = SyntheticSpeech::Make(8000 * 20, 5);
    TVXAcm acm;
    acm.SetPcmData(speech.data(), qint32(speech.size()));
    if (acm.SaveWav(core.SourceFile) != 0)
        return 1;
    TTuneDialog dialog(core);
    dialog.show();
    QApplication::processEvents();
    bool ok = shots.Save(dialog, QStringLiteral("tune-start"));
    core.Start();
    QApplication::processEvents();
    ok = shots.Save(dialog, QStringLiteral("tune")) && ok;
    const QString text = Cfg.WavDir + QStringLiteral("notes.wav");
    WriteAll(text, QByteArray("a text file, not a sound\n"));
    core.SetSourceFile(text);
    core.Start();
    QApplication::processEvents();
    ok = shots.Save(dialog, QStringLiteral("tune-error")) && ok;
    core.CloseWindow();
    return ok ? 0 : 1;
}
