// Client mode over two application homes on one machine: a server recorder (a process with a virtual card) and
// this process as the client, which reaches the server's home through another path (a link standing in for the
// mounted share). The client translates the server's paths, lists, plays and exports the server's calls, sees
// new rows at its refresh, gives its own settings back when it leaves, writes nothing into the server's folders
// (made read-only, and compared file by file), and gets over the server's folder going away and coming back.

#include "ClientModeDialogsStub.h"
#include "app/TRecorderCore.h"
#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/ConfigFixture.h"
#include "config/ConfigStore.h"
#include "config/TRegMaster.h"
#include "db/TPVXTable.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "pack/Tfrm_SvPack.h"
#include "pack/Tfrm_SvToWav.h"
#include "platform/audio/TNullPlaybackDevice.h"
#include "player/PlaySelection.h"
#include "player/Tfrm_SvPlr.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"
#include "kernel/TTM.h"
#include "support/TestApp.h"
#include "support/TestSound.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

const QString Recorder = QStringLiteral(SORVA_BIN_DIR "/Sorva_VX");
constexpr int WaitMs = 60000;
constexpr qint64 LongWaitMs = 180000; // a loaded machine is slow to start and to pack

// Dispatches events until the condition holds or the wait is over; whether it holds.
bool PumpUntil(const std::function<bool()>& condition, qint64 ms = LongWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// Every file below a folder: its checksum, size and modification time (a change of any shows a write).
struct TFileMark {
    QByteArray sha;
    qint64 size = 0;
    qint64 mtimeMs = 0;
    bool operator==(const TFileMark&) const = default;
};
using TTreeMarks = std::map<QString, TFileMark>;

TTreeMarks MarkTree(const QString& root)
{
    TTreeMarks marks;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        TFileMark m;
        if (f.open(QIODevice::ReadOnly))
            m.sha = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        const QFileInfo info(path);
        m.size = info.size();
        m.mtimeMs = info.lastModified().toMSecsSinceEpoch();
        marks[QDir(root).relativeFilePath(path)] = m;
    }
    return marks;
}

// Read-only for everyone (folders keep their search right), or writable again for the owner.
void SetTreeWritable(const QString& root, bool writable)
{
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList all{root};
    while (it.hasNext())
        all << it.next();
    for (const QString& path : all) {
        QFile::Permissions p = QFile::permissions(path);
        const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        QFile::setPermissions(path, writable ? (p | QFile::WriteOwner | QFile::WriteUser) : (p & ~write));
    }
}

class ClientModeTest : public ConfigFixture {
protected:
    void SetUp() override
    {
        TestApp();
        // The client's home is the fixture's; the server's lies beside it and is reached through a link.
        ConfigFixture::SetUp();
        root_ = tmp_.path() + QLatin1Char('/');
        server_ = root_ + QStringLiteral("server/");
        share_ = root_ + QStringLiteral("share/");
        client_ = home_;
        for (const QString& d : {server_ + "db", server_ + "buf", root_ + "run", root_ + "sxdg"})
            QDir().mkpath(d);
        ASSERT_TRUE(QFile::link(tmp_.path() + QStringLiteral("/server"), tmp_.path() + QStringLiteral("/share")));
        SetStUpCfg(client_ + QStringLiteral("Sorva_VX.CFQ"));
        RegMaster().MasterKey = QStringLiteral("Pavex");
        RegMaster().AppKey = QStringLiteral("<Sorvane-VX>");
        writeServerConfig();
        writeClientConfig();
    }

    void TearDown() override
    {
        if (server_p && server_p->state() != QProcess::NotRunning) {
            server_p->kill();
            server_p->waitForFinished(WaitMs);
        }
        core_.reset();
        if (QFileInfo::exists(root_ + QStringLiteral("gone")))
            QDir().rename(root_ + QStringLiteral("gone"), tmp_.path() + QStringLiteral("/server"));
        SetTreeWritable(server_, true);
        ConfigFixture::TearDown();
        TZnIniFile::DropCache();
    }

