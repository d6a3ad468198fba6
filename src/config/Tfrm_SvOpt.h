#pragma once
// Tfrm_SvOpt: the settings dialog's core. It keeps almost nothing of its own: every value it edits is a field of
// the settings record (Cfg) or belongs to another window, reached through the hooks below, which the program
// fills when it creates the dialog (the configuration layer cannot see the windows that own those values).
//
// What it decides, so that a test reaches it without a screen:
//   - which of the seven pages is shown (client mode hides "Recording" and "Database"; "Advanced" only with
//     AdvPage_On) and the administrator gate in front of "Passwords", "Advanced", "Reserve" and "Delete";
//   - the Storage page: cache size in MB, the pack method menu (captions, greyed entries), the capacity factor
//     written into Pack_K, the estimate of recording hours, the cache file chosen by folder;
//   - the password boxes and the slots they edit, by tab order;
//   - every typed value is checked against its range: a value that cannot be used is refused with a message
//     naming the field and its range, and the stored setting stays as it was;
//   - the close sequence: cache sizes kept, the database window's settings applied, the bar relaid out, the
//     configuration saved when auto-save is on.
// A hook that is not set means the feature is not in this program yet: its control is disabled with a hint.

#include "config/Cfg.h"
#include "config/TWindowCore.h"

#include <QString>
#include <QTime>

#include <array>
#include <functional>

// The pages, in their order on the dialog.
enum class TOptPage { Common = 0, Recording, Storage, Database, Archive, Passwords, Advanced };
inline constexpr int OptPageCount = 7;

// One entry of the pack method menu; its position is the value stored in Pack_Meth.
struct TPackMethodEntry {
    const char* name;    // menu item name
    const char* caption; // shown as it stands (the blanks line the rates up)
    int formatCode;      // format code of the codec (100 for PCM and the picture method)
    double capacity;     // sound stored per byte against 8-bit PCM; negative: cannot be told in advance
};
extern const std::array<TPackMethodEntry, 6> PackMethodMenu;

// One password box of the "Passwords" page, in tab order: the slot it edits and its label.
struct TPasswordBox {
    int slot;
    const char* label;
};
extern const std::array<TPasswordBox, 12> PasswordBoxes;

class Tfrm_SvOpt : public TWindowCore {
    Q_OBJECT
public:
    explicit Tfrm_SvOpt(QObject* parent = nullptr);
    ~Tfrm_SvOpt() override;

    // ----- hooks (filled by the program; tests fill their own) -----
    std::function<void()> TrimChannels;      // sound card settings: channels above nChnl stop
    std::function<void()> ApplyDbSettings;   // database window: settings applied (copy policy, channel list)
    std::function<void()> Relayout;          // main window: relayout
    std::function<bool()> AutoSave;          // configuration store: save when auto-save is on
    std::function<bool(int code)> CanConvert; // the codec of this format code converts to and from PCM
    std::function<bool()> ClientMode;        // browsing another recorder
    std::function<void(bool on)> SetClientMode;      // not set: the switch does nothing
    std::function<bool(int ch)> InitChannelCache;    // not set: "Reserve" does nothing
    std::function<bool(int ch)> DeleteChannelCache;  // not set: "Delete" does nothing
    std::function<bool(int ch)> Tune;        // pack tuning of the channel; not set: "Tune" is greyed
    std::function<void(int appClass)> ApplyAppClass; // process priority, applied at once
    std::function<void(int language)> SetLanguage;   // dictionary and every window
    std::function<bool()> SaveLanguage;      // configuration store
    std::function<bool()> AutoRefresh;       // database window: honour refresh requests
    std::function<void(bool on)> SetAutoRefresh;

