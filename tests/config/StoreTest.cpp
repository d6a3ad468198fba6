/*
 * Exercises the loading and saving of a configuration file as the windows see it. Each window has
 * a TRegDisp that registers with RegMaster, and the master walks through them in order of
 * creation, calling their handlers phase by phase while they read and write through Ini. The
 * windows here log each event, so a test can compare the whole sequence as one list. The start-up
 * file name, the auto-save flag and the loaded mark are shared state: a save is refused until a
 * configuration counts as loaded. Later tests cover failures, geometry, window sections and the
 * command line.
 */
#include "ConfigFixture.h"

#include "config/TRegDisp.h"
#include "kernel/ErrorNotifier.h"

#include <QDir>
#include <QObject>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// A window with every event wired, logging what happens to it.
class LoggingWindow {
public:
    // The handlers keep a reference to the log, so the log must outlive the window; the name is
    // copied into each of them.
    LoggingWindow(const QString& name, QStringList& log)
    {
        owner.setObjectName(name);
        disp = new TRegDisp(&owner);
        disp->OnCompleteIni = [&log, name] { log << name + QStringLiteral(":Ini"); };
        disp->OnCompleteDflt = [&log, name] { log << name + QStringLiteral(":CompleteDflt"); };
        disp->OnCompleteLoad = [&log, name, this] {
            log << name + QStringLiteral(":CompleteLoad");
            // Thrown after the log entry, so the log still shows that the event reached this
            // window.
            if (failCompleteLoad)
                throw std::runtime_error("complete load failed");
        };
        disp->OnCompleteSave = [&log, name] { log << name + QStringLiteral(":CompleteSave"); };
        disp->OnCfgDflt = [&log, name] { log << name + QStringLiteral(":Dflt"); };
        disp->OnCfgLoad = [&log, name, this](TRegDisp* s) {
            log << name + QStringLiteral(":Load");
            // Thrown before the read, so a window that fails here keeps the value it had.
            if (failLoad)
                throw std::runtime_error("load failed");
            // The windows share one section and each uses its own object name as key, so one file
            // can serve them all.
            value = s->Ini()->ReadString(QStringLiteral("Win"), owner.objectName(), QString());
        };
        disp->OnCfgSave = [&log, name, this](TRegDisp* s) {
            log << name + QStringLiteral(":Save");
            s->Ini()->WriteString(QStringLiteral("Win"), owner.objectName(), value);
        };
    }
    QObject owner;
    TRegDisp* disp = nullptr;
    // The handlers look at these flags when they run, so a test may set them after the window is
    // built.
    bool failLoad = false;
    bool failCompleteLoad = false;
    QString value;
};

class Store : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // The order of creation is the order in the expected logs: frm_A before frm_B.
        a_ = std::make_unique<LoggingWindow>(QStringLiteral("frm_A"), log_);
        b_ = std::make_unique<LoggingWindow>(QStringLiteral("frm_B"), log_);
        cfq_ = home_ + QStringLiteral("Store.CFQ");
    }
    void TearDown() override
    {
        // The windows go before the base class cleans up, so that none is still registered with
        // the master by then.
        a_.reset();
        b_.reset();
        ConfigFixture::TearDown();
    }

    QStringList log_;
    std::unique_ptr<LoggingWindow> a_, b_;
    QString cfq_;
};

TEST_F(Store, StartUpLoadRunsLoadThenCompleteLoadThenIniInWindowOrder)
{
    writeFile(cfq_, "[Win]\nfrm_A=alpha\nfrm_B=beta\n");
    SetStUpCfg(cfq_);
    RegMaster().LoadStartUp();
    // The phases run across all windows: every Load comes before the first CompleteLoad, and every
    // CompleteLoad before the first Ini. A completion handler can thus rely on the other windows
    // having had their Load.
    EXPECT_EQ(log_,
              (QStringList{"frm_A:Load", "frm_B:Load", "frm_A:CompleteLoad", "frm_B:CompleteLoad", "frm_A:Ini",
                           "frm_B:Ini"}));
    EXPECT_EQ(a_->value, QStringLiteral("alpha"));
    EXPECT_EQ(b_->value, QStringLiteral("beta"));
    EXPECT_TRUE(RegMaster().ConfigLoaded());
}