    // The server records channels 1 and 2 from card slot 0, which plays a file of short calls in real time, over
    // and over; its folders are named as the server sees them. channel2: the ring path of channel 2.
    void writeServerConfig(const QString& channel2 = {})
    {
        const QByteArray s = QFile::encodeName(server_);
        const QByteArray ch2 = channel2.isEmpty() ? s + "buf/02.pkc" : QFile::encodeName(channel2);
        writeFile(server_ + QStringLiteral("Sorva_VX.CFQ"),
                  "[<Sorvane>\\Cfg]\nnChnl=2\nDB_Dir=" + s + "db/\nWavDir=" + s
                      + "wav/\n"
                        "[Cfg.smpCBPath]\n1="
                      + s + "buf/01.pkc\n2=" + ch2
                      + "\n"
                        "[Cfg.smpCBRecs]\n1=10240\n2=10240\n[Cfg.recMinLen]\n1=1\n2=1\n[Cfg.Pack_Meth]\n1=0\n2=0\n"
                        "[Cfg.BackUp]\nArcDir="
                      + s + "arc/\nBkUpDir=" + s
                      + "bkup/\n"
                        "[Cfg.VX.RecState]\n1=1\n2=1\n"
                        "[Cfg.VX]\nDevFile0="
                      + QFile::encodeName(root_) + "calls.wav\nDevFileSpeed0=1\nDevFileLoop0=1\n");
    }

    // The client's own settings: three channels, its own folders, channel 1 voice-activated, 3 continuous.
    void writeClientConfig(bool clientMode = false)
    {
        const QByteArray c = QFile::encodeName(client_);
        writeFile(client_ + QStringLiteral("Sorva_VX.CFQ"),
                  "[<Sorvane>\\Cfg]\nnChnl=3\nDB_Dir=" + c + "db/\nWavDir=" + c
                      + "wav/\n"
                        "[Cfg.smpCBPath]\n1="
                      + c + "buf/01.pkc\n2=" + c + "buf/02.pkc\n3=" + c
                      + "buf/03.pkc\n"
                        "[Cfg.smpCBRecs]\n1=2048\n2=2048\n3=2048\n"
                        "[Cfg.VX.RecState]\n1=1\n2=0\n3=2\n"
                        "[Cfg.BackUp]\nArcDir="
                      + c + "arc/\nBkUpDir=" + c
                      + "bkup/\n"
                        "[Cfg.Player]\nPlayDevice=null\n"
                        "[Server]\nClientMode="
                      + QByteArray(clientMode ? "1" : "0") + "\nServerCFG=" + QFile::encodeName(serverFile()) + "\n");
    }

    QString serverFile() const { return share_ + QStringLiteral("Sorva_VX.CFQ"); }

    // The client's core, loaded from its start-up file; the dialogs answer as the test says.
    void StartClient()
    {
        core_ = std::make_unique<TRecorderCore>();
        TClientMode& cm = *core_->Client;
        dialogs_ = std::make_unique<TClientModeDialogsStub>(cm);
        dialogs_->OnConfirm = [this](const QString& q) {
            questions << q;
            return true;
        };
        dialogs_->OnServerFile = [this](const QString&, const QString&, const QString&) { return serverFile(); };
        dialogs_->OnFolderFile = [this](const QString&) {
            ++folderQuestions;
            return folderAnswer;
        };
        dialogs_->OnInform = [this](const QString& text) { informed << text; };
        dialogs_->OnError = [this](const QString& text) { errors << text; };
        QObject::connect(&cm, &TClientMode::ServerStateChanged, &cm,
                         [this](bool reachable, const QString& text) { serverStates << qMakePair(reachable, text); });
        core_->DbGr->Grid.SetTable(&core_->DbGr->tbl_Gr);
        RegMaster().LoadStartUp();
    }

    // The settings dialog's switch.
    void Switch(bool on)
    {
        core_->DbGr->ClientMode = on;
        core_->Client->CheckClientMode(true);
    }

    QString serverKey(const char* key) const
    {
        TZnIniFile::DropCache();
        return TZnIniFile(client_ + QStringLiteral("Sorva_VX.CFQ"))
            .ReadString(QStringLiteral("Server"), QLatin1String(key), QStringLiteral("?"));
    }

    int Listed() const { return core_->DbGr->tbl_Gr.Active() ? int(core_->DbGr->tbl_Gr.RecordCount()) : 0; }

