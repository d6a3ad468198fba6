#include "app/TRecorderCore.h"

#include "app/SettingsWiring.h"

#include "app/CacheWiring.h"
#include "app/ClientModeWiring.h"
#include "app/HealthWiring.h"
#include "automation/PasswordServerCheck.h"
#include "automation/TServer.h"
#include "controls/DialogRules.h"
#include "kernel/ErrorNotifier.h"
#include "kernel/Journal.h"

#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "config/TCfgRecord.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/Tfrm_SvNuv.h"
#include "capture/Tfrm_SvBuf.h"
#include "capture/Tfrm_SvVX.h"
#include "config/TRegMaster.h"
#include "health/Tfrm_SvHealth.h"
#include "i18n/TDict.h"
#include "app/MaintWiring.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"
#include "pack/Tfrm_SvPack.h"
#include "pack/Tfrm_SvToWav.h"
#include "pack/Tfrm_SvTune.h"
#include "search/TCallIndexer.h"
#include "player/TFilePlay.h"
#include "player/Tfrm_SvPlr.h"
#include "recorder/TRecordingStore.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/Tfrm_SysJrn.h"

TRecorderCore::TRecorderCore(QObject* parent)
    : QObject(parent)
    , store_(std::make_unique<TRecordingStore>())
{
    Store = store_.get();
    // The windows are owned by the application (their owner has no name), in this order.
    Main = new Tfrm_SvMain();
    // The settings record, read and written where the database window carried it before.
    cfgRecord_ = std::make_unique<TCfgRecord>();
    DbGr = new Tfrm_SvDbGr(*Store);
    Pack = new Tfrm_SvPack(Store->PackParts());
    Buf = new Tfrm_SvBuf();
    Stat = new Tfrm_SvStat();
    SysJrn = new Tfrm_SysJrn();
    Tune = new Tfrm_SvTune();
    Arc = new Tfrm_SvArc();
    FndCom = new Tfrm_SvFndCom();
    DBRev = new Tfrm_SvDBRev();
    BkUp = new Tfrm_SvBkUp();
    ToWav = new Tfrm_SvToWav();
    Nuv = new Tfrm_SvNuv();
    Plr = new Tfrm_SvPlr();
    VX = new Tfrm_SvVX();
    const TRunMode* runMode = &Store->RunMode();
    VX->ClientMode = [runMode] { return runMode->IsClient(); };
    VX->SetHandOver(&Store->HandOver());
    // The main window shows what the switch reports; silence is an alarm only for a channel waiting for sound.
    VX->OnChannelStarted = [this](int ch, bool on, const QString& problem) {
        Main->SetChannelStarted(ch, on, problem);
    };
    VX->OnChannelData = [this](int ch, int integral, int samples, const void*) { Main->DataIn(ch, integral, samples); };
    Main->WatchesActivity = [this](int ch) {
        return ch <= RunFolders()->channels && VX->Mode(ch) == TRecMode::Automatic;
    };

    passwordServer_ = std::make_unique<TServer>(QLatin1String(kPasswordServerProgID));
    serverPromptRegistration_ = PasswordGate().RegisterPrompt(TPromptWay::Server, serverPrompt_);
    wirePack();
    wireTune();
    maintWorks_ = WireMaintenance(DbGr, BkUp, Arc, DBRev, Stat);
    WireBufferInit(*this);
    wireClientMode();
    wireHealth();
    // What the settings edit outside the settings record, while the core lives.
    settings_ = std::make_unique<TRecorderSettings>(*this);
}

void TRecorderCore::wireHealth()
{
    Health = new Tfrm_SvHealth(VX->VAS()->Clock());
    WireHealth(*this);
}

void TRecorderCore::wireClientMode()
{
    // The mode switches the recording states, the archive and the backup folders of other windows.
    Client = new TClientMode(*DbGr, this);
    clientLinks_ = std::make_unique<TClientModeLinks>(*Client, *VX, *Arc, *BkUp);
}

void TRecorderCore::TServerPrompt::Ask(const QString& action, TPasswordTries& tries)
{
    QString problem;
    bool unreachable = false;
    // The server's prompt looks and speaks like the program's own: the same caption and texts.
    const TDict& dict = Dict();
    const TServerPromptLook look{DialogRules::KindCaption(Tfrm_SvMain::AppTitle(), QStringLiteral("Password")),
                                 {dict.Translate(QStringLiteral("Ok")), dict.Translate(QStringLiteral("Cancel")),
                                  dict.Translate(TPasswordTexts().wrong)}};
    const bool passed = CheckPasswordByServer(*core_.passwordServer_, Tfrm_SvMain::AppTitle(), action, tries.Expected(),
                                              kAutoPromptTimeoutMs, &problem, &unreachable, look);
    tries.Settle(passed);
    // A server that is not there at all: say how it gets there.
    if (unreachable)
        problem += QStringLiteral(". ")
            + Dict().Translate(
                QStringLiteral("Register it once with \"Sorva_VX -INST\" (the installed package registers it itself)"));
    // Refused without an answer: say why, so a missing server is not taken for a wrong password.
    if (!problem.isEmpty())
        ShowErrorAndJournal(QStringLiteral("PW_Check"), action + QStringLiteral(" refused: ") + problem);
}

