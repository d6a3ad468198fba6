// sorva_exportshots FOLDER [en|ru]: pictures of the export progress window while a 5-minute call is unpacked
// ("export-unpack") and converted to MP3 ("export-mp3"), grabbed from the window itself. scripts/screenshots runs
// it for both languages on its X server.
#include "PackTestUtil.h"
#include "config/Cfg.h"
#include "controls/ui/TWait.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvToWav.h"
#include "pack/ui/TExportView.h"
#include "kernel/Journal.h"
#include "kernel/OleDate.h"
#include "support/ExportDialogsStub.h"
#include "support/gui/ShotSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_exportshots");
    if (!shots.Ok())
        return 2;
    const QString root = shots.Home();
    SetJournalFolder(root + QStringLiteral("SJ/"));

    EditRunFolders([&](TRunFolders& f) { f.dbDir = root + QStringLiteral("db/"); });
    Cfg.WavDir = root + QStringLiteral("Wav/");
    Cfg.Tmp_Dir = root + QStringLiteral("Tmp/");
    EditRunFolders([&](TRunFolders& f) { f.rings[3] = root + QStringLiteral("buf/03.pkc"); });
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[3] = 10240; });
    QDir().mkpath(root + QStringLiteral("buf"));
    // A 5-minute call packed with the picture method into channel 3's ring.
    const qint64 len = PackRecording(SyntheticSpeech::Make(8000 * 300, 5), root + QStringLiteral("call.raw"),
                                     RunFolders()->rings[3], RunFolders()->ringRecords[3], 0, 1);
    TPVXDataSource ds;
    ds.SetDatabaseName(RunFolders()->dbDir);
    ds.SetTableName(QStringLiteral("12.14.26.cds"));
    RecordSchema::Define(ds.DefFields());
    QDir().mkpath(RunFolders()->dbDir);
    ds.Open();
    {
        TPVXTable t;
        t.SetDataSource(&ds);
        t.SetActive(true);
        t.Append();
        t.SetFieldValue(QStringLiteral("Chanel"), int32_t(3));
        t.SetFieldValue(QStringLiteral("StartTime"), ToOleDate(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))));
        t.SetFieldValue(QStringLiteral("StartPos"), int32_t(0));
        t.SetFieldValue(QStringLiteral("LenPos"), int32_t(len));
        t.Post();
    }

    Tfrm_SvToWav core;
    TExportView view(core, nullptr, {}, {});
    view.Progress().CheckT = 0;
    TExportDialogsStub dialogs(core); // over the view's, passing everything on
    QString phase;
    dialogs.OnProgressStatus = [&](const QString& text) {
        dialogs.Before->ProgressStatus(text);
        phase = text == Dict().Translate(QStringLiteral("Record unpacking")) ? QStringLiteral("unpack")
                                                                             : QStringLiteral("mp3");
    };
    QStringList taken;
    dialogs.OnProgressMove = [&](qint64 part, qint64 whole) {
        dialogs.Before->ProgressMove(part, whole);
        if (taken.contains(phase) || whole <= 0 || part * 100 / whole < 40)
            return;
        TWaitWindow* window = view.Progress().Window();
        QApplication::processEvents();
        shots.Save(*window, QStringLiteral("export-") + phase);
        taken << phase;
    };
    core.ExportSelection(ds, {0}, TExportFormat::Mp3Wav, false);
    ds.Close();
    return taken.size() == 2 ? 0 : 1;
}
