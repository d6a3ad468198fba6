#include "config/Tfrm_SvOpt.h"

#include "config/ConfigStore.h"
#include "config/PasswordGate.h"
#include "config/SettingRanges.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"

#include <QDir>

#include <algorithm>
#include <cmath>

// The position in this table is the method number stored in Cfg.Pack_Meth, so the order must not
// change; PackMethodEnabled and QualityEditable also rely on rows 0 and 1. The capacity is
// relative to 8-bit PCM: ADPCM at 4 KB/s holds 8 / 4 = 2.0 times as much. A negative capacity
// means no estimate can be given.
const std::array<TPackMethodEntry, 6> PackMethodMenu = {{
    {"mi_PCM8kHz8bit", "PCM                     8KB/s", 100, 1.0},
    {"mi_PavexSMP", "Pavex SMP      1-6KB/s", 100, -1.0},
    {"mi_MicrosoftADPCM", "Microsoft ADPCM 4KB/s", 200, 2.0},
    {"mi_Gsm", "GSM 6.10             2KB/s", 4900, 8.0},
    {"mi_MPEGLayer31Kbits", "MPEG Layer-3      1KB/s", 8500, 8.0},
    {"mi_MPEGLayer32KBs", "MPEG Layer-3      2KB/s", 8501, 4.0},
}};

// The position is the box's tab and slot says where its password is stored, so boxes can be
// reordered here without moving stored passwords.
const std::array<TPasswordBox, 12> PasswordBoxes = {{
    {pwStartStop, "Start/Stop recording:"},
    {pwDatabase, "Database:"},
    {pwDeleteRecords, "Delete record(s):"},
    {pwPlay, "Play:"},
    {pwExport, "Export as WAV:"},
    {pwArchiveBackUp, "Archive/BackUp:"},
    {pwStatistics, "Statistics:"},
    {pwSystemJournal, "System journal:"},
    {pwSettings, "Settings:"},
    {pwExit, "Exit:"},
    {pwRestore, "Restore from tray:"},
    {pwAdministrator, "Administrator:"},
}};

namespace {

// Shared by the whole process, while open_ belongs to one object; the destructor clears this flag
// only if its own object is still open.
bool settingsOpen = false;

// Hours of sound per MB of 8-bit PCM at 8000 bytes a second: 1048576 / 8000 / 3600.
constexpr double HoursPerMB = 0.0364;
// Sizes are stored in units of 1/1024 MB, so these limits become 102 and 10239898 units, well
// inside qint32.
constexpr double MinCacheMB = 0.1;
constexpr double MaxCacheMB = 9999.9;

// Channels count from 1 and index the per-channel arrays of Cfg directly.
bool validChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

} // namespace

