/*
 * Runs the program's configuration start with various command lines, registry values and system
 * languages, and checks which file, folder and language it settles on. The registry is an ini file
 * in the temporary configuration home: tests prepare it with setRegistry, call init, and read it
 * back with registry. A probe dispatcher writes its callbacks into log_, so the tests see whether
 * defaults or a file were used and in what order. The last test stands apart and checks the text
 * of the language question.
 */
#include "ConfigFixture.h"

#include "config/ConfigQuestions.h"
#include "config/TRegDisp.h"
#include "i18n/TDict.h"
#include "kernel/TCApp.h"

#include <QFileInfo>
#include <QObject>

namespace {

class InitConfig : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // Fixes the system language for tests that don't set one. Since the old value is saved
        // here, later plain qputenv calls on LC_ALL are undone by TearDown as well.
        saveEnv("LC_ALL", QStringLiteral("en_US.UTF-8"));
        owner_.setObjectName(QStringLiteral("frm_Probe"));
        disp_ = new TRegDisp(&owner_);
        disp_->OnCfgDflt = [this] { log_ << QStringLiteral("Dflt"); };
        // Logs the bare file name, because the temporary path differs from run to run.
        disp_->OnCfgLoad = [this](TRegDisp* s) {
            log_ << QStringLiteral("Load:") + QFileInfo(s->Ini()->FileName()).fileName();
        };
        disp_->OnCfgSave = [](TRegDisp*) {};
        disp_->OnCompleteIni = [this] { log_ << QStringLiteral("Ini"); };
    }

    void init(const QStringList& args)
    {
        InitConfiguration(true, QStringLiteral("Pavex"), QStringLiteral("<Sorvane-VX>"), QStringLiteral(".CFQ"), true,
                          false, 3, args);
    }

    void setRegistry(const QString& name, const QString& value)
    {
        // Writes through a temporary object and then drops the cache, so the start that follows
        // reads the stored value.
        TZnIniFile(registryFile()).WriteString(appKey(), name, value);
        TZnIniFile::DropCache();
    }

    QString registry(const QString& name)
    {
        TZnIniFile::DropCache();
        return TZnIniFile(registryFile()).ReadString(appKey(), name, QStringLiteral("<missing>"));
    }

    QString defaultConfig() const
    {
        // The name follows the running executable: a program called "probe" gives "probe.CFQ" in
        // the home folder.
        return home_ + QFileInfo(TCApp::ExeName()).completeBaseName() + QStringLiteral(".CFQ");
    }

    QObject owner_;
    TRegDisp* disp_ = nullptr;
    QStringList log_;
};

TEST_F(InitConfig, FreshStartUsesTheProgramsConfigurationFileAndDefaults)
{
    init({});
    EXPECT_EQ(StUpCfg(), defaultConfig());
    EXPECT_EQ(IniDir(), home_);
    // No file exists yet, so the defaults callback takes the place of a load; the ini callback
    // still comes last.
    EXPECT_EQ(log_, (QStringList{"Dflt", "Ini"}));
    EXPECT_EQ(CurrentLanguage(), 0);
    EXPECT_EQ(registry(QStringLiteral("StUpCfg")), QStringLiteral("<missing>")); // read, never written
    EXPECT_TRUE(RegMaster().ConfigLoaded());
}