TEST_F(Store, MissingFileAnsweredNoGivesDefaultsThenIni)
{
    SetStUpCfg(home_ + QStringLiteral("absent.CFQ"));
    RegMaster().LoadStartUp();
    // The default events take the place of the load events, in the same phases, and Ini still
    // closes the sequence.
    EXPECT_EQ(log_,
              (QStringList{"frm_A:Dflt", "frm_B:Dflt", "frm_A:CompleteDflt", "frm_B:CompleteDflt", "frm_A:Ini",
                           "frm_B:Ini"}));
    // Running on defaults does not create the missing file.
    EXPECT_FALSE(QFile::exists(home_ + QStringLiteral("absent.CFQ")));
}

// Plays a user who answers the question about a missing file by picking another one, and keeps
// what was asked for the test to check.
class ChooseFile : public IConfigQuestions {
public:
    explicit ChooseFile(QString file)
        : file_(std::move(file))
    {
    }
    bool BrowseOtherConfig(const QString& missing, const QString&, const QString& ext, QString& chosen) override
    {
        asked = missing;
        extension = ext;
        chosen = file_;
        return true;
    }
    int FirstStartLanguage(const QString&, const QString&) override { return 1; }
    QString asked, extension;

private:
    QString file_;
};

TEST_F(Store, MissingFileAnsweredWithAnotherFileLoadsAndLaterSavesThatFile)
{
    const QString other = home_ + QStringLiteral("other.CFQ");
    writeFile(other, "[Win]\nfrm_A=from-other\n");
    ChooseFile questions(other);
    SetConfigQuestions(&questions);
    SetStUpCfg(home_ + QStringLiteral("absent.CFQ"));
    RegMaster().LoadStartUp();
    EXPECT_EQ(questions.asked, home_ + QStringLiteral("absent.CFQ"));
    EXPECT_EQ(questions.extension, QStringLiteral(".CFQ"));
    EXPECT_EQ(a_->value, QStringLiteral("from-other"));
    // The chosen file becomes the start-up file, which is why the automatic save below goes there
    // and not to the missing name.
    EXPECT_EQ(StUpCfg(), other);

    a_->value = QStringLiteral("changed");
    ASSERT_TRUE(RegMaster().AutoSaveConfig());
    EXPECT_EQ(TZnIniFile(other).ReadString(QStringLiteral("Win"), QStringLiteral("frm_A"), QString()),
              QStringLiteral("changed"));
}

TEST_F(Store, AFailingWindowDoesNotStopTheOthersExceptInCompleteLoad)
{
    writeFile(cfq_, "[Win]\nfrm_B=beta\n");
    // Window A fails in two phases, because the two are guarded differently: Load window by
    // window, CompleteLoad as a whole.
    a_->failLoad = true;
    a_->failCompleteLoad = true;
    SetStUpCfg(cfq_);
    RegMaster().LoadStartUp();
    EXPECT_EQ(b_->value, QStringLiteral("beta"));
    // The whole completion list runs under one guard: B is not told after A failed.
    EXPECT_FALSE(log_.contains(QStringLiteral("frm_B:CompleteLoad")));
    // The broken completion phase does not stop the one after it: Ini still reaches B.
    EXPECT_TRUE(log_.contains(QStringLiteral("frm_B:Ini")));
}

TEST_F(Store, SaveWritesAutoSaveAndEveryWindowAndGeometryAndRefusesBeforeLoad)
{
    a_->value = QStringLiteral("one");
    b_->value = QStringLiteral("two");
    SetStUpCfg(cfq_);
    EXPECT_FALSE(RegMaster().AutoSaveConfig()); // nothing loaded yet: the file is not overwritten with defaults
    EXPECT_FALSE(QFile::exists(cfq_));

    // Sets the mark that a load would set, so the same save that was refused above now goes
    // through.
    RegMaster().SetConfigLoaded(true);
    ASSERT_TRUE(RegMaster().AutoSaveConfig());
    const TZnIniFile ini(cfq_);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Cfg"), QStringLiteral("AutoSave"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Win"), QStringLiteral("frm_B"), QString()), QStringLiteral("two"));
    // The section holds these five keys in this order. The four backslashes in the source are two
    // in the file.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Sorvane-VX\\\\frm_A")),
              (QStringList{"Left", "Top", "Width", "Height", "Visible"}));
    EXPECT_TRUE(log_.endsWith(QStringLiteral("frm_B:CompleteSave")));

    SetAutoSave(false);
    log_.clear();
    // With the flag off, the save is refused before any window is asked, so the log stays empty.
    EXPECT_FALSE(RegMaster().AutoSaveConfig());
    EXPECT_TRUE(log_.isEmpty());
}