Tfrm_SvOpt::Tfrm_SvOpt(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvOpt"), parent)
{
}

Tfrm_SvOpt::~Tfrm_SvOpt()
{
    if (open_)
        settingsOpen = false;
}

bool Tfrm_SvOpt::SettingsOpen()
{
    return settingsOpen;
}

void Tfrm_SvOpt::Opened()
{
    open_ = true;
    // One visit asks the administrator password once: its pages, Reserve and Delete share the pass.
    passesHold_ = PasswordGate().KeepPasses();
    recorderMissingTold_ = maintenanceMissingTold_ = false;
    settingsOpen = true;
    tuneChnl_ = std::clamp(tuneChnl_, 1, std::max(1, std::min(RunFolders()->channels, MaxChannels)));
    WriteLine(tr_("Entering to settings"));
}

void Tfrm_SvOpt::Close()
{
    if (!open_)
        return;
    // The cache sizes are kept as they stand in the record (each was stored when it was typed).
    if (IRecorderSettings* r = recorder())
        r->ApplyDbSettings();
    relayout();
    if (IRecorderSettings* r = SettingsTargets().Recorder())
        r->AutoSave();
    open_ = false;
    settingsOpen = false;
    passesHold_.Reset();
}

// ---- pages ------------------------------------------------------------------------------------------------

bool Tfrm_SvOpt::PageVisible(TOptPage page) const
{
    const bool client = ClientMode();
    switch (page) {
    case TOptPage::Recording:
    case TOptPage::Database: return !client;
    case TOptPage::Advanced: return Cfg.AdvPage_On;
    default: return true;
    }
}

bool Tfrm_SvOpt::AdminGate()
{
    return PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator"));
}

TOptPage Tfrm_SvOpt::EnterPage(TOptPage page)
{
    if (!PageVisible(page))
        return TOptPage::Common;
    if ((page == TOptPage::Passwords || page == TOptPage::Advanced || page == TOptPage::Health) && !AdminGate())
        return TOptPage::Common;
    if (page == TOptPage::Storage)
        RefreshStorage();
    return page;
}

// The position of a name is the value kept in Cfg.App_Class, and the list's length is the range
// SetAppClass accepts.
QStringList Tfrm_SvOpt::AppPriorityNames()
{
    return {QStringLiteral("NORMAL"), QStringLiteral("HIGH"), QStringLiteral("REALTIME")};
}

QStringList Tfrm_SvOpt::PackThreadPriorityNames()
{
    return {QStringLiteral("Idle"),        QStringLiteral("Lowest"), QStringLiteral("Lower"),
            QStringLiteral("Normal"),      QStringLiteral("Higher"), QStringLiteral("Highest"),
            QStringLiteral("TimeCritical")};
}

// ---- Config page ------------------------------------------------------------------------------------------

bool Tfrm_SvOpt::SetChannelCount(int n, QString* problem)
{
    if (!CheckTypedSetting(QLatin1String(CfgMainSection), QStringLiteral("nChnl"), tr_("Channels"), n, problem))
        return false;
    if (n == RunFolders()->channels)
        return true;
    EditRunFolders([n](TRunFolders& f) { f.channels = n; }); // the pack thread takes the snapshot while it runs
    tuneChnl_ = std::min(tuneChnl_, n);
    if (IRecorderSettings* r = recorder()) {
        r->TrimChannels();
        r->ApplyDbSettings();
    }
    relayout();
    Q_EMIT Changed();
    return true;
}

bool Tfrm_SvOpt::LanguageListVisible() const
{
    // The list is hidden only when the dictionary asks for it and the locale is not Russian.
    return !Dict().AddLangHide() || IsRussianLocale();
}

bool Tfrm_SvOpt::ChooseLanguage(int language)
{
    if (language != 0 && language != 1)
        return false;
    SetCurrentLanguage(language);
    IRecorderSettings* r = recorder();
    if (r)
        r->SetLanguage(language);
    const bool saved = !r || r->SaveLanguage();
    Q_EMIT Changed();
    return saved;
}

// ---- Storage page -----------------------------------------------------------------------------------------

void Tfrm_SvOpt::SetTuneChannel(int ch)
{
    // The limit is the array capacity, not the number of channels in use.
    tuneChnl_ = std::clamp(ch, 1, MaxChannels);
    RefreshStorage();
    Q_EMIT Changed();
}

double Tfrm_SvOpt::CacheMB(int ch) const
{
    return validChannel(ch) ? RunFolders()->ringRecords[size_t(ch)] / 1024.0 : 0.0;
}

bool Tfrm_SvOpt::SetCacheMB(int ch, double mb, QString* problem)
{
    if (!validChannel(ch))
        return false;
    if (!CheckTypedValue(tr_("Buffer size, MB"), mb, MinCacheMB, MaxCacheMB, problem))
        return false;
    const qint32 recs = qint32(std::lround(mb * 1024.0));
    if (recs == RunFolders()->ringRecords[size_t(ch)])
        return true;
    // A cache of another size cannot keep its sound: the old file goes first.
    if (IRecorderSettings* r = recorder())
        r->DeleteChannelCache(ch);
    EditRunFolders([ch, recs](TRunFolders& f) { f.ringRecords[size_t(ch)] = recs; });
    RefreshStorage();
    Q_EMIT Changed();
    return true;
}

double Tfrm_SvOpt::CapacityFactor(int method)
{
    if (method < 0 || method >= int(PackMethodMenu.size()))
        return -1.0;
    return PackMethodMenu[size_t(method)].capacity;
}

QString Tfrm_SvOpt::EstimateText(int method, double mb, const QLocale& locale)
{
    const double k = CapacityFactor(method);
    if (k < 0)
        return QStringLiteral("???");
    return locale.toString(k * mb * HoursPerMB, 'f', 2);
}

QString Tfrm_SvOpt::EstimateText(const QLocale& locale) const
{
    return EstimateText(Cfg.Pack_Meth[size_t(tuneChnl_)], CacheMB(tuneChnl_), locale);
}

QString PackMethodCaption(int method)
{
    if (method < 0 || method >= int(PackMethodMenu.size()))
        return QString();
    const QString unit = QStringLiteral("KB/s");
    return QString::fromLatin1(PackMethodMenu[size_t(method)].caption).replace(unit, Dict().Translate(unit));
}

void Tfrm_SvOpt::RefreshStorage()
{
    const auto c = size_t(tuneChnl_);
    // Pack_K follows from Pack_Meth, so this must run after each change of the method or the
    // selected channel.
    Cfg.Pack_K[c] = CapacityFactor(Cfg.Pack_Meth[c]);
}

bool Tfrm_SvOpt::PackMethodEnabled(int method) const
{
    if (method < 0 || method >= int(PackMethodMenu.size()))
        return false;
    if (method < 2)
        return true; // PCM and the picture method need no codec
    IRecorderSettings* r = SettingsTargets().Recorder();
    return !r || r->CanConvert(PackMethodMenu[size_t(method)].formatCode);
}

bool Tfrm_SvOpt::SetPackMethod(int method)
{
    if (!PackMethodEnabled(method))
        return false;
    EditCfg([this, method](TCfg& cfg) { cfg.Pack_Meth[size_t(tuneChnl_)] = method; });
    RefreshStorage();
    Q_EMIT Changed();
    return true;
}

bool Tfrm_SvOpt::SetQuality(int ch, int quality, QString* problem)
{
    if (!validChannel(ch)
        || !CheckTypedSetting(QStringLiteral("Cfg.Pack_QF"), QString::number(ch), tr_("Quality"), quality, problem))
        return false;
    EditCfg([ch, quality](TCfg& cfg) { cfg.Pack_QF[size_t(ch)] = quality; });
    return true;
}

QString Tfrm_SvOpt::CacheFileFor(const QString& folder, int ch)
{
    // "/data" and "/data/" both give "/data/3.pkc" for channel 3, so SetCacheFolder sees no change
    // between them and keeps the cache.
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + QString::number(ch) + QStringLiteral(".pkc");
}

void Tfrm_SvOpt::SetCacheFolder(int ch, const QString& folder)
{
    if (!validChannel(ch) || folder.isEmpty())
        return;
    const QString file = CacheFileFor(folder, ch);
    if (file == RunFolders()->rings[size_t(ch)])
        return;
    if (IRecorderSettings* r = recorder())
        r->DeleteChannelCache(ch);
    EditRunFolders([ch, &file](TRunFolders& f) { f.rings[size_t(ch)] = file; });
    Q_EMIT Changed();
}

bool Tfrm_SvOpt::QualityEditable() const
{
    return Cfg.Pack_Meth[size_t(tuneChnl_)] == 1;
}

bool Tfrm_SvOpt::Reserve()
{
    IRecorderSettings* r = recorder();
    if (!r || !AdminGate())
        return false;
    return r->InitChannelCache(tuneChnl_);
}

bool Tfrm_SvOpt::Delete()
{
    IRecorderSettings* r = recorder();
    if (!r || !AdminGate())
        return false;
    return r->DeleteChannelCache(tuneChnl_);
}

bool Tfrm_SvOpt::RunTune()
{
    if (!QualityEditable())
        return false;
    IRecorderSettings* r = recorder();
    if (!r)
        return false;
    const bool ok = r->Tune(tuneChnl_);
    RefreshStorage();
    Q_EMIT Changed();
    return ok;
}

// ---- Passwords page ---------------------------------------------------------------------------------------

int Tfrm_SvOpt::SlotOfBox(int tab)
{
    // -1 stands for a tab without a box; SetPassword then stores nothing.
    if (tab < 0 || tab >= int(PasswordBoxes.size()))
        return -1;
    return PasswordBoxes[size_t(tab)].slot;
}

QString Tfrm_SvOpt::Password(int tab) const
{
    return Cfg.Passwords.Slot(SlotOfBox(tab));
}

void Tfrm_SvOpt::SetPassword(int tab, const QString& text)
{
    const int slot = SlotOfBox(tab);
    if (slot >= 0)
        Cfg.Passwords.SetSlot(slot, text);
}

// ---- Database page ----------------------------------------------------------------------------------------

bool Tfrm_SvOpt::SetCopyCount(int which, int count, QString* problem)
{
    const bool first = which == 1;
    const QString key = first ? QStringLiteral("DBCopy1_T") : QStringLiteral("DBCopy2_N");
    const QString field = first ? tr_("Copy-1 after records") : tr_("Copy-2 after records");
    if (!CheckTypedSetting(QLatin1String(CfgMainSection), key, field, count, problem))
        return false;
    (first ? Cfg.DBCopy1_T : Cfg.DBCopy2_N) = count;
    if (IRecorderSettings* r = recorder())
        r->ApplyDbSettings();
    return true;
}

void Tfrm_SvOpt::SetCopyOn(int which, bool on)
{
    (which == 1 ? Cfg.DBCopy1_On : Cfg.DBCopy2_On) = on;
    if (IRecorderSettings* r = recorder())
        r->ApplyDbSettings();
}

// ---- Advanced page ----------------------------------------------------------------------------------------

bool Tfrm_SvOpt::SetAppClass(int index)
{
    if (index < 0 || index >= AppPriorityNames().size())
        return false;
    Cfg.App_Class = index;
    if (IRecorderSettings* r = recorder())
        r->ApplyAppClass(index);
    return true;
}

bool Tfrm_SvOpt::SetPackThreadPriority(int index)
{
    if (index < 0 || index >= PackThreadPriorityNames().size())
        return false;
    EditCfg([index](TCfg& cfg) { cfg.PackThr_Prior = index; });
    return true;
}

// ---- the parts that own the other values -------------------------------------------------------------------

bool Tfrm_SvOpt::RecorderAvailable() const
{
    return SettingsTargets().Recorder() != nullptr;
}

bool Tfrm_SvOpt::MaintenanceAvailable() const
{
    return SettingsTargets().Maintenance() != nullptr;
}

namespace {

void tellMissing(bool& told, const char* text)
{
    if (told)
        return;
    told = true;
    WriteLine(tr_(text));
}

} // namespace

IRecorderSettings* Tfrm_SvOpt::recorder() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    if (!r)
        tellMissing(recorderMissingTold_, "Settings: the recorder is not connected; its values stay as they are");
    return r;
}