TEST_F(InitConfig, LanguageFollowsTheStoredValueOrTheSystem)
{
    struct Case {
        const char* name;
        QString stored; // empty: no value
        QString locale;
        int expected;
    };
    // Stored 0 and 1 are fixed choices that ignore the system. 2, 3, an unknown 7, text that is no
    // number, and no value at all follow it. Russian, Ukrainian and Belarusian systems give
    // language 1, English and German ones 0.
    const Case cases[] = {
        {"no value, English system", "", "en_GB.UTF-8", 0},
        {"no value, Russian system", "", "ru_RU.UTF-8", 1},
        {"automatic 2, Ukrainian system", "2", "uk_UA.UTF-8", 1},
        {"automatic 3, German system", "3", "de_DE.UTF-8", 0},
        {"fixed 1 on an English system", "1", "en_US.UTF-8", 1},
        {"fixed 0 on a Russian system", "0", "ru_RU.UTF-8", 0},
        {"unknown index follows the system", "7", "ru_RU.UTF-8", 1},
        {"not a number is the default", "abc", "be_BY.UTF-8", 1},
    };
    for (const Case& c : cases) {
        qputenv("LC_ALL", c.locale.toUtf8());
        // The registry file lives through the whole loop, so a case without a value must delete
        // the one left by the case before it.
        if (!c.stored.isEmpty())
            setRegistry(QStringLiteral("App_Lang"), c.stored);
        else
            TZnIniFile(registryFile()).DeleteKey(appKey(), QStringLiteral("App_Lang"));
        TZnIniFile::DropCache();
        init({});
        EXPECT_EQ(CurrentLanguage(), c.expected) << c.name;
    }
    // The current language belongs to the process and the fixture does not reset it, so it is put
    // back for the tests that follow.
    SetCurrentLanguage(0);
}

// Answers the first-start question with language 1, counts how often it is put and keeps the names
// offered. Other questions keep the headless answers.
class AnswerLanguage : public THeadlessQuestions {
public:
    int FirstStartLanguage(const QString& l0, const QString& l1) override
    {
        ++asked;
        names = l0 + QLatin1Char('/') + l1;
        return 1;
    }
    int asked = 0;
    QString names;
};

TEST_F(InitConfig, FirstStartQuestionIsAskedAndItsAnswerStored)
{
    AnswerLanguage q;
    SetConfigQuestions(&q);
    // A stored -1 is what brings up the question; a missing value does not.
    setRegistry(QStringLiteral("App_Lang"), QStringLiteral("-1"));
    init({});
    EXPECT_EQ(q.asked, 1);
    EXPECT_FALSE(q.names.isEmpty());
    // The system is English here, so language 1 can only be the answer given.
    EXPECT_EQ(CurrentLanguage(), 1);
    EXPECT_EQ(registry(QStringLiteral("App_Lang")), QStringLiteral("1"));
    // The second start finds the stored 1 and has no reason to ask, so the count stays at one.
    init({});
    EXPECT_EQ(q.asked, 1);
    SetCurrentLanguage(0);
}

TEST_F(InitConfig, HeadlessFirstStartTakesTheSystemLanguage)
{
    qputenv("LC_ALL", "ru_RU.UTF-8");
    // With no question handler set, -1 is settled from the system language and stored like an
    // answer.
    setRegistry(QStringLiteral("App_Lang"), QStringLiteral("-1"));
    init({});
    EXPECT_EQ(CurrentLanguage(), 1);
    EXPECT_EQ(registry(QStringLiteral("App_Lang")), QStringLiteral("1"));
    SetCurrentLanguage(0);
}

TEST_F(InitConfig, RegistryStartUpFileAndWorkingFolderAreUsed)
{
    const QString work = tmp_.path() + QStringLiteral("/work/");
    const QString cfq = tmp_.path() + QStringLiteral("/day.CFQ");
    writeFile(cfq, "[Cfg]\nAutoSave=1\n");
    setRegistry(QStringLiteral("StUpCfg"), cfq);
    // Stored without a trailing separator; IniDir() must return it with one.
    setRegistry(QStringLiteral("iniDir"), tmp_.path() + QStringLiteral("/work"));
    init({});
    EXPECT_EQ(StUpCfg(), cfq);
    EXPECT_EQ(IniDir(), work);
    // A loaded file replaces the defaults: "Dflt" must not appear beside it.
    EXPECT_EQ(log_, (QStringList{"Load:day.CFQ", "Ini"}));
}

