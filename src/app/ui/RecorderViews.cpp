#include "app/ui/RecorderViews.h"

#include "app/RecorderRun.h"
#include "app/TRecorderCore.h"
#include "platform/Product.h"
#include "shell/Tfrm_SysJrn.h"
#include "app/ui/DatabaseActions.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TClientModeView.h"
#include "browser/ui/TDbGrWindow.h"
#include "browser/ui/TFindCommentWindow.h"
#include "browser/TCallSearchPanel.h"
#include "browser/ui/TCallSearchWindow.h"
#include "search/TCallIndexReader.h"
#include "search/TCallIndexer.h"
#include "capture/ui/TBufWindow.h"
#include "config/ConfigQuestions.h"
#include "config/ui/TConfigQuestionDialogs.h"
#include "config/ui/TSettingsDialog.h"
#include "controls/ui/TTermMsg.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/ui/TRevisionWait.h"
#include "maint/ui/TStatWindow.h"
#include "capture/Tfrm_SvVX.h"
#include "pack/Tfrm_SvPack.h"
#include "pack/ui/TExportView.h"
#include "recorder/TRecordingStore.h"
#include "pack/ui/TTuneDialog.h"
#include "player/ui/TPlrWindow.h"
#include "shell/ui/TMainBar.h"
#include "shell/ui/TSysJrnWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <vector>

namespace {

// Works the views give the database window, provided while their owner lives.
class TViewWorks : public QObject {
public:
    explicit TViewWorks(QObject* owner)
        : QObject(owner)
    {
    }
    void Add(Tfrm_SvDbGr& database, TDbGrWork work, std::function<void(const TDbGrRequest&)> run)
    {
        works_.push_back(std::make_unique<TDbGrWorkFn>(database, work, std::move(run)));
    }

private:
    std::vector<std::unique_ptr<TDbGrWorkFn>> works_;
};

} // namespace

void AttachRecorderViews(TRecorderCore& core)
{
    // The recorder ends only through its ordered exit (TRecorderCore::Finished): closing the last visible
    // window (the database window while the bar is in the tray) must not end the event loop and so every
    // channel.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* bar = new TMainBar(core);
    auto* database = new TDbGrWindow(core.DbGr, *core.FndCom);
    database->SetTable(&core.DbGr->tbl_Gr);
    // The core asks the database password and, when it passes, the window shows itself.
    bar->ShowDatabase = [dbGr = core.DbGr] { dbGr->OpenDatabaseWindow(); };
    // Its "Exit" is not the bar's own: the recorder asks before every channel stops.
    database->CloseMainWindow = [bar] { bar->RequestClose(TExitFrom::OtherWindow); };
    auto* journal = new TSysJrnWindow(*core.SysJrn, core.SysJrn->RegDisp());
    // The database window's works provided by the views live as long as the bar.
    auto* works = new TViewWorks(bar);
    works->Add(*core.DbGr, TDbGrWork::Journal, [journal](const TDbGrRequest&) {
        journal->ShowToday();
        journal->show();
        journal->raise();
        journal->activateWindow();
    });
    // The settings dialog, from the bar and from the database window (each asks its password first):
    // made for each opening, freed when it closes. It reaches the bar's layout and the recorder's values
    // through what they register (SettingsTargets).
    TRecorderCore* c = &core;
    const auto showSettings = [c] {
        TSettingsDialog dialog(*c->VX);
        dialog.exec();
    };
    bar->ShowSettings = showSettings;
    works->Add(*core.DbGr, TDbGrWork::Settings, [showSettings](const TDbGrRequest&) { showSettings(); });
    core.AdoptView(bar);
    core.AdoptView(journal);
    core.AdoptView(new TFindCommentWindow(*core.FndCom));
    core.AdoptView(database);
    // "Search all days": the panel asks the recorder's call index and opens a found call in the window. In client
    // mode the recorder whose folders are browsed keeps the index; it is only read here.
    static TCallIndexReader served([] { return TCallFolders{RunFolders()->dbDir, {}, {}}.IndexPath(); });
    auto* search = new TCallSearchWindow(*new TCallSearchPanel([c]() -> ICallIndex* {
        if (ICallIndex* own = c->CallIndex())
            return own;
        return c->DbGr->ClientMode ? &served : nullptr;
    }),
                                         core.DbGr);
    search->Panel().OpenCall = [dbGr = core.DbGr](TDbMode mode, const QDate& day, uint32_t recNo) {
        return dbGr->OpenCall(mode, day, recNo);
    };
    database->ShowCallSearch = [search] { search->ShowPanel(); };
    core.AdoptView(search);
    // The player shows itself when a record opens; "Play" of the database window feeds it.
    core.AdoptView(new TPlrWindow(*core.Plr));
    // "Export as WAV" and "Export as MP3" of the database window, with their dialogs.
    // Where the sound of a record is: the store's ring positions, the archive's folder.
    const IRecordingReader* recordings = core.Store;
    Tfrm_SvArc* archive = core.Arc;
    const std::function<qint64(int)> ringWritePos = [recordings](int ch) { return recordings->RingWritePos(ch); };
    const std::function<QString()> archiveFolder = [archive] { return archive->Settings.ArcDir; };
    auto* exporter = new TExportView(*core.ToWav, core.DbGr, ringWritePos, archiveFolder);
    exporter->SetDialogParent(database);
    core.AdoptView(exporter);
    // "Play" finds the sound where export does.
    ConnectPlayToDatabase(*core.DbGr, *core.Plr, *core.ToWav, database, ringWritePos, archiveFolder);
    // "&CallerID" asks the caller-ID server for the number of each chosen record.
    ConnectCallerIdToDatabase(*core.DbGr, *core.Nuv, database, ringWritePos, archiveFolder);
    // The statistics window and the revision's wait window.
    core.AdoptView(new TStatWindow(*core.Stat));
    core.AdoptView(new TRevisionWait(*core.DBRev));
    // "Tune" of the settings dialog shows the pack tuning window over it.
    AttachTuneWindow(*core.Tune);
    // Client mode's questions and file dialogs.
    core.AdoptView(new TClientModeView(*core.Client, database));
    // The free-space check's warning: a message that closes itself, as every minute's check may raise it again.
    Tfrm_SvPack* pack = core.Pack;
    auto* spaceBox = new TTermMsg(bar);
    QObject::connect(pack, &Tfrm_SvPack::SpaceWarning, spaceBox,
                     [spaceBox](const QString& caption, const QString& text) { spaceBox->Show(caption, text, {}); });
    // "Beep on the packing end".
    QObject::connect(pack, &Tfrm_SvPack::PackingEndBeep, bar, [] { QApplication::beep(); });
    // Too few sound cards for the channels: a message of 15 s (the bar's channels that cannot record show so).
    auto* cardsBox = new TTermMsg(bar);
    cardsBox->Delay = 15000;
    core.VX->OnWarning = [box = QPointer<TTermMsg>(cardsBox)](const QString& caption, const QString& text) {
        if (box)
            box->Show(caption, text, {});
    };
    // "Reserve" of the settings: the buffer initialisation's progress and its error boxes.
    core.AdoptView(new TBufWindow(*core.Buf));
}

int RunWindowedRecorder(QCoreApplication& app, TRunOptions options)
{
    options.AttachViews = AttachRecorderViews;
    TConfigQuestionDialogs questions;
    SetConfigQuestions(&questions);
    options.ShowStartFailure = [](const QString& reason) { QMessageBox::critical(nullptr, ProductName(), reason); };
    const int code = RunRecorder(app, options);
    SetConfigQuestions(nullptr);
    return code;
}
