#pragma once
// The master of the configuration store: knows where configuration lives (the registry keys of the maker
// and the application, the configuration file in use) and drives loading and saving of every registered
// dispatcher, in registration order (the creation order of the windows).

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class TRegDisp;
class TRegFile;
class TZnIniFile;

class TRegMaster : public QObject {
    Q_OBJECT
public:
    explicit TRegMaster(QObject* parent = nullptr);
    ~TRegMaster() override;

    QString MasterKey = QStringLiteral("<Master Key>");
    QString AppKey = QStringLiteral("<Application Key>");
    QString UserKey = QStringLiteral("adm");
    QString StartUpKey = QStringLiteral("StartUp");
    QString CurrKey = QStringLiteral("StartUp");
    // The configuration file extension (".CFQ").
    QString ConfigExt = QStringLiteral(".CFQ");

    // "\Software\" + MasterKey + "\" + AppKey.
    QString AppKeyPath() const;

    // CurrKey := StartUpKey; LoadConfig(StartUpKey, StUpCfg); NotifyCompleteIni.
    virtual void LoadStartUp();
    // Every dispatcher's defaults, NotifyCompleteDflt.
    virtual void ApplyDefaults();
    // Loads every dispatcher from the file. When the file cannot be located the defaults are applied
    // instead. Returns true when the file was loaded.
    virtual bool LoadConfig(const QString& key, const QString& fileName);
    // Saves every dispatcher into the file. False when the file could not be written.
    virtual bool SaveConfig(const QString& key, const QString& fileName);
    virtual void NotifyCompleteIni();
    virtual void NotifyCompleteDflt();
    virtual void NotifyCompleteLoad();
    virtual void NotifyCompleteSave();
    // Saves to (CurrKey, StUpCfg) when the auto-save flag is set and the configuration has been loaded.
    virtual bool AutoSaveConfig();

    // The INI object and registry of the current load or save; nullptr outside one.
    TZnIniFile* Ini() const { return ini_.get(); }
    TRegFile* Reg() const { return reg_.get(); }

    // Registered dispatchers in registration order.
    const QList<TRegDisp*>& Dispatchers() const { return dispatchers_; }
    void Register(TRegDisp* disp);
    void Unregister(TRegDisp* disp);

    // The configuration counts as loaded once the start-up load (or the defaults) and its completion events
    // have run. Saves before that are refused, so an early exit never overwrites a file with defaults.
    bool ConfigLoaded() const { return loaded_; }
    void SetConfigLoaded(bool loaded) { loaded_ = loaded; }

    // Locates the configuration file: true when it exists, else the "browse other?" question (and, on Yes,
    // the file dialog) of the installed questions object; a chosen file replaces fileName and StUpCfg.
    bool LocateConfig(QString& fileName);

private:
    QList<TRegDisp*> dispatchers_;
    std::unique_ptr<TZnIniFile> ini_;
    std::unique_ptr<TRegFile> reg_;
    bool loaded_ = false;
};

// The one master of the process (created on first use).
TRegMaster& RegMaster();

// Reports a configuration file that could not be written (journal and notifier), naming the file and the cause.
void ReportUnsavedConfig(const QString& step, const QString& fileName, const QString& why);
