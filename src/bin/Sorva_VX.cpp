// The recorder's main(): picks the application object and hands over to the program entry.
//   --version   print the version text and end
//   --help      print the usage and end
//   --headless  run the core without widgets (QCoreApplication) until SIGINT/SIGTERM
// Like the one-dash switches, the long options are compared without regard to case; an unknown long option
// ends the program with exit code 2.
// Without --headless the same core runs under a QApplication; the windows attach to the core objects
// through TRunOptions::AttachViews.

#include "app/MaintenanceSwitch.h"
#include "app/RecorderRun.h"
#include "app/TRecorderCore.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TClientModeView.h"
#include "browser/ui/TDbGrWindow.h"
#include "browser/ui/TFindCommentWindow.h"
#include "capture/ui/TBufWindow.h"
#include "config/ui/TConfigQuestionDialogs.h"
#include "config/ui/TSettingsDialog.h"
#include "maint/Tfrm_SvArc.h"
#include "pack/Tfrm_SvPack.h"
#include "pack/ui/TExportView.h"
#include "pack/ui/TTuneDialog.h"
#include "browser/ui/CallerIdFromDatabase.h"
#include "maint/ui/MaintViews.h"
#include "platform/Product.h"
#include "platform/memory/ProcessMemory.h"
#include "player/ui/PlayFromDatabase.h"
#include "player/ui/TPlrWindow.h"
#include "shell/Tfrm_SysJrn.h"
#include "shell/ui/TMainBar.h"
#include "shell/ui/TSysJrnWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

bool isOption(const QString& arg, const char* name)
{
    return arg.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    KeepFreedMemoryForReuse();
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(QLatin1String("--")))
            continue;
        if (isOption(arg, "--version")) {
            std::printf("%s\n", RecorderVersionLine().toUtf8().constData());
            return 0;
        }
        if (isOption(arg, "--help")) {
            std::printf("%s", RecorderUsage().toUtf8().constData());
            return 0;
        }
        if (isOption(arg, "--headless")) {
            headless = true;
            continue;
        }
        std::fprintf(stderr, "Sorva_VX: unknown option \"%s\" (see Sorva_VX --help)\n", argv[i]);
        return 2;
    }

    // Without a display the windowed program could not even start: the recorder runs without windows instead
    // and says so, so a start from a service or a remote shell still records.
    if (!headless && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "Sorva_VX: no display (DISPLAY and WAYLAND_DISPLAY are not set): running without windows\n");
        headless = true;
    }

    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    TRunOptions options;
    options.Headless = headless;
    const QStringList all = QCoreApplication::arguments().mid(1);
    for (const QString& a : all) {
        if (!isOption(a, "--headless"))
            options.Args.append(a);
    }
    // A one-dash argument that is no switch is still taken as part of a file name, as it always was; it is
    // reported so that a mistyped switch does not go unnoticed.
    for (const QString& warning : UnknownSwitchWarnings(options.Args))
        std::fprintf(stderr, "Sorva_VX: %s\n", warning.toLocal8Bit().constData());
    // The windows attach to the core objects once these exist: the main bar (it shows itself when the
    // configuration is loaded), the journal window (shown from the database window), the find comment dialog and the
    // database window (shown from the bar's "Database"), and the player.
    if (!headless)
        options.AttachViews = [](TRecorderCore& core) {
            auto* bar = new TMainBar(core);
            auto* database = new TDbGrWindow(core.DbGr, *core.FndCom);
            database->SetTable(&core.DbGr->tbl_Gr);
            // The core asks the database password and, when it passes, the window shows itself.
            bar->ShowDatabase = [dbGr = core.DbGr] { dbGr->OpenDatabaseWindow(); };
            database->CloseMainWindow = [bar] { bar->RequestClose(); };
            auto* journal = new TSysJrnWindow(*core.SysJrn, core.SysJrn->RegDisp());
            core.DbGr->SetJournalHook([journal] {
                journal->ShowToday();
                journal->show();
                journal->raise();
                journal->activateWindow();
            });
            // The settings dialog, from the bar and from the database window (each asks its password first):
            // made for each opening, freed when it closes.
            TRecorderCore* c = &core;
            const auto showSettings = [c, bar] {
                TSettingsDialog dialog(*c);
                dialog.ApplyMainIcons = [bar] { bar->ApplyIconSettings(); };
                dialog.Core().Relayout = [bar] { bar->Relayout(); };
                dialog.exec();
            };
            bar->ShowSettings = showSettings;
            core.DbGr->SetSettingsHook(showSettings);
            core.AdoptView(bar);
            core.AdoptView(journal);
            core.AdoptView(new TFindCommentWindow(*core.FndCom));
            core.AdoptView(database);
            // The player shows itself when a record opens; "Play" of the database window feeds it.
            core.AdoptView(new TPlrWindow(*core.Plr));
            // "Export as WAV" and "Export as MP3" of the database window, with their dialogs.
            Tfrm_SvPack* pack = core.Pack;
            Tfrm_SvArc* archive = core.Arc;
            const std::function<qint64(int)> ringWritePos = [pack](int ch) { return pack->PackPos(ch); };
            const std::function<QString()> archiveFolder = [archive] { return archive->Settings.ArcDir; };
            auto* exporter = new TExportView(*core.ToWav, core.DbGr, ringWritePos, archiveFolder);
            exporter->SetDialogParent(database);
            core.AdoptView(exporter);
            // "Play" finds the sound where export does.
            ConnectPlayToDatabase(*core.DbGr, *core.Plr, *core.ToWav, database, ringWritePos, archiveFolder);
            // "&CallerID" asks the caller-ID server for the number of each chosen record.
            ConnectCallerIdToDatabase(*core.DbGr, *core.Nuv, database, ringWritePos, archiveFolder);
            AttachMaintenanceViews(core);
            // "Tune" of the settings dialog shows the pack tuning window over it.
            AttachTuneWindow(*core.Tune);
            // Client mode's questions and file dialogs.
            core.AdoptView(new TClientModeView(*core.Client, database));
            // "Reserve" of the settings: the buffer initialisation's progress and its error boxes.
            core.AdoptView(new TBufWindow(*core.Buf));
        };
    // The configuration store's start-up questions (first language, missing configuration file) as dialogs.
    TConfigQuestionDialogs questions;
    if (!headless)
        SetConfigQuestions(&questions);
    // No window exists yet when a start is refused: the windowed program shows the reason in a box of its own.
    if (!headless)
        options.ShowStartFailure = [](const QString& reason) { QMessageBox::critical(nullptr, ProductName(), reason); };
    const int code = RunRecorder(*app, options);
    SetConfigQuestions(nullptr);
    return code;
}