    void StartServer()
    {
        ASSERT_TRUE(WriteTestSound(root_ + QStringLiteral("calls.wav"), {{2.0, 0.5, 0.5}, {4.0, 0, 0}}));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORVA_HOME"), server_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root_ + QStringLiteral("sxdg"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_ + QStringLiteral("run"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        server_p = std::make_unique<QProcess>();
        server_p->setProcessEnvironment(env);
        server_p->start(Recorder, {QStringLiteral("--headless")});
        QByteArray out;
        while (!out.contains("running") && server_p->waitForReadyRead(WaitMs))
            out += server_p->readAllStandardOutput();
        ASSERT_TRUE(out.contains("running")) << out.constData() << server_p->readAllStandardError().constData();
    }

    void StopServer()
    {
        ::kill(pid_t(server_p->processId()), SIGTERM);
        ASSERT_TRUE(server_p->waitForFinished(WaitMs));
    }

    QString root_, server_, share_, client_;
    std::unique_ptr<TRecorderCore> core_;
    std::unique_ptr<TClientModeDialogsStub> dialogs_;
    std::unique_ptr<QProcess> server_p;
    QStringList questions, informed, errors;
    QList<QPair<bool, QString>> serverStates;
    int folderQuestions = 0;
    QString folderAnswer;
};

} // namespace

TEST(ClientPaths, ServerPathsBecomePathsTheClientReaches)
{
    struct Case {
        const char* path;
        const char* dbDir;
        const char* folder;
        const char* expected;
    } cases[] = {
        // The server's folders below its working folder, reached through the share.
        {"/srv/rec/buf/01.pkc", "/srv/rec/db/", "/mnt/srv/rec/", "/mnt/srv/rec/buf/01.pkc"},
        {"/srv/rec/db/", "/srv/rec/db/", "/mnt/srv/rec/", "/mnt/srv/rec/db/"},
        // Letter case is ignored in the search (a share may spell it otherwise).
        {"/SRV/Rec/arc/", "/srv/rec/db/", "/mnt/srv/rec/", "/mnt/srv/rec/arc/"},
        // Only the first occurrence is replaced.
        {"/srv/rec/srv/rec/x.pkc", "/srv/rec/db/", "/m/", "/m/srv/rec/x.pkc"},
        // Elsewhere on the server: unchanged (the folder question follows when the client cannot reach it).
        {"/data2/buf/02.pkc", "/srv/rec/db/", "/mnt/srv/rec/", "/data2/buf/02.pkc"},
        // No database folder in the server's file: nothing to translate by.
        {"/srv/rec/buf/01.pkc", "", "/mnt/srv/rec/", "/srv/rec/buf/01.pkc"},
    };
    for (const Case& c : cases) {
        const QString root = ClientPaths::ServerRoot(QString::fromLatin1(c.dbDir));
        EXPECT_EQ(ClientPaths::Translate(QString::fromLatin1(c.path), root, QString::fromLatin1(c.folder)),
                  QString::fromLatin1(c.expected))
            << c.path << " with DB_Dir " << c.dbDir;
    }
    EXPECT_EQ(ClientPaths::ServerRoot(QStringLiteral("/srv/rec/db/")), QStringLiteral("/srv/rec/"));
}

TEST_F(ClientModeTest, AServerFileWithoutKeysGivesOneChannelAndNoFolders)
{
    writeFile(root_ + QStringLiteral("empty.CFQ"), "[Other]\nx=1\n");
    const TServerConfig s = TServerConfig::Read(root_ + QStringLiteral("empty.CFQ"));
    EXPECT_EQ(s.nChnl, 1);
    EXPECT_EQ(s.Folder, root_);
    EXPECT_TRUE(s.BufPath[1].isEmpty());
    EXPECT_EQ(s.BufRecs[1], 0);
    EXPECT_TRUE(s.ArcDir.isEmpty());
}

