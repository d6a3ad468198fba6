#include "config/TRegMaster.h"

#include "config/ConfigQuestions.h"
#include "config/ConfigStore.h"
#include "config/TRegDisp.h"
#include "config/TRegFile.h"
#include "shell/journal/Journal.h"
#include "shell/kernel/TZnIniFile.h"

#include <QFileInfo>

namespace {

// Runs one window's handler; a failure there is kept to that window.
template <typename F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        WriteLine(QStringLiteral("Configuration: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteLine(QStringLiteral("Configuration: a window's handler failed"));
    }
}

} // namespace

TRegMaster::TRegMaster(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("RegMaster"));
}

TRegMaster::~TRegMaster() = default;

QString TRegMaster::AppKeyPath() const
{
    return QStringLiteral("\\Software\\") + MasterKey + QLatin1Char('\\') + AppKey;
}

void TRegMaster::Register(TRegDisp* disp)
{
    if (disp && !dispatchers_.contains(disp))
        dispatchers_.append(disp);
}

void TRegMaster::Unregister(TRegDisp* disp)
{
    dispatchers_.removeAll(disp);
}

void TRegMaster::LoadStartUp()
{
    CurrKey = StartUpKey;
    LoadConfig(StartUpKey, StUpCfg());
    NotifyCompleteIni();
    loaded_ = true;
}

void TRegMaster::ApplyDefaults()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded([&] { d->DoCfgDflt(this); });
    NotifyCompleteDflt();
}

bool TRegMaster::LocateConfig(QString& fileName)
{
    if (QFileInfo(fileName).isFile())
        return true;
    QString chosen;
    if (!ConfigQuestions().BrowseOtherConfig(fileName, IniDir(), ConfigExt, chosen) || chosen.isEmpty())
        return false;
    fileName = chosen;
    SetStUpCfg(chosen);
    return true;
}

bool TRegMaster::LoadConfig(const QString& key, const QString& fileName)
{
    QString file = fileName;
    if (!LocateConfig(file)) {
        ApplyDefaults();
        return false;
    }
    ini_ = std::make_unique<TZnIniFile>(file);
    CurrKey = key;
    reg_ = std::make_unique<TRegFile>();
    reg_->OpenKey(AppKeyPath(), false);
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded([&] { d->DoCfgLoad(this); });
    ini_.reset();
    reg_.reset();
    NotifyCompleteLoad();
    return true;
}

bool TRegMaster::SaveConfig(const QString& key, const QString& fileName)
{
    CurrKey = key;
    reg_ = std::make_unique<TRegFile>();
    ini_ = std::make_unique<TZnIniFile>(fileName);
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded([&] { d->DoCfgSave(this); });
    // The file counts as written when it holds the store's own key afterwards.
    TZnIniFile::DropCache();
    const bool written = ini_->ValueExists(QStringLiteral("Cfg"), QStringLiteral("AutoSave"));
    ini_.reset();
    reg_.reset();
    if (!written && !list.isEmpty())
        WriteLine(QStringLiteral("Configuration file \"") + fileName + QStringLiteral("\" could not be written"));
    NotifyCompleteSave();
    return written;
}

void TRegMaster::NotifyCompleteIni()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded([&] { d->DoCompleteIni(); });
}

void TRegMaster::NotifyCompleteDflt()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded([&] { d->DoCompleteDflt(); });
}

void TRegMaster::NotifyCompleteLoad()
{
    // One guard for the whole list: a failure ends the notification for the windows after it.
    const QList<TRegDisp*> list = dispatchers_;
    guarded([&] {
        for (TRegDisp* d : list)
            d->DoCompleteLoad();
    });
}

void TRegMaster::NotifyCompleteSave()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded([&] { d->DoCompleteSave(); });
}

bool TRegMaster::AutoSaveConfig()
{
    if (!AutoSaveOn() || !loaded_)
        return false;
    return SaveConfig(CurrKey, StUpCfg());
}

TRegMaster& RegMaster()
{
    static TRegMaster* master = new TRegMaster();
    return *master;
}
