#pragma once
// The configuration store's module: start-up (InitConfiguration), its command line, and the process-wide
// state the other windows read (working folder, start-up configuration file, flags).

#include <QString>
#include <QStringList>

class TRegFile;

// What the command line says to the configuration store.
struct TConfigCommandLine {
    QString UserKey = QStringLiteral("adm"); // "USER:" + name, else "adm"
    bool Embedding = false; // first argument begins with "-EMBEDDING"
    bool ConfigNamed = false; // a ".CF*" or ".TS*" file was named
    QString ConfigName; // the named configuration, resolved against the program folder
};

// Parses the arguments (without the program name) the way the store does; programFolder ends with '/'.
TConfigCommandLine ParseConfigCommandLine(const QStringList& args, const QString& programFolder);

// Starts the store once, after every window exists: reads the command line and the registry file, picks
// the language, then loads the start-up configuration into every dispatcher (or applies the defaults).
// `args` are the command-line arguments without the program name.
void InitConfiguration(bool useCurrentUser, const QString& masterKey, const QString& appKey, const QString& configFile,
                       bool configInFile, bool useCfgForOleDefault, int languageDefault, const QStringList& args);

// Writes the current language as "App_Lang" into the application key. False when it could not be written.
bool SaveLanguage();
// Writes the working folder ("iniDir") and the embedded start's choice ("useCfgForOLE") into the application key,
// at every save of the configuration, so a folder chosen in this run is the next run's. False when it could not be
// written.
bool SaveStoreValues();
// Opens the application key on the registry object; true when opened.
bool OpenAppKey(TRegFile& reg, bool canCreate);

// Process-wide state of the store.
QString IniDir(); // working folder (ends with '/')
QString StUpCfg(); // the start-up configuration file
void SetStUpCfg(const QString& fileName);
bool UseCfgForOLE();
bool AutoSaveOn(); // save the configuration automatically on exit
void SetAutoSave(bool on);
bool EmbeddingStart(); // started with "-EMBEDDING"
bool SingleInstanceFlag(); // another copy already runs
void SetSingleInstanceFlag(bool set);
int CurrentLanguage(); // 0 English, 1 Russian
void SetCurrentLanguage(int language);
QString ConfigUserKey();

// Sets the working folder (the program folder when the store was never started).
void SetIniDir(const QString& folder);

// Resets every piece of state to its value before InitConfiguration (for a second run in one process).
void ResetConfigStore();