TEST_F(ClientModeTest, EnteringTakesTheServersFoldersAndLeavingGivesTheOwnOnesBack)
{
    StartClient();
    const TTreeMarks before = MarkTree(server_);
    EXPECT_TRUE(TM().Running(TWorkerKind::Packing));
    EXPECT_EQ(core_->VX->Mode(3), TRecMode::Manual);

    Switch(true);
    ASSERT_TRUE(core_->DbGr->ClientMode) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Recording and packing will be stoped. Continue?")});
    // The server's values, translated.
    EXPECT_EQ(RunFolders()->channels, 2);
    EXPECT_EQ(RunFolders()->dbDir, share_ + QStringLiteral("db/"));
    EXPECT_EQ(RunFolders()->rings[1], share_ + QStringLiteral("buf/01.pkc"));
    EXPECT_EQ(RunFolders()->rings[2], share_ + QStringLiteral("buf/02.pkc"));
    EXPECT_EQ(RunFolders()->ringRecords[1], 10240);
    EXPECT_EQ(core_->Arc->Settings.ArcDir, share_ + QStringLiteral("arc/"));
    EXPECT_EQ(core_->BkUp->Settings.BkUpDir, share_ + QStringLiteral("bkup/"));
    // Nothing records or packs.
    EXPECT_FALSE(TM().Running(TWorkerKind::Packing));
    EXPECT_FALSE(core_->Pack->PackingOn);
    for (int ch = 1; ch <= 3; ++ch)
        EXPECT_EQ(core_->VX->Mode(ch), TRecMode::Off) << ch;
    EXPECT_TRUE(core_->Client->RefreshTimer().isActive());
    // The start-up file keeps the own settings and names the server.
    EXPECT_EQ(serverKey("ClientMode"), QStringLiteral("1"));
    EXPECT_EQ(serverKey("ServerCFG"), serverFile());
    EXPECT_EQ(serverKey("PrevBufPath1"), server_ + QStringLiteral("buf/01.pkc")); // the server's own spelling
    EXPECT_EQ(serverKey("PrevBufPath3"), QString());
    EXPECT_EQ(serverKey("nChnls"), QStringLiteral("3"));
    EXPECT_EQ(serverKey("DB"), client_ + QStringLiteral("db/"));
    EXPECT_EQ(serverKey("smpCBPath3"), client_ + QStringLiteral("buf/03.pkc"));
    EXPECT_EQ(serverKey("RecState3"), QStringLiteral("2"));
    EXPECT_EQ(serverKey("ArcDir"), client_ + QStringLiteral("arc/"));
    // Today has no table on the server: none was made there.
    EXPECT_EQ(MarkTree(server_), before);

    Switch(false);
    EXPECT_FALSE(core_->DbGr->ClientMode);
    EXPECT_EQ(RunFolders()->channels, 3);
    EXPECT_EQ(RunFolders()->dbDir, client_ + QStringLiteral("db/"));
    EXPECT_EQ(RunFolders()->rings[2], client_ + QStringLiteral("buf/02.pkc"));
    EXPECT_EQ(RunFolders()->ringRecords[3], 2048);
    EXPECT_EQ(core_->Arc->Settings.ArcDir, client_ + QStringLiteral("arc/"));
    EXPECT_EQ(core_->BkUp->Settings.BkUpDir, client_ + QStringLiteral("bkup/"));
    EXPECT_EQ(core_->VX->Mode(1), TRecMode::Automatic);
    EXPECT_EQ(core_->VX->Mode(2), TRecMode::Off);
    EXPECT_EQ(core_->VX->Mode(3), TRecMode::Manual);
    EXPECT_TRUE(core_->Pack->PackingOn);
    EXPECT_TRUE(TM().Running(TWorkerKind::Packing));
    EXPECT_FALSE(core_->Client->RefreshTimer().isActive());
    EXPECT_EQ(serverKey("ClientMode"), QStringLiteral("0"));
    EXPECT_TRUE(core_->DbGr->tbl_Gr.Active()); // today's own table, made again for packing
    EXPECT_EQ(MarkTree(server_), before);
}

TEST_F(ClientModeTest, NoToTheQuestionKeepsRecording)
{
    StartClient();
    dialogs_->OnConfirm = [](const QString&) { return false; };
    Switch(true);
    EXPECT_FALSE(core_->DbGr->ClientMode);
    EXPECT_EQ(RunFolders()->dbDir, client_ + QStringLiteral("db/"));
    EXPECT_TRUE(TM().Running(TWorkerKind::Packing));
}

TEST_F(ClientModeTest, NoServerChosenAfterTheSwitchChangesNothing)
{
    StartClient();
    // Keys of an earlier session: giving them back now would cost the user the settings made since.
    TZnIniFile(client_ + QStringLiteral("Sorva_VX.CFQ"))
        .WriteStrings(
            QStringLiteral("Server"),
            {{QStringLiteral("nChnls"), QStringLiteral("7")}, {QStringLiteral("DB"), root_ + QStringLiteral("old/")}});
    dialogs_->OnServerFile = [](const QString&, const QString&, const QString&) { return QString(); };
    Switch(true);
    EXPECT_FALSE(core_->DbGr->ClientMode);
    EXPECT_EQ(RunFolders()->channels, 3);
    EXPECT_EQ(RunFolders()->dbDir, client_ + QStringLiteral("db/"));
    EXPECT_EQ(core_->VX->Mode(3), TRecMode::Manual);
    EXPECT_TRUE(TM().Running(TWorkerKind::Packing));
}