TEST_F(Store, AutoSaveFlagIsReadFromTheLoadedFile)
{
    writeFile(cfq_, "[Cfg]\nAutoSave=0\n");
    SetStUpCfg(cfq_);
    RegMaster().LoadStartUp();
    EXPECT_FALSE(AutoSaveOn());
    writeFile(cfq_, "[Other]\n");
    RegMaster().LoadStartUp();
    // The first load left the flag off, so finding it on shows that a file without the key brings
    // back the default and does not keep the earlier state.
    EXPECT_TRUE(AutoSaveOn());
}

TEST_F(Store, GeometryFollowsTheSaveFlags)
{
    a_->disp->SavePos = true;
    a_->disp->SaveSize = false;
    a_->disp->SaveVisible = false;
    a_->disp->DflWidth = 300;
    // The values differ from those in the file, so each check below tells whether the file or the
    // old geometry won.
    a_->disp->SetGeometry({1, 2, 50, 60, true});
    // The file carries all five values; only the flags decide which are taken, here Left and Top.
    writeFile(cfq_, "[Sorvane-VX\\\\frm_A]\nLeft=11\nTop=12\nWidth=13\nHeight=14\nVisible=0\n");
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    const TWindowGeometry g = a_->disp->Geometry();
    EXPECT_EQ(g.Left, 11);
    EXPECT_EQ(g.Top, 12);
    EXPECT_EQ(g.Width, 50); // size not restored without SaveSize
    // The file says 0, but without SaveVisible the window stays shown.
    EXPECT_TRUE(g.Visible);

    // A widget attached as the target is what is read and written.
    TWindowGeometry widget{100, 200, 300, 400, false};
    // The first function reads the widget's geometry and the second sets it, so the dispatcher
    // works on the widget itself.
    a_->disp->SetGeometryTarget([&] { return widget; }, [&](const TWindowGeometry& n) { widget = n; });
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(widget.Left, 11);
    EXPECT_EQ(widget.Width, 300);
    widget.Width = 333;
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));
    // SaveSize is still off, yet the width is written: the flag holds back the restoring of a
    // size, not its saving.
    EXPECT_EQ(TZnIniFile(cfq_).ReadInteger(QStringLiteral("Sorvane-VX\\\\frm_A"), QStringLiteral("Width"), 0), 333);
}

// Gives the file's inode number, or 0 if the file cannot be examined. A file replaced by a newly
// written one gets another number, so comparing two readings shows whether a rewrite took place
// between them.
quint64 inodeOf(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

TEST_F(Store, OneSaveIsOneRewriteOfTheFileWhateverItsSize)
{
    // A large file of sections nobody owns: every window's keys go into one rewrite at the end of the save.
    QByteArray big = "; kept as it is\n[Win]\nfrm_A=old\n";
    // 20000 sections of about 100 bytes each make a file of roughly 2 MB.
    for (int i = 0; i < 20000; ++i)
        big += "[Foreign " + QByteArray::number(i) + "]\nKey=" + QByteArray(80, char('a' + i % 26)) + "\n";
    writeFile(cfq_, big);
    a_->value = QStringLiteral("one");
    b_->value = QStringLiteral("two");
    const quint64 before = inodeOf(cfq_);
    quint64 seenByB = 0;
    QString aSeenByB;
    // B is the last window to be saved, so its handler can look at the file while the save is
    // under way: A has written, but the file on disk must still be the old one.
    b_->disp->OnCfgSave = [&](TRegDisp* s) {
        seenByB = inodeOf(cfq_);
        aSeenByB = s->Ini()->ReadString(QStringLiteral("Win"), QStringLiteral("frm_A"), QString());
        s->Ini()->WriteString(QStringLiteral("Win"), QStringLiteral("frm_B"), b_->value);
    };
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));

    EXPECT_EQ(seenByB, before) << "the file was rewritten before the last window had written";
    EXPECT_EQ(aSeenByB, QStringLiteral("one")) << "a window reads what an earlier one wrote in the same save";
    EXPECT_NE(inodeOf(cfq_), before);
    // The checks below must read what reached the disk, not the copy used during the save.
    TZnIniFile::DropCache();
    const TZnIniFile ini(cfq_);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Win"), QStringLiteral("frm_A"), QString()), QStringLiteral("one"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Win"), QStringLiteral("frm_B"), QString()), QStringLiteral("two"));
    // The last foreign section is still whole, so the rewrite did not cut off or drop what no
    // window owns.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Foreign 19999"), QStringLiteral("Key"), QString()).size(), 80);
    EXPECT_TRUE(readFile(cfq_).startsWith("; kept as it is\n"));

    // Nothing changed: no rewrite at all.
    const quint64 saved = inodeOf(cfq_);
    // The handlers run again but write the same values, and a content without changes must leave
    // the file alone.
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(inodeOf(cfq_), saved);
}