IMaintenanceSettings* Tfrm_SvOpt::maintenance() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    if (!m)
        tellMissing(maintenanceMissingTold_,
                    "Settings: the revision, backup and archive are not connected; their values stay as they are");
    return m;
}

void Tfrm_SvOpt::relayout() const
{
    // The main window is a view: without one there is nothing to lay out.
    if (IMainWindowLayout* l = SettingsTargets().Layout())
        l->Relayout();
}

bool Tfrm_SvOpt::ClientMode() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r && r->ClientMode();
}

void Tfrm_SvOpt::SetClientMode(bool on)
{
    if (IRecorderSettings* r = recorder())
        r->SetClientMode(on);
}

double Tfrm_SvOpt::InactivityMinutes() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r ? r->InactivityMinutes() : 0.0;
}

bool Tfrm_SvOpt::SetInactivityMinutes(double minutes, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.Main"), QStringLiteral("NoAct_Min"), tr_("Inactivity check, min"),
                           minutes, problem))
        return false;
    if (IRecorderSettings* r = recorder())
        r->SetInactivityMinutes(minutes);
    return true;
}

void Tfrm_SvOpt::SetWavDir(const QString& folder)
{
    Cfg.WavDir = folder;
    Q_EMIT Changed();
}

void Tfrm_SvOpt::SetExternalPlayerOn(bool on)
{
    Cfg.extPlr_On = on;
}

