#include "config/TRegMaster.h"

#include "config/ConfigQuestions.h"
#include "config/ConfigStore.h"
#include "config/SettingRanges.h"
#include "config/TRegDisp.h"
#include "config/TRegFile.h"
#include "kernel/ErrorNotifier.h"
#include "kernel/TZnIniFile.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace {

// Runs one window's handler; a failure there is kept to that window, and reported (journal and notifier) under
// the step's name.
template <typename F> void guarded(const QString& step, const TRegDisp* d, F&& f)
{
    const auto where = [d] { return d && d->Owner() ? d->Owner()->objectName() : QStringLiteral("all windows"); };
    try {
        f();
    } catch (const std::exception& e) {
        ShowErrorAndJournal(step, where() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorAndJournal(step, where() + QStringLiteral(": the window's handler failed"));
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
        guarded(QStringLiteral("CfgDflt"), d, [&] { d->DoCfgDflt(this); });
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

// Why a configuration file cannot be used (it is missing, no regular file, empty or holds no section), or
// nothing when it can.
static QString unusableConfig(const QString& file)
{
    QByteArray bytes;
    QString why;
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return QStringLiteral("\"%1\" does not exist").arg(file);
    if (!ReadRegularFile(file, &bytes, &why))
        return why;
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("\"%1\" is empty").arg(file);
    // Parsed once, through the cache the load then takes it from.
    if (TZnIniFile(file).SectionCount() == 0)
        return QStringLiteral("\"%1\" holds no settings (no [section] line)").arg(file);
    return {};
}

// A regular file that holds something the load cannot use is copied aside first ("<file>.damaged-<when>"), so
// the save at exit, which writes the defaults in its place, loses nothing of it. The copy's name, or nothing.
static QString keepUnusableConfig(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.isSymLink() || info.size() == 0)
        return {};
    const QString aside =
        file + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QFile::copy(file, aside) ? aside : QString();
}

// Said at the start, on stderr, in the journal and (windowed) in a box: the recorder runs on defaults.
static void reportUnusableConfig(const QString& why, const QString& keptAs = {})
{
    QString text = QStringLiteral("the configuration %1; the default settings are used").arg(why);
    if (!keptAs.isEmpty())
        text += QStringLiteral(" (the file as it was is kept as \"%1\")").arg(keptAs);
    std::fprintf(stderr, "Sorva_VX: %s\n", text.toLocal8Bit().constData());
    ShowErrorAndJournal(QStringLiteral("LoadConfig"), text);
}

bool TRegMaster::LoadConfig(const QString& key, const QString& fileName)
{
    QString file = fileName;
    if (!LocateConfig(file)) {
        // A first start has no configuration yet: only a file that was named and is not there is an error.
        if (!(QFileInfo(file).fileName().compare(QStringLiteral("Sorva_VX") + ConfigExt, Qt::CaseInsensitive) == 0
              && !QFileInfo::exists(file) && !QFileInfo(file).isSymLink()))
            reportUnusableConfig(unusableConfig(file));
        ApplyDefaults();
        return false;
    }
    if (const QString why = unusableConfig(file); !why.isEmpty())
        reportUnusableConfig(why, keepUnusableConfig(file));
    ini_ = std::make_unique<TZnIniFile>(file);
    // The windows read the file's text with every number in its range; that text is never written back as such
    // (the batch is dropped), the windows' next save writes what they hold. The cache keeps the text as read, so
    // that save starts from it without reading the file again.
    ini_->BeginBatch(TZnIniFile::BatchUse::ForReading);
    ApplySettingRanges(*ini_);
    CurrKey = key;
    reg_ = std::make_unique<TRegFile>();
    reg_->OpenKey(AppKeyPath(), false);
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded(QStringLiteral("CfgLoad"), d, [&] { d->DoCfgLoad(this); });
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
    // Every window writes into one batch: the file is rewritten once per save, whatever its size.
    ini_->BeginBatch();
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded(QStringLiteral("CfgSave"), d, [&] { d->DoCfgSave(this); });
    QString why;
    const bool written = ini_->CommitBatch(&why);
    ini_.reset();
    reg_.reset();
    if (!written)
        ReportUnsavedConfig(QStringLiteral("SaveConfig"), fileName, why);
    // The store's own program-wide values go with every save (the registry's failure is its own report).
    if (!SaveStoreValues())
        ShowErrorAndJournal(QStringLiteral("SaveConfig"),
                            QStringLiteral("iniDir and useCfgForOLE were not written to ")
                                + TRegFile::DefaultFileName());
    NotifyCompleteSave();
    return written;
}

void TRegMaster::NotifyCompleteIni()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded(QStringLiteral("CompleteIni"), d, [&] { d->DoCompleteIni(); });
}

void TRegMaster::NotifyCompleteDflt()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded(QStringLiteral("CompleteDflt"), d, [&] { d->DoCompleteDflt(); });
}

void TRegMaster::NotifyCompleteLoad()
{
    // One guard for the whole list: a failure ends the notification for the windows after it.
    const QList<TRegDisp*> list = dispatchers_;
    guarded(QStringLiteral("CompleteLoad"), nullptr, [&] {
        for (TRegDisp* d : list)
            d->DoCompleteLoad();
    });
}

void TRegMaster::NotifyCompleteSave()
{
    const QList<TRegDisp*> list = dispatchers_;
    for (TRegDisp* d : list)
        guarded(QStringLiteral("CompleteSave"), d, [&] { d->DoCompleteSave(); });
}

bool TRegMaster::AutoSaveConfig()
{
    if (!AutoSaveOn() || !loaded_)
        return false;
    return SaveConfig(CurrKey, StUpCfg());
}

void ReportUnsavedConfig(const QString& step, const QString& fileName, const QString& why)
{
    // The cause names the file when the INI layer gave one.
    const QString cause = why.contains(fileName) ? why : QStringLiteral("%1: %2").arg(fileName, why);
    ShowErrorAndJournal(step, QStringLiteral("the configuration was not saved: ") + cause);
}

TRegMaster& RegMaster()
{
    static TRegMaster* master = new TRegMaster();
    return *master;
}