void TRecorderCore::wirePack()
{
    // Rows go into the store's main data source (the pipeline works on the store's parts); the database
    // window and the client mode start and stop packing through the store; the window hears of new rows and
    // shows the pipeline's texts; a day table restored by the pipeline's cursor is handled like one restored
    // by the list's.
    Store->SetPacking(Pack);
    Tfrm_SvDbGr* dbGr = DbGr;
    connect(Pack, &Tfrm_SvPack::RowAdded, dbGr, [dbGr] { dbGr->RefreshView(true); });
    connect(Pack, &Tfrm_SvPack::StatusText, dbGr, [dbGr](const QString& text) { dbGr->ShowStatus(text); });
    connect(Pack, &Tfrm_SvPack::TableRecovered, dbGr,
            [dbGr](int copy, const QString& table) { dbGr->TableRecovered(copy, table); });
    Tfrm_SvPlr* plr = Plr;
    dbGr->ViewInUse = [plr] { return plr->FileOpen; };
    connect(Pack, &Tfrm_SvPack::NewDayStarting, dbGr, [dbGr] { dbGr->NewDayStarting(); });
    connect(Pack, &Tfrm_SvPack::NewDayStarted, dbGr,
            [dbGr](const QDate& ended, const QDate& today) { dbGr->NewDayStarted(ended, today); });
}

void TRecorderCore::wireTune()
{
    // The tuning window's two play toggles play through an engine of their own on the player's device.
    Tfrm_SvPlr* plr = Plr;
    Tfrm_SvTune* tune = Tune;
    auto* play = new TFilePlay([plr] { return plr->PlayDevice; }, tune);
    tune->PlayFile = [play](const QString& file, QString* error) { return play->Play(file, error); };
    tune->StopPlaying = [play] { play->Stop(); };
    connect(play, &TFilePlay::Ended, tune, [tune](const QString& error) {
        if (!error.isEmpty())
            tune->ErrorText = error;
        tune->PlaybackEnded();
    });
}

TRecorderCore::~TRecorderCore()
{
    // The views first: they read the core objects until they go.
    while (!views_.isEmpty())
        delete views_.takeLast();
    settings_.reset();
    // The health core before the switch it watches.
    delete Health;
    Health = nullptr;
    // The client mode before the database window it hooks into, and before the windows its links reach.
    clientLinks_.reset();
    delete Client;
    Client = nullptr;
    Store->SetPacking(nullptr);
    // Freed in the reverse order of creation (the shell windows' dispatchers with them, before their handlers).
    QList<QObject*> list = Windows();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        delete *it;
}

QList<QObject*> TRecorderCore::Windows() const
{
    return {Main, DbGr, Pack, Buf, Stat, SysJrn, Tune, Arc, FndCom, DBRev, BkUp, ToWav, Nuv, Plr, VX};
}

void TRecorderCore::AdoptView(QObject* view)
{
    if (view && !views_.contains(view)) {
        views_.append(view);
        connect(view, &QObject::destroyed, this, [this, view] { views_.removeAll(view); });
    }
}

QString TRecorderCore::ExitQuestionText()
{
    return Dict().Translate(QStringLiteral("End the recorder? Every channel stops recording."));
}

bool TRecorderCore::ExitAllowed(TExitFrom from)
{
    if (shuttingDown_)
        return true;
    if (from == TExitFrom::OtherWindow) {
        // Not the bar's own exit: a key or menu item in another window asks first. Without anything to ask
        // with, the channels go on recording.
        IExitQuestion* question = exitQuestion_.Get();
        if (!question) {
            WriteLine(Dict().Translate(QStringLiteral("Exit refused: no window to confirm it")));
            return false;
        }
        if (!question->ConfirmExit(ExitQuestionText()))
            return false;
    }
    RegMaster().AutoSaveConfig();
    if (!PasswordGate().Pass(pwExit, QStringLiteral("Exit")))
        return false;
    savedForExit_ = true;
    return true;
}

void TRecorderCore::StartCallIndex()
{
    if (callIndex_ || DbGr->ClientMode)
        return;
    callIndex_ =
        std::make_unique<TCallIndexer>(TCallFolders{RunFolders()->dbDir, BkUp->Settings.BkUpDir, Arc->Settings.ArcDir});
    callIndex_->SetCheckInterval(CallIndexCheckMs);
    callIndex_->Start();
    setCallIndexOfParts(callIndex_.get());
}

void TRecorderCore::setCallIndexOfParts(ICallIndex* index)
{
    // The pack ledger tells it of each row (the database window reaches it through the store), the
    // maintenance of each table it changes.
    Pack->SetCallIndex(index);
    BkUp->CallIndex.Set(index);
    Arc->CallIndex.Set(index);
    DBRev->CallIndex.Set(index);
}

void TRecorderCore::Shutdown()
{
    if (shuttingDown_)
        return;
    shuttingDown_ = true;
    Q_EMIT ShutdownStarting();
    if (!savedForExit_)
        RegMaster().AutoSaveConfig();
    Health->Shutdown(); // a card stopped for the end is no lost capture
    VX->Shutdown(); // every channel stops and lists its last record ("VAS.Stop")
    DbGr->ReopenAtExit();
    // What is listed is packed within a bounded time (well inside the halt timer's); records still waiting
    // then keep their buffer for the next start. A client browses another recorder's buffers and keeps them.
    Pack->Shutdown(ShutdownPackingMs);
    setCallIndexOfParts(nullptr);
    if (callIndex_)
        callIndex_->Stop(); // what it had not taken yet is found by the tables' stamps at the next start
    Main->Shutdown();
    Q_EMIT Finished();
}
