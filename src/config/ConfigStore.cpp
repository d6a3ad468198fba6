/*
 * Keeps the start-up state of the process in one static record and runs the start-up sequence that
 * fills it. InitConfiguration names the registry keys, reads the command line, opens the
 * application key, settles working folder, language and start-up file, and last has the registry
 * master load that file or apply the defaults. Each step uses results of earlier ones, so their
 * order has to stay. The small accessors work on the same record without a lock, and only the two
 * save functions and a first language choice write to the registry file.
 */
#include "config/ConfigStore.h"

#include "config/ConfigQuestions.h"
#include "config/TRegFile.h"
#include "config/TRegMaster.h"
#include "i18n/TDict.h"
#include "platform/AppPaths.h"
#include "kernel/Kernel.h"
#include "kernel/TCApp.h"
#include "kernel/TCStr.h"

#include <QFileInfo>

namespace {

struct StoreState {
    bool useCurrentUser = true;
    bool configInFile = true;
    bool autoSave = true;
    bool embedding = false;
    bool configNamed = false;
    bool useCfgForOLE = false;
    bool singleInstance = false;
    QString iniDir;
    QString stUpCfg;
    QString userKey = QStringLiteral("adm");
};

StoreState& state()
{
    static StoreState s;
    return s;
}

QString folderOf(const QString& file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : file.left(slash + 1);
}

QString suffixWithDot(const QString& file)
{
    // The dot is searched after the last slash only, so "D:/v1.2/main" has no suffix.
    const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString nameWithoutSuffix(const QString& file)
{
    const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    // For ".CFG" the dot is at 0 and the name is empty, which InitConfiguration uses to recognise
    // a bare extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

TConfigCommandLine ParseConfigCommandLine(const QStringList& args, const QString& programFolder)
{
    TConfigCommandLine r;
    if (args.isEmpty())
        return r;
    const QString& first = args.first();
    // Only the first ten characters are compared, in any case, so an argument that goes on after
    // them counts too.
    r.Embedding = first.left(10).toUpper() == QLatin1String("-EMBEDDING");
    const QString fileArg = TCStr::CommandArgument(args);
    const QString ext = suffixWithDot(fileArg).toUpper();
    // Only the beginning of the suffix is tested: ".cfg", ".cfq" and ".ts1" all pass.
    r.ConfigNamed = ext.startsWith(QLatin1String(".CF")) || ext.startsWith(QLatin1String(".TS"));
    QString name;
    // The prefix may be in any case but the key keeps its own: "user:Ops" gives "Ops". The
    // configuration file is then the second argument.
    if (first.left(5).toUpper() == QLatin1String("USER:")) {
        r.UserKey = first.mid(5);
        if (args.size() >= 2)
            name = args.at(1);
    } else {
        name = fileArg;
    }
    // An empty name stays empty, so the caller can tell that no file was given instead of getting
    // the program folder.
    r.ConfigName = name.isEmpty() ? QString() : TCStr::ResolveName(TCStr::IncludeBackslash(programFolder), name);
    return r;
}

void InitConfiguration(bool useCurrentUser, const QString& masterKey, const QString& appKey, const QString& configFile,
                       bool configInFile, bool useCfgForOleDefault, int languageDefault, const QStringList& args)
{
    StoreState& s = state();
    TRegMaster& master = RegMaster();
    // The master's registry keys.
    s.useCurrentUser = useCurrentUser;
    s.configInFile = configInFile;
    master.MasterKey = masterKey;
    master.AppKey = appKey;
    master.UserKey = QStringLiteral("adm");
    master.StartUpKey = QStringLiteral("StartUp");
    master.CurrKey = QStringLiteral("StartUp");

    // The command line.
    const QString home = AppPaths::AppHome();
    const TConfigCommandLine cmd = ParseConfigCommandLine(args, home);
    // Replaces the "adm" set above with the key of the command line.
    master.UserKey = cmd.UserKey;
    s.userKey = cmd.UserKey;
    s.embedding = cmd.Embedding;
    s.configNamed = cmd.ConfigNamed;

    // The extension and the default configuration file (in the application home).
    QString ext = configFile.isEmpty() ? QStringLiteral(".CFG") : suffixWithDot(configFile);
    if (ext.isEmpty() && configFile.startsWith(QLatin1Char('.')))
        ext = configFile;
    master.ConfigExt = ext;
    QString defaultConfig;
    // "main.cfq" becomes that file in the application home and an absolute name is kept, while a
    // bare ".CFQ" gives the program's own name with that extension.
    if (!nameWithoutSuffix(configFile).isEmpty() && !configFile.startsWith(QLatin1Char('.')))
        defaultConfig = QFileInfo(configFile).isAbsolute() ? configFile : home + configFile;
    else
        defaultConfig = home + nameWithoutSuffix(TCApp::ExeName()) + ext;

    // The registry's application key (created when missing).
    TRegFile reg;
    // Needs the master's keys set above, because the path of the application key comes from them.
    OpenAppKey(reg, true);

    // The working folder.
    s.iniDir = TCStr::IncludeBackslash(reg.ReadString(QStringLiteral("iniDir"), folderOf(defaultConfig)));
    // The default given to the read covers a missing value; this covers one that is still empty.
    if (s.iniDir.isEmpty())
        s.iniDir = home;

    // The language.
    const int stored = reg.ReadInteger(QStringLiteral("App_Lang"), languageDefault);
    int language;
    if (stored == -1) {
        language = ConfigQuestions().FirstStartLanguage(Dict().DefLangOwnName(), Dict().AddLangOwnName()) == 0 ? 0 : 1;
        // The answer is stored, so the next start finds 0 or 1 here and does not ask again.
        reg.WriteInteger(QStringLiteral("App_Lang"), language);
    } else if (stored == 2 || stored == 3) {
        // The stored 2 or 3 is not rewritten, so each start follows the system locale anew.
        language = IsRussianLocale() ? 1 : 0;
    } else {
        language = stored;
    }
    // Only English (0) and Russian (1) exist; any other index follows the system like 2 and 3.
    if (language != 0 && language != 1)
        language = IsRussianLocale() ? 1 : 0;
    // Chosen before the load, so that whatever the load asks or reports comes after the choice.
    SetCurrentLanguage(language);

    // Whether an embedded start loads the configuration too.
    s.useCfgForOLE = reg.ReadBool(QStringLiteral("useCfgForOLE"), useCfgForOleDefault);

    // The start-up configuration file; one named on the command line wins.
    if (!(s.embedding && !s.useCfgForOLE)) {
        // Reached by a normal start, and by an embedded one only when useCfgForOLE is set.
        s.stUpCfg = reg.ReadString(QStringLiteral("StUpCfg"), defaultConfig);
        if (s.stUpCfg.isEmpty())
            s.stUpCfg = defaultConfig;
        // Both tests are needed: "notes.txt" gives a ConfigName, but its suffix is not a
        // configuration's, so the stored file stays in use.
        if (s.configNamed && !cmd.ConfigName.isEmpty())
            s.stUpCfg = cmd.ConfigName;
    }

    // Load it, or apply the defaults for an embedded start.
    if (s.useCfgForOLE || !s.embedding)
        master.LoadStartUp();
    else
        master.ApplyDefaults();
}

bool OpenAppKey(TRegFile& reg, bool canCreate)
{
    // The path is asked for at each call, so a change of the master's keys applies to the next
    // opening.
    return reg.OpenKey(RegMaster().AppKeyPath(), canCreate);
}

bool SaveLanguage()
{
    TRegFile reg;
    return OpenAppKey(reg, true) && reg.WriteInteger(QStringLiteral("App_Lang"), CurrentLanguage());
}

bool SaveStoreValues()
{
    TRegFile reg;
    // The chain stops at the first failure: if the folder cannot be written, the flag is not
    // written either.
    return OpenAppKey(reg, true) && reg.WriteString(QStringLiteral("iniDir"), IniDir())
        && reg.WriteBool(QStringLiteral("useCfgForOLE"), UseCfgForOLE());
}

QString IniDir()
{
    // Covers calls made before InitConfiguration or after a reset.
    if (state().iniDir.isEmpty())
        return AppPaths::AppHome();
    return state().iniDir;
}

void SetIniDir(const QString& folder)
{
    // The separator is needed because callers append directly: "D:/Rec/" and "db/" give
    // "D:/Rec/db/".
    state().iniDir = TCStr::IncludeBackslash(folder);
}

QString StUpCfg()
{
    return state().stUpCfg;
}

void SetStUpCfg(const QString& fileName)
{
    // Changes this run only; SaveStoreValues does not write the name.
    state().stUpCfg = fileName;
}

bool UseCfgForOLE()
{
    return state().useCfgForOLE;
}

bool AutoSaveOn()
{
    return state().autoSave;
}

void SetAutoSave(bool on)
{
    state().autoSave = on;
}

bool EmbeddingStart()
{
    return state().embedding;
}

bool SingleInstanceFlag()
{
    return state().singleInstance;
}

void SetSingleInstanceFlag(bool set)
{
    state().singleInstance = set;
}

int CurrentLanguage()
{
    return LangState::CurrentLanguage();
}

void SetCurrentLanguage(int language)
{
    // The language lives in the dictionary, not in StoreState, so ResetConfigStore leaves it as it
    // is.
    Dict().SetLanguage(language);
}

QString ConfigUserKey()
{
    return state().userKey;
}

void ResetConfigStore()
{
    // The working folder becomes empty as well, so IniDir returns the application home until it is
    // set again. Stored registry values are not touched.
    state() = StoreState();
    TRegMaster& m = RegMaster();
    m.MasterKey = QStringLiteral("<Master Key>");
    m.AppKey = QStringLiteral("<Application Key>");
    m.UserKey = QStringLiteral("adm");
    m.StartUpKey = QStringLiteral("StartUp");
    m.CurrKey = QStringLiteral("StartUp");
    m.ConfigExt = QStringLiteral(".CFQ");
    m.SetConfigLoaded(false);
}