TEST_F(ClientModeTest, ARingTheClientCannotReachAsksForItsFolder)
{
    // Channel 2's ring lies outside the server's working folder: its path is not translated.
    writeServerConfig(root_ + QStringLiteral("elsewhere/buf/02.pkc"));
    QDir().mkpath(share_ + QStringLiteral("buf2"));
    writeFile(share_ + QStringLiteral("buf2/any.txt"), "x");
    folderAnswer = share_ + QStringLiteral("buf2/any.txt");
    StartClient();
    Switch(true);
    ASSERT_TRUE(core_->DbGr->ClientMode);
    EXPECT_EQ(folderQuestions, 1);
    ASSERT_EQ(informed.size(), 1);
    EXPECT_TRUE(informed[0].startsWith(QStringLiteral("Path to buffer of channel 2 not found.")))
        << informed[0].toStdString();
    EXPECT_EQ(RunFolders()->rings[2], share_ + QStringLiteral("buf2/2.pkc"));
    // The server's own spelling is kept to compare at the next start.
    EXPECT_EQ(serverKey("PrevBufPath2"), root_ + QStringLiteral("elsewhere/buf/02.pkc"));
}

TEST_F(ClientModeTest, GivingUpTheFolderQuestionEndsClientMode)
{
    writeServerConfig(root_ + QStringLiteral("elsewhere/buf/02.pkc"));
    StartClient();
    Switch(true);
    EXPECT_FALSE(core_->DbGr->ClientMode);
    EXPECT_EQ(
        errors,
        QStringList{QStringLiteral("Invalid path to buffer file was specified. Sorvane can't work in client mode.")});
    EXPECT_EQ(RunFolders()->dbDir, client_ + QStringLiteral("db/"));
    EXPECT_EQ(RunFolders()->channels, 3);
    EXPECT_EQ(serverKey("ClientMode"), QStringLiteral("0"));
    EXPECT_TRUE(TM().Running(TWorkerKind::Packing));
}

TEST_F(ClientModeTest, AMissingServerFileAtStartUpAsksForAnother)
{
    writeClientConfig(true);
    QFile::remove(server_ + QStringLiteral("Sorva_VX.CFQ"));
    writeFile(root_ + QStringLiteral("other.CFQ"), QByteArray());
    StartClient();
    // No file chosen: the client works on its own again.
    EXPECT_FALSE(core_->DbGr->ClientMode);
    EXPECT_EQ(RunFolders()->dbDir, client_ + QStringLiteral("db/"));
}

