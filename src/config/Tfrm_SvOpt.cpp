#include "config/Tfrm_SvOpt.h"

#include "config/ConfigStore.h"
#include "config/SettingRanges.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"

#include <QDir>
#include <QReadWriteLock>

#include <algorithm>
#include <cmath>

const std::array<TPackMethodEntry, 6> PackMethodMenu = {{
    {"mi_PCM8kHz8bit", "PCM                     8KB/s", 100, 1.0},
    {"mi_PavexSMP", "Pavex SMP      1-6KB/s", 100, -1.0},
    {"mi_MicrosoftADPCM", "Microsoft ADPCM 4KB/s", 200, 2.0},
    {"mi_Gsm", "GSM 6.10             2KB/s", 4900, 8.0},
    {"mi_MPEGLayer31Kbits", "MPEG Layer-3      1KB/s", 8500, 8.0},
    {"mi_MPEGLayer32KBs", "MPEG Layer-3      2KB/s", 8501, 4.0},
}};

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

bool settingsOpen = false;

// Hours of sound per MB of 8-bit PCM at 8000 bytes a second: 1048576 / 8000 / 3600.
constexpr double HoursPerMB = 0.0364;
constexpr double MinCacheMB = 0.1;
constexpr double MaxCacheMB = 9999.9;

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
    settingsOpen = true;
    tuneChnl_ = std::clamp(tuneChnl_, 1, std::max(1, std::min(Cfg.nChnl, MaxChannels)));
    WriteLine(tr_("Entering to settings"));
}

void Tfrm_SvOpt::Close()
{
    if (!open_)
        return;
    // The cache sizes are kept as they stand in the record (each was stored when it was typed).
    if (ApplyDbSettings)
        ApplyDbSettings();
    if (Relayout)
        Relayout();
    if (AutoSave)
        AutoSave();
    open_ = false;
    settingsOpen = false;
}

// ---- pages ------------------------------------------------------------------------------------------------

bool Tfrm_SvOpt::PageVisible(TOptPage page) const
{
    const bool client = ClientMode && ClientMode();
    switch (page) {
    case TOptPage::Recording:
    case TOptPage::Database:
        return !client;
    case TOptPage::Advanced:
        return Cfg.AdvPage_On;
    default:
        return true;
    }
}

bool Tfrm_SvOpt::AdminGate()
{
    const QString expected = Cfg.Passwords.Slot(pwAdministrator);
    if (expected.isEmpty())
        return true;
    return AdminPrompt && AdminPrompt(expected);
}

TOptPage Tfrm_SvOpt::EnterPage(TOptPage page)
{
    if (!PageVisible(page))
        return TOptPage::Common;
    if ((page == TOptPage::Passwords || page == TOptPage::Advanced) && !AdminGate())
        return TOptPage::Common;
    if (page == TOptPage::Storage)
        RefreshStorage();
    return page;
}

QStringList Tfrm_SvOpt::AppPriorityNames()
{
    return {QStringLiteral("NORMAL"), QStringLiteral("HIGH"), QStringLiteral("REALTIME")};
}

QStringList Tfrm_SvOpt::PackThreadPriorityNames()
{
    return {QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"), QStringLiteral("Normal"),
            QStringLiteral("Higher"), QStringLiteral("Highest"), QStringLiteral("TimeCritical")};
}

// ---- Config page ------------------------------------------------------------------------------------------

bool Tfrm_SvOpt::SetChannelCount(int n, QString* problem)
{
    if (!CheckTypedSetting(QLatin1String(CfgMainSection), QStringLiteral("nChnl"), tr_("Channels"), n, problem))
        return false;
    if (n == Cfg.nChnl)
        return true;
    Cfg.nChnl = n;
    tuneChnl_ = std::min(tuneChnl_, n);
    if (TrimChannels)
        TrimChannels();
    if (ApplyDbSettings)
        ApplyDbSettings();
    if (Relayout)
        Relayout();
    Q_EMIT Changed();
    return true;
}

bool Tfrm_SvOpt::LanguageListVisible() const
{
    return !Dict().AddLangHide() || IsRussianLocale();
}

bool Tfrm_SvOpt::ChooseLanguage(int language)
{
    if (language != 0 && language != 1)
        return false;
    SetCurrentLanguage(language);
    if (SetLanguage)
        SetLanguage(language);
    const bool saved = !SaveLanguage || SaveLanguage();
    Q_EMIT Changed();
    return saved;
}

// ---- Storage page -----------------------------------------------------------------------------------------

void Tfrm_SvOpt::SetTuneChannel(int ch)
{
    tuneChnl_ = std::clamp(ch, 1, MaxChannels);
    RefreshStorage();
    Q_EMIT Changed();
}