TEST_F(Store, ConfigurationThatCannotBeSavedIsReported)
{
    QStringList shown;
    SetErrorHandler([&](const QString& step, const QString& details) { shown << ErrorText(step, details); });
    const QString nowhere = home_ + QStringLiteral("no-such-folder/Store.CFQ");
    struct Case {
        const char* name;
        std::function<bool()> save;
        const char* expected;
    };
    // Three ways to fail: the master's save and a single window's save both meet a missing folder,
    // and the last has a usable path but a handler that throws.
    const Case cases[] = {
        {"whole save into a missing folder", [&] { return RegMaster().SaveConfig(QStringLiteral("StartUp"), nowhere); },
         "/no-such-folder/Store.CFQ': No such file or directory"},
        {"one window into a missing folder",
         [&] {
             // SaveNow takes no file name; it writes to the start-up configuration, so that is set
             // first.
             SetStUpCfg(nowhere);
             return a_->disp->SaveNow();
         },
         "/no-such-folder/Store.CFQ': No such file or directory"},
        {"one window whose handler fails",
         [&] {
             SetStUpCfg(cfq_);
             a_->disp->OnCfgSave = [](TRegDisp*) { throw std::runtime_error("disk says no"); };
             return a_->disp->SaveNow();
         },
         "disk says no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        const QByteArray before = journal();
        EXPECT_FALSE(c.save());
        // One message for each failed save, also for the whole save, in which two windows take
        // part.
        ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.first().contains(QLatin1String(c.expected))) << shown.first().toStdString();
        EXPECT_TRUE(journal().mid(before.size()).contains(c.expected)) << journal().constData();
    }
    // The handler writes to a local list, so it is removed before that list ends.
    SetErrorHandler(nullptr);
}