// The whole road: a live server records, the client follows it; then the server stops, its tree becomes
// read-only, and the client lists, plays and exports without a single change there; the share goes away and
// comes back.
TEST_F(ClientModeTest, TheClientFollowsALiveServerAndNeverWritesThere)
{
    StartServer();
    StartClient();
    Switch(true);
    ASSERT_TRUE(core_->DbGr->ClientMode) << errors.join(QLatin1Char('\n')).toStdString();
    // A short refresh period stands in for the minute.
    core_->Client->RefreshTimer().setInterval(200);

    // Rows appear at the refreshes while the server records.
    ASSERT_TRUE(PumpUntil([&] { return Listed() >= 1; })) << "nothing listed from the server";

    // A restart keeps the mode: the server's file is read again and the view opened read-only.
    core_->Shutdown();
    core_.reset();
    StartClient();
    ASSERT_TRUE(core_->DbGr->ClientMode) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(RunFolders()->dbDir.toStdString(), (share_ + QStringLiteral("db/")).toStdString());
    EXPECT_EQ(RunFolders()->rings[1].toStdString(), (share_ + QStringLiteral("buf/01.pkc")).toStdString());
    EXPECT_EQ(folderQuestions, 0);
    TClientMode& cm = *core_->Client;
    ASSERT_TRUE(cm.RefreshTimer().isActive());
    cm.RefreshTimer().setInterval(200);
    ASSERT_TRUE(PumpUntil([&] { return Listed() >= 1; })) << "nothing listed after the restart";

    // New rows come with the refreshes.
    const int first = Listed();
    ASSERT_TRUE(PumpUntil([&] { return Listed() > first; })) << "no new rows after " << first;
    StopServer();

    // The server's tree as it stands, then read-only.
    const bool root = ::geteuid() == 0;
    if (root)
        std::printf("Running as root: read-only permissions are not enforced; the check relies on checksums, sizes "
                    "and modification times of every server file.\n");
    SetTreeWritable(server_, false);
    const TTreeMarks before = MarkTree(server_);
    ASSERT_FALSE(before.empty());

    cm.Refresh();
    const int rows = Listed();
    ASSERT_GE(rows, 2);
    EXPECT_FALSE(cm.ServerLost());
    EXPECT_EQ(cm.State(), TClientState::Server);

    // Play (null output) and export every listed call.
    Tfrm_SvDbGr& db = *core_->DbGr;
    std::vector<uint32_t> recNos;
    for (int r = 0; r < db.Grid.RowCount(); ++r)
        recNos.push_back(db.Grid.RecNoOfRow(r));
    ASSERT_EQ(int(recNos.size()), rows);
    Tfrm_SvPack* pack = core_->Pack;
    // The places as the database window gives them: the server's rings, its write positions from its pack state.
    TExportPlaces places;
    places.tableFolder = db.tbl_Gr.DataSource()->DatabaseName();
    places.ringWritePos = [pack](int ch) { return pack->PackPos(ch); };
    const TPlayRows play = RecordsOf(db.tbl_Gr, recNos, places);
    EXPECT_TRUE(play.problems.isEmpty()) << play.problems.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(play.records.size(), rows);
    core_->Plr->SetDeviceFactory([] { return std::make_unique<TNullPlaybackDevice>(); });
    QStringList playErrors;
    QObject::connect(core_->Plr, &Tfrm_SvPlr::ErrorMessage, [&](const QString& e) { playErrors << e; });
    core_->Plr->PlayRecords(play.records);
    EXPECT_TRUE(PumpUntil([&] { return core_->Plr->FileOpen && core_->Plr->LengthMs > 0; }, WaitMs));
    EXPECT_TRUE(playErrors.isEmpty()) << playErrors.join(QLatin1Char('\n')).toStdString();
    core_->Plr->CloseWindow();

    core_->ToWav->Places = places;
    core_->ToWav->AskTarget = false;
    EXPECT_EQ(core_->ToWav->ExportSelection(*db.tbl_Gr.DataSource(), recNos, TExportFormat::Wav, false), rows);
    ASSERT_EQ(core_->ToWav->Written.size(), rows);
    for (const QString& f : core_->ToWav->Written) {
        EXPECT_TRUE(f.startsWith(client_)) << f.toStdString();
        EXPECT_GT(QFileInfo(f).size(), 44 + 8000) << f.toStdString(); // at least a second of sound
    }

    // The share goes away while the client browses: said once, the list stays, nothing hangs.
    ASSERT_TRUE(QDir().rename(tmp_.path() + QStringLiteral("/server"), root_ + QStringLiteral("gone")));
    cm.Refresh();
    cm.Refresh();
    EXPECT_TRUE(cm.ServerLost());
    EXPECT_EQ(cm.State(), TClientState::ServerLost);
    ASSERT_EQ(serverStates.size(), 1);
    EXPECT_FALSE(serverStates[0].first);
    EXPECT_TRUE(serverStates[0].second.contains(QStringLiteral("The server's folder cannot be reached:")))
        << serverStates[0].second.toStdString();
    EXPECT_TRUE(db.StatusText().startsWith(QStringLiteral("The server's folder cannot be reached:")));
    EXPECT_EQ(Listed(), rows);
    // It comes back: the next refresh reads it again.
    ASSERT_TRUE(QDir().rename(root_ + QStringLiteral("gone"), tmp_.path() + QStringLiteral("/server")));
    cm.Refresh();
    EXPECT_FALSE(cm.ServerLost());
    EXPECT_EQ(cm.State(), TClientState::Server);
    ASSERT_EQ(serverStates.size(), 2);
    EXPECT_TRUE(serverStates[1].first);
    EXPECT_EQ(Listed(), rows);

    // Leaving the mode and the end of the run write only into the client's own home.
    Switch(false);
    EXPECT_EQ(cm.State(), TClientState::Own);
    core_->Shutdown();
    core_.reset();
    EXPECT_EQ(MarkTree(server_), before) << "a server file changed";
}