double Tfrm_SvOpt::CacheMB(int ch) const
{
    return validChannel(ch) ? Cfg.smpCBRecs[size_t(ch)] / 1024.0 : 0.0;
}

bool Tfrm_SvOpt::SetCacheMB(int ch, double mb, QString* problem)
{
    if (!validChannel(ch))
        return false;
    if (!CheckTypedValue(tr_("Buffer size, MB"), mb, MinCacheMB, MaxCacheMB, problem))
        return false;
    const qint32 recs = qint32(std::lround(mb * 1024.0));
    if (recs == Cfg.smpCBRecs[size_t(ch)])
        return true;
    // A cache of another size cannot keep its sound: the old file goes first.
    if (DeleteChannelCache)
        DeleteChannelCache(ch);
    {
        QWriteLocker locked(&CfgChannelLock());
        Cfg.smpCBRecs[size_t(ch)] = recs;
    }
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

QString Tfrm_SvOpt::EstimateText(int method, double mb)
{
    const double k = CapacityFactor(method);
    if (k < 0)
        return QStringLiteral("???");
    return QString::number(k * mb * HoursPerMB, 'f', 2);
}

QString Tfrm_SvOpt::EstimateText() const
{
    return EstimateText(Cfg.Pack_Meth[size_t(tuneChnl_)], CacheMB(tuneChnl_));
}

void Tfrm_SvOpt::RefreshStorage()
{
    const auto c = size_t(tuneChnl_);
    Cfg.Pack_K[c] = CapacityFactor(Cfg.Pack_Meth[c]);
}

bool Tfrm_SvOpt::PackMethodEnabled(int method) const
{
    if (method < 0 || method >= int(PackMethodMenu.size()))
        return false;
    if (method < 2)
        return true; // PCM and the picture method need no codec
    return !CanConvert || CanConvert(PackMethodMenu[size_t(method)].formatCode);
}

bool Tfrm_SvOpt::SetPackMethod(int method)
{
    if (!PackMethodEnabled(method))
        return false;
    {
        QWriteLocker locked(&CfgChannelLock());
        Cfg.Pack_Meth[size_t(tuneChnl_)] = method;
    }
    RefreshStorage();
    Q_EMIT Changed();
    return true;
}

bool Tfrm_SvOpt::SetQuality(int ch, int quality, QString* problem)
{
    if (!validChannel(ch)
        || !CheckTypedSetting(QStringLiteral("Cfg.Pack_QF"), QString::number(ch), tr_("Quality"), quality, problem))
        return false;
    {
        QWriteLocker locked(&CfgChannelLock());
        Cfg.Pack_QF[size_t(ch)] = quality;
    }
    return true;
}

QString Tfrm_SvOpt::CacheFileFor(const QString& folder, int ch)
{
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
    if (file == Cfg.smpCBPath[size_t(ch)])
        return;
    if (DeleteChannelCache)
        DeleteChannelCache(ch);
    {
        QWriteLocker locked(&CfgChannelLock());
        Cfg.smpCBPath[size_t(ch)] = file;
    }
    Q_EMIT Changed();
}

bool Tfrm_SvOpt::QualityEditable() const
{
    return Cfg.Pack_Meth[size_t(tuneChnl_)] == 1;
}

bool Tfrm_SvOpt::Reserve()
{
    if (!InitChannelCache || !AdminGate())
        return false;
    return InitChannelCache(tuneChnl_);
}

bool Tfrm_SvOpt::Delete()
{
    if (!DeleteChannelCache || !AdminGate())
        return false;
    return DeleteChannelCache(tuneChnl_);
}

bool Tfrm_SvOpt::RunTune()
{
    if (!Tune || !QualityEditable())
        return false;
    const bool ok = Tune(tuneChnl_);
    RefreshStorage();
    Q_EMIT Changed();
    return ok;
}

// ---- Passwords page ---------------------------------------------------------------------------------------

int Tfrm_SvOpt::SlotOfBox(int tab)
{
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
    if (ApplyDbSettings)
        ApplyDbSettings();
    return true;
}

void Tfrm_SvOpt::SetCopyOn(int which, bool on)
{
    (which == 1 ? Cfg.DBCopy1_On : Cfg.DBCopy2_On) = on;
    if (ApplyDbSettings)
        ApplyDbSettings();
}

// ---- Advanced page ----------------------------------------------------------------------------------------

bool Tfrm_SvOpt::SetAppClass(int index)
{
    if (index < 0 || index >= AppPriorityNames().size())
        return false;
    Cfg.App_Class = index;
    if (ApplyAppClass)
        ApplyAppClass(index);
    return true;
}

bool Tfrm_SvOpt::SetPackThreadPriority(int index)
{
    if (index < 0 || index >= PackThreadPriorityNames().size())
        return false;
    Cfg.PackThr_Prior = index;
    return true;
}