// A configuration that cannot be used (named and missing, empty, garbage, a FIFO) is said at the start, in
// the journal and the error display, naming the file; the windows then run on their defaults. A first start
// (no Sorva_VX.CFQ yet) and a sound file say nothing.
TEST_F(Store, ConfigurationThatCannotBeReadIsReported)
{
    QStringList shown;
    SetErrorHandler([&](const QString& step, const QString& details) { shown << ErrorText(step, details); });
    struct Case {
        const char* file;
        const char* content; // nullptr: no file; "fifo": a FIFO
        const char* expected; // empty: nothing is said
        bool keptAside = false; // its bytes are copied beside it before anything can save over it
    };
    // A copy is kept only where there are bytes to lose: blank.CFQ has three and garbage.CFQ has
    // its text, while empty.CFQ has none. The missing Sorva_VX.CFQ is the quiet first start, but
    // any other missing name is reported.
    const Case cases[] = {
        {"missing.CFQ", nullptr, "/missing.CFQ\" does not exist"},
        {"x.tsk", nullptr, "/x.tsk\" does not exist"},
        {"empty.CFQ", "", "is empty"},
        {"blank.CFQ", " \n\n", "is empty", true},
        {"garbage.CFQ", "\x01\x02 no settings here", "holds no settings", true},
        {"fifo.CFQ", "fifo", "FIFO"},
        {"Sorva_VX.CFQ", nullptr, ""},
        {"good.CFQ", "[Win]\nfrm_A=alpha\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = home_ + QLatin1String(c.file);
        // The null pointer is tested first, since a missing file has no text to compare. Nobody
        // writes to the FIFO, so a load that simply opened and read it would wait forever.
        if (c.content && QByteArray(c.content) == "fifo")
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (c.content)
            writeFile(file, c.content);
        shown.clear();
        const QByteArray before = journal();
        RegMaster().LoadConfig(QStringLiteral("StartUp"), file);
        // Looks at the first character: an empty text means that the case must stay silent.
        if (*c.expected) {
            ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(shown.first().contains(QLatin1String(c.expected))) << shown.first().toStdString();
            EXPECT_TRUE(shown.first().contains(QLatin1String("the default settings are used")));
            EXPECT_TRUE(journal().mid(before.size()).contains(c.expected)) << journal().constData();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        }
        // The copy is named after the file with .damaged- and a changing end, so it is found by
        // pattern.
        const QStringList aside =
            QDir(home_).entryList({QLatin1String(c.file) + QStringLiteral(".damaged-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0) << aside.join(QLatin1Char('|')).toStdString();
        if (c.keptAside) {
            QFile kept(home_ + aside.first());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // The copy must hold the same bytes as the damaged file, and the next check wants its
            // name in the message so that the user can find it.
            EXPECT_EQ(kept.readAll(), QByteArray(c.content));
            EXPECT_TRUE(shown.first().contains(aside.first())) << shown.first().toStdString();
        }
    }
    SetErrorHandler(nullptr);
}

TEST_F(Store, SectionNameIsTitleOwnersOwnerAndOwner)
{
    // This window's owner has no parent, so the middle name is empty and two backslashes meet.
    EXPECT_EQ(a_->disp->WindowSection(), QStringLiteral("Sorvane-VX\\\\frm_A"));
    QObject form;
    form.setObjectName(QStringLiteral("frm_Host"));
    QObject frame(&form);
    frame.setObjectName(QStringLiteral("fra_Part"));
    TRegDisp d(&frame);
    // The parts are the title, then frm_Host as the parent of the owner, then fra_Part as the
    // owner itself.
    EXPECT_EQ(d.WindowSection(), QStringLiteral("Sorvane-VX\\frm_Host\\fra_Part"));
}

TEST_F(Store, DestroyedWindowsLeaveTheMaster)
{
    const int before = int(RegMaster().Dispatchers().size());
    b_.reset();
    EXPECT_EQ(int(RegMaster().Dispatchers().size()), before - 1);
    // A destroyed window must be removed from the list, not left as a null entry that the next
    // load or save would step on.
    EXPECT_FALSE(RegMaster().Dispatchers().contains(nullptr));
}

// One command line with the results expected from it; named is true only if a configuration or
// task file was given.
struct CommandCase {
    const char* name;
    QStringList args;
    QString user;
    bool embedding;
    bool named;
    QString config; // relative to the program folder when it starts without '/'
};

TEST_F(Store, CommandLineParsing)
{
    // The user prefix works in either case, and adm stands in when it is absent. Only .tsk and
    // .cfq count as named, also in either case; x.txt is kept as a name but not as a
    // configuration. Arguments split at a blank are joined again: /my and conf/a.cfq give one
    // path.
    const CommandCase cases[] = {
        {"no arguments", {}, "adm", false, false, ""},
        {"task file", {"/conf/Night.tsk"}, "adm", false, true, "/conf/Night.tsk"},
        {"relative configuration", {"a.CFQ"}, "adm", false, true, "a.CFQ"},
        {"user and configuration", {"USER:smith", "/conf/a.CFQ"}, "smith", false, true, "/conf/a.CFQ"},
        {"user alone", {"user:jones"}, "jones", false, false, ""},
        {"other extension", {"/conf/x.txt"}, "adm", false, false, "/conf/x.txt"},
        {"embedding", {"-Embedding"}, "adm", true, false, "-Embedding"},
        {"path split at a blank", {"/my", "conf/a.cfq"}, "adm", false, true, "/my conf/a.cfq"},
    };
    for (const CommandCase& c : cases) {
        const TConfigCommandLine r = ParseConfigCommandLine(c.args, home_);
        EXPECT_EQ(r.UserKey, c.user) << c.name;
        EXPECT_EQ(r.Embedding, c.embedding) << c.name;
        EXPECT_EQ(r.ConfigNamed, c.named) << c.name;
        // An empty or absolute name is expected as it stands, and any other goes below the program
        // folder. So even -Embedding is expected with home_ in front of it.
        const QString expected =
            c.config.isEmpty() || c.config.startsWith(QLatin1Char('/')) ? c.config : home_ + c.config;
        EXPECT_EQ(r.ConfigName, expected) << c.name;
    }
}

} // namespace
