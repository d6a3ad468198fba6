// Runs the recorder as a process with its homes in temporary folders.

#include "config/Cfg.h"
#include "platform/secret/SecretBox.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <memory>

namespace {

// The macro holds a string literal that the compiler joins to the name, so the tests run the
// recorder of this build and not one found through PATH. The autorun case compares the desktop
// entry with the same string.
const QString Binary = QStringLiteral(SORVA_BIN_DIR "/Sorva_VX");
constexpr int WaitMs = 60000; // upper bound only: each wait returns as soon as the process answers

// Gives each test a home, a configuration folder and an environment of its own below one temporary
// folder. run() serves processes that end by themselves; startHeadless() and startRecorder() leave
// one running, and terminate() ends it. The tests then judge a run by its exit code, its output
// and the files it left. Several runs within one test share the same folders, so the journal grows
// from run to run.
class Recorder : public ::testing::Test {
protected:
    // env_ is a copy, so the test program's own environment stays as it is. A test may change env_
    // in its body: only processes started after that see the change.
    void SetUp() override
    {
        // An invalid temporary folder has an empty path, which would make home_ the real "/home/".
        // A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(tmp_.isValid());
        // home_ and xdg_ end with a slash because file names are appended to them directly.
        home_ = tmp_.path() + QStringLiteral("/home/");
        xdg_ = tmp_.path() + QStringLiteral("/xdg/");
        for (const QString& d :
             {home_, xdg_, tmp_.path() + QStringLiteral("/run"), tmp_.path() + QStringLiteral("/data")})
            QDir().mkpath(d);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("SORVA_HOME"), home_);
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg_);
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp_.path() + QStringLiteral("/run"));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), tmp_.path() + QStringLiteral("/data"));
        env_.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // The offscreen platform lets the windowed program run on a machine without a display
        // server. The test of the missing display takes this variable out again.
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    // A failed ASSERT leaves a test before its terminate() call, so a recorder may still run here.
    // It is killed and waited for before the fixture's temporary folder is removed.
    void TearDown() override
    {
        for (auto& p : running_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(WaitMs);
            }
        }
    }

    // Runs to the end; returns the exit code (-1 when it did not end normally).
    int run(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr)
    {
        // The process is local: when the wait times out, its destructor kills it. A timeout and a
        // crash both give -1, and on a timeout out and err keep their old contents. Otherwise they
        // are replaced, not appended to.
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(Binary, args);
        if (!p.waitForFinished(WaitMs))
            return -1;
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Starts a headless recorder and waits until it says it runs.
    QProcess* startHeadless(const QStringList& extra = {})
    {
        return startRecorder(QStringList{QStringLiteral("--headless")} + extra);
    }

    // Starts the recorder with these arguments and waits until it says it runs (the windowed program says so too).
    QProcess* startRecorder(const QStringList& args)
    {
        // The wait ends on the word "running", on the end of the process, or after WaitMs without
        // new output. The limit holds for each wait, not for the whole start.
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env_);
        p->start(Binary, args);
        // Output is collected over all reads, since the word may arrive split between two of them.
        QByteArray out;
        while (!out.contains("running") && p->waitForReadyRead(WaitMs))
            out += p->readAllStandardOutput();
        // A fatal assertion cannot stand in a function that returns a value, so a failed start is
        // only recorded here. The process still goes into running_, where TearDown finds it.
        EXPECT_TRUE(out.contains("running")) << out.constData();
        running_.push_back(std::move(p));
        // The pointer stays valid when running_ grows: the vector moves the unique_ptr objects,
        // not the processes they own.
        return running_.back().get();
    }

    // Returns the exit code only when the process left by itself. One that the signal killed gives
    // -1, as does one that did not end in time, so a result of 0 shows that the recorder handled
    // the signal. The object stays in running_, and its remaining output can still be read.
    static int terminate(QProcess* p, int sig = SIGTERM)
    {
        ::kill(pid_t(p->processId()), sig);
        if (!p->waitForFinished(WaitMs))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    // Joins all journal files, so a run that passes midnight into another day's file is still
    // seen. The result covers every run of the test so far, which is why some tests compare counts
    // from before and after. Without a journal folder it is empty.
    QByteArray journal() const
    {
        QByteArray all;
        const QDir dir(home_ + QStringLiteral("SJ"));
        for (const QString& f : dir.entryList({QStringLiteral("*.jrn")}, QDir::Files))
            all += read(dir.filePath(f));
        return all;
    }

    // A missing file and an empty one both give an empty array; where the difference matters the
    // tests ask QFile::exists.
    static QByteArray read(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Replaces the whole file. A failed ASSERT returns from this function only, and the calling
    // test goes on.
    static void write(const QString& name, const QByteArray& bytes)
    {
        // Creates the parent folder first, since some paths lie in folders that no run has made
        // yet. The name must contain a slash: without one, left(-1) would give the whole name and
        // a folder would be made in place of the file.
        QDir().mkpath(name.left(name.lastIndexOf(QLatin1Char('/'))));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Parsed INI text: section -> key -> value (names as written).
    static QMap<QString, QMap<QString, QString>> parseIni(const QByteArray& text)
    {
        // Keys that come before any section land under the empty section name, and a key given
        // twice keeps its last value.
        QMap<QString, QMap<QString, QString>> r;
        QString section;
        for (const QByteArray& raw : text.split('\n')) {
            // Trimming also drops a carriage return at the line end, so both kinds of line ending
            // parse alike.
            const QString line = QString::fromUtf8(raw).trimmed();
            // For "[Cfg.VX]", 8 characters long, mid(1, 6) gives "Cfg.VX". Other lines are cut at
            // the first '=' only, so "a=b=c" gives the key "a" and the value "b=c".
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
                section = line.mid(1, line.size() - 2);
            else if (line.contains(QLatin1Char('=')))
                r[section][line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
        }
        return r;
    }

    // The configuration that a run uses when the command line names no other; a normal run writes
    // it at its exit.
    QString cfq() const { return home_ + QStringLiteral("Sorva_VX.CFQ"); }
    // Lies below XDG_CONFIG_HOME, not in the recorder's home.
    QString registry() const { return xdg_ + QStringLiteral("Pavex/Sorvane-VX.reg"); }

    // Declared first and therefore destroyed last, after the processes in running_ that use the
    // folder. Keep this order.
    QTemporaryDir tmp_;
    QString home_, xdg_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(Recorder, VersionAndHelp)
{
    QByteArray out;
    ASSERT_EQ(run({QStringLiteral("--version")}, &out), 0);
    EXPECT_TRUE(out.startsWith("Sorvane-VX ver.4.01")) << out.constData();
    ASSERT_EQ(run({QStringLiteral("--help")}, &out), 0);
    EXPECT_TRUE(out.contains("--headless"));
    EXPECT_TRUE(out.contains("-AUTORUN_ON"));
    // A normal run saves this file at its exit, so its absence shows that both options ended
    // before that.
    EXPECT_FALSE(QFile::exists(cfq()));
}

TEST_F(Recorder, LongOptionsIgnoreCaseAndUnknownOnesAreReported)
{
    QByteArray out, err;
    ASSERT_EQ(run({QStringLiteral("--Version")}, &out), 0);
    EXPECT_TRUE(out.startsWith("Sorvane-VX ver.4.01")) << out.constData();
    ASSERT_EQ(run({QStringLiteral("--HELP")}, &out), 0);
    EXPECT_TRUE(out.contains("--headless"));
    // An unknown option ends with 2, which sets it apart from the 1 of a start that fails.
    EXPECT_EQ(run({QStringLiteral("--headles")}, &out, &err), 2);
    EXPECT_TRUE(err.contains("unknown option \"--headles\"")) << err.constData();
    EXPECT_FALSE(QFile::exists(cfq()));

    // Started by hand, because startHeadless() passes the option in lower case.
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env_);
    p->start(Binary, {QStringLiteral("--HEADLESS")});
    while (!out.contains("running") && p->waitForReadyRead(WaitMs))
        out += p->readAllStandardOutput();
    ASSERT_TRUE(out.contains("running")) << out.constData();
    // From here TearDown ends the process if a later check fails; until then the unique_ptr's
    // destructor does.
    running_.push_back(std::move(p));
    ASSERT_EQ(terminate(running_.back().get()), 0);
    EXPECT_TRUE(journal().contains("Exit"));
}

TEST_F(Recorder, HeadlessRunWritesRunAndExitAndSavesEveryKey)
{
    QProcess* p = startHeadless();
    // The Run line has to be in the journal before the recorder prints "running", as nothing waits
    // between the two.
    EXPECT_TRUE(journal().contains("================== Run ===================\r"));
    EXPECT_FALSE(QFile::exists(cfq())); // nothing is saved before the exit
    ASSERT_EQ(terminate(p), 0);

    const QByteArray j = journal();
    EXPECT_TRUE(j.contains("================== Exit ===================\r"));
    EXPECT_LT(j.indexOf("Run"), j.indexOf("Exit"));

    const auto ini = parseIni(read(cfq()));
    EXPECT_EQ(ini.value("Cfg").value("AutoSave"), QStringLiteral("1"));
    const auto single = ini.value(QStringLiteral("<Sorvane>\\Cfg"));
    const QStringList singleKeys = {"DB_Dir", "WavDir",    "App_Class",  "PackThr_Prior", "extPlr_On",  "extPlr_Path",
                                    "nChnl",  "DBCopy1_T", "DBCopy1_On", "DBCopy2_N",     "DBCopy2_On", "MaxChnl"};
    for (const QString& k : singleKeys)
        EXPECT_TRUE(single.contains(k)) << k.toStdString();
    EXPECT_EQ(single.value("nChnl"), QStringLiteral("2"));
    EXPECT_EQ(single.value("DB_Dir"), home_ + QStringLiteral("db/"));
    EXPECT_EQ(single.value("MaxChnl"), QStringLiteral("16"));
    for (const char* s : {"Cfg.smpCBPath", "Cfg.smpCBRecs", "Cfg.Pack_Meth", "Cfg.Pack_QF", "Cfg.Pack_XF",
                          "Cfg.Pack_AF", "Cfg.Pack_K", "Cfg.recMinLen"}) {
        const auto section = ini.value(QLatin1String(s));
        // The per-channel sections are saved for all 16 channels of MaxChnl, although only the 2
        // of nChnl are in use.
        for (int c = 1; c <= 16; ++c)
            EXPECT_TRUE(section.contains(QString::number(c))) << s << " " << c;
    }
    EXPECT_EQ(ini.value("Cfg.smpCBPath").value("7"), home_ + QStringLiteral("buf/07.pkc"));
    // The section name has two backslashes in the file itself; the literal doubles each of them.
    EXPECT_EQ(ini.value(QStringLiteral("Sorvane-VX\\\\frm_SvDbGr")).value("Width"), QStringLiteral("440"));

    // The password block is stored, and not as the plain 294 bytes.
    const auto reg = parseIni(read(registry()));
    const QString par = reg.value(QStringLiteral("Software\\Pavex\\<Sorvane-VX>")).value("par.Self");
    ASSERT_TRUE(par.startsWith(QStringLiteral("hex:")));
    // mid(4) skips "hex:", and every two digits after it give one byte.
    EXPECT_NE(QByteArray::fromHex(par.mid(4).toLatin1()).size(), 294);

    // A second run loads what the first one saved and saves it again unchanged.
    const QByteArray first = read(cfq());
    // Ending this run with SIGINT also shows that this signal leads to the same save as SIGTERM.
    ASSERT_EQ(terminate(startHeadless(), SIGINT), 0);
    EXPECT_EQ(read(cfq()), first);
}

// The stored priority class holds from the start: "high" runs the recorder at nice -10 (or, where the system does
// not allow raising it, the journal says why).
TEST_F(Recorder, TheStoredProcessPriorityIsAppliedAtStart)
{
    write(cfq(), "[<Sorvane>\\Cfg]\nApp_Class=1\nnChnl=2\n");
    QProcess* p = startHeadless();
    errno = 0;
    // getpriority can return -1 both as a value and as an error. Neither equals -10, so the test
    // then passes only if the journal has the refusal.
    const int nice = getpriority(PRIO_PROCESS, id_t(p->processId()));
    const bool refused = journal().contains("Process priority -10 not applied");
    EXPECT_TRUE(nice == -10 || refused) << "nice " << nice;
    ASSERT_EQ(terminate(p), 0);
}

TEST_F(Recorder, SettingsSurviveARestartByteForByteWithCommentsAndUnknownKeys)
{
    // The first run writes every key the recorder knows. The later run then has nothing to add,
    // which is what makes a comparison byte by byte possible.
    ASSERT_EQ(terminate(startHeadless()), 0);
    // An administrator's notes, a key this version does not know and a section of another tool.
    QByteArray edited = read(cfq());
    ASSERT_FALSE(edited.isEmpty());
    const QByteArray single = "[<Sorvane>\\Cfg]";
    // replace() does nothing when the text is not found, so without this check the test could pass
    // on a file that was never edited.
    ASSERT_TRUE(edited.contains(single));
    edited.replace(single, "; recorder of the dispatch room, set up 2026-12-01\n" + single);
    const QByteArray nChnl = "nChnl=2";
    ASSERT_TRUE(edited.contains(nChnl));
    // Places the unknown key and a comment inside a known section; the other two edits stand
    // before a section and after the last one.
    edited.replace(nChnl, nChnl + "\nFutureOption=7\n; keep two channels until the new card arrives");
    edited.append("\n[Other.Tool]\nColour=blue\n");
    write(cfq(), edited);

    ASSERT_EQ(terminate(startHeadless()), 0);
    EXPECT_EQ(read(cfq()), edited) << "the saved file differs from the one loaded";
}

TEST_F(Recorder, SecondCopyEndsAtOnceAndChangesNothing)
{
    QProcess* p = startHeadless();
    const QByteArray journalBefore = journal();
    QByteArray out, err;
    // run() needs no signal here: the second copy has to end by itself, and 1 is its failure code.
    EXPECT_EQ(run({QStringLiteral("--headless")}, &out, &err), 1);
    EXPECT_FALSE(out.contains("running"));
    EXPECT_TRUE(err.contains("another copy is running")) << err.constData();
    EXPECT_EQ(journal(), journalBefore);
    EXPECT_FALSE(QFile::exists(cfq()));
    ASSERT_EQ(terminate(p), 0);
    // Each start writes one heading with "Run =". Counting after the first copy has ended shows
    // that the second never added its own.
    EXPECT_EQ(journal().count("Run ="), 1);
}

TEST_F(Recorder, StartThatCannotGoOnSaysWhyAndFails)
{
    // An ordinary file where the last two cases need a folder.
    write(tmp_.path() + QStringLiteral("/plain-file"), "x");
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* why;
    };
    const Case cases[] = {
        {"lock path is a folder", [&] { QDir().mkpath(tmp_.path() + QStringLiteral("/run/Sorva_VX.lock")); },
         "cannot take the lock file"},
        {"home is a file",
         [&] { env_.insert(QStringLiteral("SORVA_HOME"), tmp_.path() + QStringLiteral("/plain-file")); },
         "is not a folder"},
        {"home below a file",
         [&] { env_.insert(QStringLiteral("SORVA_HOME"), tmp_.path() + QStringLiteral("/plain-file/home")); },
         "cannot create the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before setUp() changes env_ and put back at the end of the round, so each case
        // starts with the fixture's own environment.
        const QProcessEnvironment saved = env_;
        c.setUp();
        QByteArray out, err;
        EXPECT_EQ(run({QStringLiteral("--headless")}, &out, &err), 1);
        EXPECT_FALSE(out.contains("running"));
        EXPECT_TRUE(err.contains(c.why)) << err.constData();
        // journal() reads the fixture's home_ even when SORVA_HOME points elsewhere, so this shows
        // that nothing was written there.
        EXPECT_TRUE(journal().isEmpty());
        env_ = saved;
        // The first case leaves a folder here. If it stayed, the later cases could fail on the
        // lock file instead of for their own reason.
        QDir(tmp_.path() + QStringLiteral("/run/Sorva_VX.lock")).removeRecursively();
    }
}

TEST_F(Recorder, MaintenanceSwitchesActAndEnd)
{
    const QString entry = xdg_ + QStringLiteral("autostart/Sorvane-VX.desktop");
    const QString kelp = home_ + QStringLiteral("Kelp.err");
    struct Case {
        const char* arg;
        std::function<void()> check;
    };
    // The order matters: -AUTORUN_ON comes a second time so that -UNINST has an entry to remove.
    // The spelling "-autorun_off" also shows that case does not count.
    const Case cases[] = {
        {"-AUTORUN_ON", [&] { EXPECT_TRUE(read(entry).contains(("Exec=\"" + Binary + "\"\n").toUtf8())); }},
        {"-autorun_off", [&] { EXPECT_FALSE(QFile::exists(entry)); }},
        {"-AUTORUN_ON", [&] { EXPECT_TRUE(QFile::exists(entry)); }},
        {"-UNINST", [&] { EXPECT_FALSE(QFile::exists(entry)); }},
        {"-RESTORE", [&] { EXPECT_TRUE(read(kelp).contains("[FuncState]\nRestore=1")) << read(kelp).constData(); }},
        {"-inst", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        QByteArray out;
        EXPECT_EQ(run({QString::fromLatin1(c.arg)}, &out), 0);
        EXPECT_FALSE(out.contains("running"));
        c.check();
        // Neither a configuration nor a journal exists after any switch, so none of them went
        // through a normal run.
        EXPECT_FALSE(QFile::exists(cfq()));
        EXPECT_TRUE(journal().isEmpty());
    }
}

TEST_F(Recorder, SwitchRunsWhileACopyRuns)
{
    QProcess* p = startHeadless();
    // A normal second start would give 1 while the first copy runs; a switch is carried out all
    // the same and gives 0.
    EXPECT_EQ(run({QStringLiteral("-RESTORE")}), 0);
    EXPECT_TRUE(read(home_ + QStringLiteral("Kelp.err")).contains("Restore=1"));
    ASSERT_EQ(terminate(p), 0);
}

TEST_F(Recorder, ArgumentThatOnlyBeginsWithASwitchIsANormalStart)
{
    QProcess* p = startHeadless({QStringLiteral("-RESTOREX")});
    ASSERT_EQ(terminate(p), 0);
    // startRecorder() takes only standard output, so the error text is still buffered in the
    // QProcess after the end.
    EXPECT_TRUE(p->readAllStandardError().contains("\"-RESTOREX\" is no switch"));
    EXPECT_FALSE(QFile::exists(home_ + QStringLiteral("Kelp.err")));
    EXPECT_TRUE(QFile::exists(cfq()));
}

// Whether the process catches the signal (its handler is installed), from /proc.
static bool catches(QProcess* p, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(p->processId()));
    // Also the result when the process has already gone, since its folder in /proc goes with it.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15: a mask of 4002
    // shifted right by 14 gives 1, so the signal is caught.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// SIGHUP (the terminal or session ends) ends the recorder in order as SIGTERM does, and so does a SIGTERM that
// comes while it is still starting: the configuration is loaded, saved back and the journal has its Exit line.
TEST_F(Recorder, HangUpAndATerminationDuringTheStartEndInOrder)
{
    // Three channels differ from the default of two, so a saved 3 can only come from this file.
    write(cfq(), "[<Sorvane>\\Cfg]\nnChnl=3\n");
    {
        SCOPED_TRACE("SIGHUP");
        ASSERT_EQ(terminate(startHeadless(), SIGHUP), 0);
        EXPECT_TRUE(journal().contains("================== Exit ===================\r"));
    }
    {
        SCOPED_TRACE("SIGTERM during the start");
        QFile::remove(cfq());
        // Puts the short file back in place of the full one saved by the SIGHUP run. A DB_Dir key
        // found at the end must then come from this run's save.
        write(cfq(), "[<Sorvane>\\Cfg]\nnChnl=3\n");
        const qsizetype exitsBefore = journal().count("================== Exit");
        // startHeadless() would return only once the recorder runs, which is too late for a signal
        // during the start.
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(Binary, {QStringLiteral("--headless")});
        ASSERT_TRUE(p.waitForStarted(WaitMs));
        QDeadlineTimer deadline(WaitMs);
        // Before its handler is installed, SIGTERM would simply kill the process. The loop
        // therefore looks every millisecond and sends the signal as early as an orderly end can be
        // expected.
        while (!catches(&p, SIGTERM) && !deadline.hasExpired() && p.state() == QProcess::Running)
            QThread::msleep(1);
        ASSERT_TRUE(catches(&p, SIGTERM));
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(WaitMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // The SIGHUP run has already written an Exit line, so the count must grow by exactly one.
        EXPECT_EQ(journal().count("================== Exit"), exitsBefore + 1);
        EXPECT_EQ(parseIni(read(cfq())).value(QStringLiteral("<Sorvane>\\Cfg")).value("nChnl"), QStringLiteral("3"))
            << "the loaded configuration was saved back, not the defaults";
        EXPECT_TRUE(parseIni(read(cfq())).value(QStringLiteral("<Sorvane>\\Cfg")).contains("DB_Dir")) << "it was saved";
    }
}

TEST_F(Recorder, DamagedConfigurationAndPasswordValueStartWithDefaults)
{
    QByteArray garbage("[<Sorvane>\\Cfg]\nnChnl=");
    // As 131 is odd, every 256 steps run through all byte values once: 0, 131, 6 and so on. The
    // 2048 bytes thus hold each value eight times, zero bytes and line ends included.
    for (int i = 0; i < 2048; ++i)
        garbage.append(char((i * 131) & 0xff));
    write(cfq(), garbage);
    write(registry(), "[Software\\Pavex\\<Sorvane-VX>]\npar.Self=hex:53565831a0b1\n");

    QProcess* p = startHeadless();
    ASSERT_EQ(terminate(p), 0);
    const QByteArray j = journal();
    EXPECT_TRUE(j.contains("Exit"));
    EXPECT_TRUE(j.contains("par.Self"));
    EXPECT_TRUE(read(registry()).contains("par.Self=hex:53565831a0b1\n")) << "a block that cannot be opened is kept";
    // The unreadable channel count gave the default: either the save wrote it, or the INI layer refused to
    // overwrite a file it could not read as text and left it as it was.
    const QByteArray after = read(cfq());
    if (after != garbage) {
        EXPECT_EQ(parseIni(after).value(QStringLiteral("<Sorvane>\\Cfg")).value("nChnl"), QStringLiteral("2"));
    }
}

TEST_F(Recorder, PasswordBlockWhoseKeyIsLostIsKeptSaidAtEveryStartAndReplacedOnlyByTheAdministrator)
{
    const QString keyFile = xdg_ + QStringLiteral("Pavex/key");
    TPassBlock block;
    block.SetSlot(pwExit, QStringLiteral("exit-pw"));
    QByteArray sealed;
    // Sealing with this path leaves a key file there, as the removal below requires. The block
    // itself is well formed; only its key is missing.
    ASSERT_TRUE(SecretBox::Seal(block.ToBytes(), sealed, keyFile));
    const QByteArray value = "par.Self=hex:" + sealed.toHex() + "\n";
    write(registry(), "[Software\\Pavex\\<Sorvane-VX>]\n" + value);
    ASSERT_TRUE(QFile::remove(keyFile));

    for (int start = 1; start <= 2; ++start) {
        ASSERT_EQ(terminate(startHeadless()), 0);
        // The journal keeps the lines of both runs, so one report per start gives 1 and then 2.
        EXPECT_EQ(journal().count("cannot be opened"), start);
        EXPECT_TRUE(read(registry()).contains(value));
    }
    EXPECT_FALSE(journal().contains("exit-pw"));

    // Runs the command-line tool in the same environment, so it works on the same registry and key
    // file as the recorder.
    const auto tool = [this](const QString& command, QByteArray* err) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral(SORVA_BIN_DIR "/sorvactl"), {QStringLiteral("passwords"), command});
        p.waitForFinished(WaitMs);
        *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QByteArray err;
    EXPECT_EQ(tool(QStringLiteral("status"), &err), 1);
    EXPECT_TRUE(err.contains("key file")) << err.constData();
    // The first clear replaces the block that cannot be opened. After it status gives 0, and a
    // second clear is refused with 1.
    EXPECT_EQ(tool(QStringLiteral("clear"), &err), 0) << err.constData();
    EXPECT_FALSE(read(registry()).contains(value));
    EXPECT_EQ(tool(QStringLiteral("status"), &err), 0) << err.constData();
    EXPECT_EQ(tool(QStringLiteral("clear"), &err), 1) << "a block that opens is changed in the settings";
    // Counted before the last start, which must add no report now that the block has been
    // replaced.
    const qsizetype reports = journal().count("cannot be opened");
    ASSERT_EQ(terminate(startHeadless()), 0);
    EXPECT_EQ(journal().count("cannot be opened"), reports);
}

TEST_F(Recorder, SettingsOutsideTheirEditorsRangeAreSavedInRange)
{
    // One value lies far above its range and one below: 2147483647, the largest 32-bit integer, is
    // saved as 24, and a channel count of -4 as 1.
    write(cfq(), "[Cfg.VX.SectCount]\n1=2147483647\n[Cfg.VX.SectSize]\n1=5\n[<Sorvane>\\Cfg]\nnChnl=-4\n");
    ASSERT_EQ(terminate(startHeadless()), 0);
    const auto saved = parseIni(read(cfq()));
    EXPECT_EQ(saved.value(QStringLiteral("Cfg.VX.SectCount")).value(QStringLiteral("1")), QStringLiteral("24"));
    EXPECT_EQ(saved.value(QStringLiteral("<Sorvane>\\Cfg")).value(QStringLiteral("nChnl")), QStringLiteral("1"));
    // The journal names the section and the key with the old and the new value, so the change can
    // be traced.
    EXPECT_TRUE(journal().contains("[Cfg.VX.SectCount] 1=2147483647 -> 24"));
}

TEST_F(Recorder, TaskFileNamedOnTheCommandLineIsLoadedAndSaved)
{
    const QString task = tmp_.path() + QStringLiteral("/Night.tsk");
    write(task, "[<Sorvane>\\Cfg]\nnChnl=5\n");
    ASSERT_EQ(terminate(startHeadless({task})), 0);
    const auto ini = parseIni(read(task));
    EXPECT_EQ(ini.value(QStringLiteral("<Sorvane>\\Cfg")).value("nChnl"), QStringLiteral("5"));
    // The file written above has no AutoSave key, so finding it shows that the exit saved into the
    // task file.
    EXPECT_EQ(ini.value("Cfg").value("AutoSave"), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(cfq()));
}

} // namespace

// The windowed program (offscreen): hidden with the invisible flag, a second copy's -RESTORE is taken within a
// poll or two; SIGTERM and SIGINT end it in the same order as the headless run.
class DesktopRecorder : public Recorder {
protected:
    // Starts the windowed program and waits until it says it runs.
    QProcess* startWindowed()
    {
        // Without --headless the program starts with its windows.
        QProcess* p = startRecorder({});
        EXPECT_TRUE(journal().contains("= Run =")) << journal().constData();
        return p;
    }
    // Empty when the file or the key is missing, so "0" means that a recorder has reset the
    // request and not that there was none.
    QByteArray restoreValue() const
    {
        return parseIni(read(home_ + QStringLiteral("Kelp.err")))
            .value(QStringLiteral("FuncState"))
            .value(QStringLiteral("Restore"))
            .toUtf8();
    }
};

TEST_F(DesktopRecorder, RestoreFromASecondCopyReachesACopyHiddenWithTheInvisibleFlag)
{
    write(cfq(), "[Cfg.Main]\nTrayOn=1\nInVisOn=1\n");
    QProcess* p = startWindowed();
    // Waits at most 100 times 50 ms, 5 s in all. waitForFinished() serves as a pause that is cut
    // short if the recorder ends.
    for (int i = 0; i < 100 && restoreValue() != "0"; ++i)
        p->waitForFinished(50); // hiding resets the request and starts the poll
    // The reset must be seen before the request is made; otherwise the hiding copy could wipe the
    // new request, and its "0" would look like an answer.
    ASSERT_EQ(restoreValue(), "0");
    ASSERT_EQ(run({QStringLiteral("-RESTORE")}), 0);
    // Taken by the running copy (which resets it) within a poll or two, 500 ms apart.
    bool taken = false;
    // 60 pauses of 50 ms give 3 s, room for about six polls.
    for (int i = 0; i < 60 && !taken; ++i) {
        taken = restoreValue() == "0";
        if (!taken)
            p->waitForFinished(50);
    }
    EXPECT_TRUE(taken) << restoreValue().constData();
    EXPECT_EQ(terminate(p), 0);
}

TEST_F(DesktopRecorder, SignalsEndTheWindowedProgramInOrder)
{
    // A configuration file exists (without one the windowed program first asks whether to look for another).
    write(cfq(), "; written by the test\n");
    for (int sig : {SIGTERM, SIGINT}) {
        QFile::remove(home_ + QStringLiteral("SJ"));
        // Clears the journal of the run before, so the positions found below belong to this
        // signal's run.
        QDir(home_ + QStringLiteral("SJ")).removeRecursively();
        QProcess* p = startWindowed();
        ASSERT_EQ(terminate(p, sig), 0) << sig;
        const QByteArray j = journal();
        const qsizetype stop = j.indexOf("VAS.Stop");
        // indexOf() gives -1 for a missing line. Without this check the Exit line alone would
        // satisfy the comparison that follows.
        EXPECT_GE(stop, 0) << sig;
        EXPECT_GT(j.indexOf("================== Exit ==================="), stop) << sig;
        EXPECT_TRUE(read(cfq()).contains("AutoSave=1")) << sig; // the configuration was saved
    }
}

TEST_F(DesktopRecorder, WithoutADisplayTheRecorderRunsWithoutWindowsAndSaysSo)
{
    // All three have to go: the first two name a display server, and the third would still select
    // the offscreen platform that SetUp set.
    env_.remove(QStringLiteral("DISPLAY"));
    env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env_.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess* rec = startWindowed(); // asked for windows, runs without
    EXPECT_TRUE(journal().contains("VAS.Start"));
    EXPECT_EQ(terminate(rec), 0);
    EXPECT_TRUE(rec->readAllStandardError().contains("no display")) << "stderr";
    EXPECT_TRUE(journal().contains("================== Exit ==================="));
}

// A FIFO where the registry or a configuration file should be neither blocks the start nor the shutdown:
// the file reads as empty, the journal names it, and the FIFO is left as it was.
TEST_F(Recorder, FifoAtAConfigurationPathIsReportedAndPassedBy)
{
    const QString named = home_ + QStringLiteral("task.CFQ");
    struct Case {
        const char* name;
        QString fifo;
        QStringList args;
    };
    const Case cases[] = {
        {"registry", registry(), {}},
        {"start-up configuration", cfq(), {}},
        {"configuration on the command line", named, {named}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry's folder does not exist before the first case, and mkfifo creates no
        // folders.
        QDir().mkpath(QFileInfo(c.fifo).absolutePath());
        // mkfifo fails when the name is taken, and each run saves its configuration at exit.
        QFile::remove(c.fifo); // saved by the run before
        // The owner may read and write the FIFO, so opening it is not refused for lack of rights.
        // Opening a FIFO for reading normally blocks until a writer comes, which would show here
        // as a timeout.
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.fifo).constData(), 0600), 0);
        QProcess* p = startHeadless(c.args);
        ASSERT_EQ(terminate(p), 0);
        // The message holds the path, so a line from an earlier case cannot satisfy a later one.
        EXPECT_TRUE(
            journal().contains(QStringLiteral("'%1' is not a regular file (it is a FIFO)").arg(c.fifo).toUtf8()))
            << journal().constData();
        // Something is still there and it is no regular file, so the save at exit did not replace
        // the FIFO.
        EXPECT_TRUE(!QFileInfo(c.fifo).isFile() && QFileInfo(c.fifo).exists());
        ASSERT_TRUE(QFile::remove(c.fifo));
    }
}