void Tfrm_SvOpt::SetExternalPlayerPath(const QString& program)
{
    Cfg.extPlr_Path = program;
    Q_EMIT Changed();
}

Tfrm_SvOpt::TIcons Tfrm_SvOpt::Icons() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r ? r->Icons() : TIcons{};
}

void Tfrm_SvOpt::SetIcons(const TIcons& icons)
{
    TIcons applied = icons;
    if (applied.invisible)
        applied.trayOn = true; // invisibility hides through the tray's way back
    if (IRecorderSettings* r = recorder())
        r->SetIcons(applied);
    if (IMainWindowLayout* l = SettingsTargets().Layout())
        l->ApplyIcons();
    Q_EMIT Changed();
}

QString Tfrm_SvOpt::StartFolder(const QString& folder) const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return !folder.isEmpty() && r && r->DriveReady(folder) ? folder : QStringLiteral("/");
}

QString Tfrm_SvOpt::ChannelTitle(int ch) const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r && validChannel(ch) ? r->ChannelTitle(ch) : QString();
}

void Tfrm_SvOpt::SetChannelTitle(int ch, const QString& title)
{
    if (!validChannel(ch))
        return;
    if (IRecorderSettings* r = recorder())
        r->SetChannelTitle(ch, title);
    relayout();
}