    // Values of the maintenance windows (revision, backup, archive). A pair not set: its fields are greyed.
    struct TMaintenance {
        std::function<int()> RevDeep;                       // keeping term of the revision, days
        std::function<bool(int days, QString* problem)> SetRevDeep;
        std::function<QTime()> RevTime;                     // daily revision time
        std::function<void(const QTime& time)> SetRevTime;  // the revision re-arms its alarm
        std::function<bool()> DoRevision;                   // starts the revision worker
        std::function<QString()> ArcDir;                    // archive folder
        std::function<void(const QString& folder)> SetArcDir; // the archive re-opens its table
        std::function<QString()> BkUpDir;                   // backup folder
        std::function<void(const QString& folder)> SetBkUpDir;
        std::function<QTime()> BkUpTime;                    // automatic backup time
        std::function<void(const QTime& time)> SetBkUpTime; // the backup re-arms its alarm
        std::function<bool()> AutoBkUpOn;
        std::function<void(bool on)> SetAutoBkUpOn;
    } Maintenance;

    // ----- opening and closing -----
    // Journal "Entering to settings", the settings-open flag.
    void Opened();
    // The close sequence; the settings-open flag is cleared. Runs once per opening.
    void Close();
    // True while a settings dialog is open in this process.
    static bool SettingsOpen();

    // ----- pages -----
    bool PageVisible(TOptPage page) const;
    // Entering a page: "Passwords" and "Advanced" pass the administrator gate first. Returns the page that is
    // shown: the one asked for, or "Config" when the gate refused.
    TOptPage EnterPage(TOptPage page);
    // The administrator password, decided by the password gate (an empty slot lets through without a prompt; no
    // prompt refuses).
    bool AdminGate();
    // The application priority and the pack thread priority names (stored index = position).
    static QStringList AppPriorityNames();
    static QStringList PackThreadPriorityNames();

    // ----- Config page -----
    // Checks 1..16; on success nChnl changes, then TrimChannels, ApplyDbSettings and Relayout.
    bool SetChannelCount(int n, QString* problem = nullptr);
    bool LanguageListVisible() const;
    bool ChooseLanguage(int language);
    bool ClientModeAvailable() const { return bool(SetClientMode); }

    // ----- Storage page -----
    int TuneChannel() const { return tuneChnl_; }
    void SetTuneChannel(int ch);
    double CacheMB(int ch) const;
    // Checks 0.1 .. 9999.9 MB; on a change the channel's cache is deleted (when that is available) and the size
    // stored as smpCBRecs = MB x 1024, rounded.
    bool SetCacheMB(int ch, double mb, QString* problem = nullptr);
    // Refreshes the page's values for the adjusted channel: Pack_K from the capacity table.
    void RefreshStorage();
    static double CapacityFactor(int method);
    // Hours of sound in a cache of that many MB: "######0.00", or "???" when the factor is not known in advance.
    static QString EstimateText(int method, double mb);
    QString EstimateText() const;
    bool PackMethodEnabled(int method) const;
    // Stores the method of the adjusted channel (a greyed or unknown entry is refused) and refreshes.
    bool SetPackMethod(int method);
    bool SetQuality(int ch, int quality, QString* problem = nullptr);
    // The cache file for a chosen folder: folder + channel number (no leading zero) + ".pkc".
    static QString CacheFileFor(const QString& folder, int ch);
    void SetCacheFolder(int ch, const QString& folder);
    bool QualityEditable() const; // method 1 only
    bool Reserve(); // administrator gate, then InitChannelCache
    bool Delete();  // administrator gate, then DeleteChannelCache
    bool RunTune();

    // ----- Passwords page -----
    static int SlotOfBox(int tab);
    QString Password(int tab) const;
    // Stores the box's text into its slot, cut to 20 characters (nothing is logged).
    void SetPassword(int tab, const QString& text);

    // ----- Database page -----
    bool SetCopyCount(int which, int count, QString* problem = nullptr); // which 1 or 2
    void SetCopyOn(int which, bool on);

    // ----- Advanced page -----
    bool SetAppClass(int index);
    bool SetPackThreadPriority(int index);

Q_SIGNALS:
    // A value changed in the core (the dialog refills its controls).
    void Changed();

private:
    int tuneChnl_ = 1;
    bool open_ = false;
};