TEST_F(InitConfig, TaskFileOnTheCommandLineWinsAndTheRegistryIsKept)
{
    const QString cfq = tmp_.path() + QStringLiteral("/day.CFQ");
    const QString task = tmp_.path() + QStringLiteral("/Night.tsk");
    writeFile(task, "[Cfg]\nAutoSave=1\n");
    // day.CFQ is only named, not written. The task file must win for this run without replacing
    // the name in the registry.
    setRegistry(QStringLiteral("StUpCfg"), cfq);
    init({task});
    EXPECT_EQ(StUpCfg(), task);
    EXPECT_EQ(log_, (QStringList{"Load:Night.tsk", "Ini"}));
    EXPECT_EQ(registry(QStringLiteral("StUpCfg")), cfq);

    log_.clear();
    // A user argument may come before the task file. The part after "USER:" becomes the user key,
    // and the file is still found behind it.
    init({QStringLiteral("USER:smith"), task});
    EXPECT_EQ(ConfigUserKey(), QStringLiteral("smith"));
    EXPECT_EQ(RegMaster().UserKey, QStringLiteral("smith"));
    EXPECT_EQ(StUpCfg(), task);
}

TEST_F(InitConfig, OtherExtensionOnTheCommandLineLoadsTheUsualFile)
{
    writeFile(defaultConfig(), "[Cfg]\nAutoSave=1\n");
    // The .txt argument is ignored, not reported as a failed load, and the start goes on as if it
    // had not been given.
    init({tmp_.path() + QStringLiteral("/x.txt")});
    EXPECT_EQ(StUpCfg(), defaultConfig());
    EXPECT_EQ(log_.first(), QStringLiteral("Load:") + QFileInfo(defaultConfig()).fileName());
}

TEST_F(InitConfig, EmbeddedStartGetsDefaultsUnlessConfigurationIsWanted)
{
    writeFile(defaultConfig(), "[Cfg]\nAutoSave=1\n");
    init({QStringLiteral("-Embedding")});
    // The usual file exists, yet it is not loaded, and the ini callback does not run either.
    EXPECT_EQ(log_, (QStringList{"Dflt"}));
    EXPECT_TRUE(EmbeddingStart());
    EXPECT_FALSE(RegMaster().AutoSaveConfig()); // nothing named to save into

    log_.clear();
    setRegistry(QStringLiteral("useCfgForOLE"), QStringLiteral("1"));
    // The registry value now allows the file to be loaded. The switch in capitals shows that its
    // case does not matter.
    init({QStringLiteral("-EMBEDDING")});
    EXPECT_EQ(log_.first(), QStringLiteral("Load:") + QFileInfo(defaultConfig()).fileName());
}

// A save writes the working folder and the embedded start's choice, so the next start reads what this one used.
TEST_F(InitConfig, ASaveWritesTheWorkingFolderAndTheEmbeddedChoice)
{
    init({});
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), defaultConfig()));
    EXPECT_EQ(registry(QStringLiteral("iniDir")), home_);
    EXPECT_EQ(registry(QStringLiteral("useCfgForOLE")), QStringLiteral("0"));

    const QString work = tmp_.path() + QStringLiteral("/work/");
    // A folder different from the start's own proves that the second save writes the current
    // value, and the new start below reads it back.
    SetIniDir(work);
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), defaultConfig()));
    EXPECT_EQ(registry(QStringLiteral("iniDir")), work);
    init({});
    EXPECT_EQ(IniDir(), work);
}

TEST_F(InitConfig, SaveLanguageWritesTheCurrentLanguage)
{
    init({});
    // The start chose 0 on an English system, so a stored 1 must come from this change.
    SetCurrentLanguage(1);
    ASSERT_TRUE(SaveLanguage());
    EXPECT_EQ(registry(QStringLiteral("App_Lang")), QStringLiteral("1"));
    SetCurrentLanguage(0);
}

} // namespace

// The first start asks before a language is chosen: the question in both languages, naming the buttons it has.
TEST(LanguageQuestion, BothLanguagesNameTheButtons)
{
    // The dictionary is read from the source tree, whose path is set at build time. Without it the
    // question would lack its texts, so the test stops here on failure.
    ASSERT_TRUE(Dict().UseDictionary(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")));
    const QString text = LanguageQuestionText(QStringLiteral("English"), QStringLiteral("Русский"));
    EXPECT_EQ(text,
              QStringLiteral("Select the language of the program: [English] or [Русский]\n"
                             "Выберите язык программы: [English] или [Русский]"));
    // The buttons carry the language names, so the text must not point to a Yes button.
    EXPECT_FALSE(text.contains(QStringLiteral("[Yes]")));
}