void Tfrm_SvOpt::CheckFreeSpace()
{
    if (IRecorderSettings* r = recorder())
        r->CheckFreeSpace();
}

bool Tfrm_SvOpt::TicTac() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r && r->TicTac();
}

void Tfrm_SvOpt::SetTicTac(bool on)
{
    if (IRecorderSettings* r = recorder())
        r->SetTicTac(on);
}

int Tfrm_SvOpt::PackCycleMs() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r ? r->PackCycleMs() : 0;
}

bool Tfrm_SvOpt::SetPackCycleMs(int ms, QString* problem)
{
    if (!CheckTypedSetting(QStringLiteral("Cfg.Pack"), QStringLiteral("Cyc_T"),
                           tr_("Record cache examination period, ms"), ms, problem))
        return false;
    if (IRecorderSettings* r = recorder())
        r->SetPackCycleMs(ms);
    return true;
}

bool Tfrm_SvOpt::AutoRefresh() const
{
    IRecorderSettings* r = SettingsTargets().Recorder();
    return r && r->AutoRefresh();
}

void Tfrm_SvOpt::SetAutoRefresh(bool on)
{
    if (IRecorderSettings* r = recorder())
        r->SetAutoRefresh(on);
}

int Tfrm_SvOpt::RevDeep() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    return m ? m->RevDeep() : 0;
}

bool Tfrm_SvOpt::SetRevDeep(int days, QString* problem)
{
    IMaintenanceSettings* m = maintenance();
    return m && m->SetRevDeep(days, problem);
}

QTime Tfrm_SvOpt::RevTime() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    return m ? m->RevTime() : QTime();
}

void Tfrm_SvOpt::SetRevTime(const QTime& time)
{
    if (IMaintenanceSettings* m = maintenance())
        m->SetRevTime(time);
    Q_EMIT Changed();
}

bool Tfrm_SvOpt::DoRevision()
{
    IMaintenanceSettings* m = maintenance();
    return m && m->DoRevision();
}

QString Tfrm_SvOpt::ArcDir() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    return m ? m->ArcDir() : QString();
}

void Tfrm_SvOpt::SetArcDir(const QString& folder)
{
    if (IMaintenanceSettings* m = maintenance())
        m->SetArcDir(folder);
    Q_EMIT Changed();
}

QString Tfrm_SvOpt::BkUpDir() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    return m ? m->BkUpDir() : QString();
}

void Tfrm_SvOpt::SetBkUpDir(const QString& folder)
{
    if (IMaintenanceSettings* m = maintenance())
        m->SetBkUpDir(folder);
    Q_EMIT Changed();
}

QTime Tfrm_SvOpt::BkUpTime() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    return m ? m->BkUpTime() : QTime();
}

void Tfrm_SvOpt::SetBkUpTime(const QTime& time)
{
    if (IMaintenanceSettings* m = maintenance())
        m->SetBkUpTime(time);
    Q_EMIT Changed();
}

bool Tfrm_SvOpt::AutoBkUpOn() const
{
    IMaintenanceSettings* m = SettingsTargets().Maintenance();
    return m && m->AutoBkUpOn();
}

void Tfrm_SvOpt::SetAutoBkUpOn(bool on)
{
    if (IMaintenanceSettings* m = maintenance())
        m->SetAutoBkUpOn(on);
}

TSettingsTargets& SettingsTargets()
{
    static TSettingsTargets targets;
    return targets;
}
