#pragma once
// Tfrm_SvOpt: the settings dialog's core. It keeps almost nothing of its own: every value it edits is a field of
// the settings record (Cfg) or belongs to another part of the recorder, reached through the interfaces those
// parts register (SettingsTargets(); the configuration layer cannot see them). The dialog's pages read and
// change values here only.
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
// A part that is not registered means the feature is not in this program: its controls are disabled with a
// hint, and a change that needed it is journalled.

#include "config/Cfg.h"
#include "config/SettingsTargets.h"
#include "config/TWindowCore.h"
#include "kernel/Provided.h"

#include <QLocale>
#include <QString>
#include <QTime>

#include <array>

// The pages, in their order on the dialog.
enum class TOptPage { Common = 0, Recording, Storage, Database, Archive, Passwords, Advanced, Health };
inline constexpr int OptPageCount = 8;

// One entry of the pack method menu; its position is the value stored in Pack_Meth.
struct TPackMethodEntry {
    const char* name; // menu item name
    const char* caption; // shown as it stands (the blanks line the rates up)
    int formatCode; // format code of the codec (100 for PCM and the picture method)
    double capacity; // sound stored per byte against 8-bit PCM; negative: cannot be told in advance
};
extern const std::array<TPackMethodEntry, 6> PackMethodMenu;
// A method's caption as the settings show it: its rate's unit in the current language ("1КБ/с" in Russian).
QString PackMethodCaption(int method);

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

    // The parts that own the values outside the settings record are reached through SettingsTargets() (see
    // config/SettingsTargets.h). One that is not registered is said in the journal when a value of it is
    // changed; the dialog greys its controls with a hint.
    bool RecorderAvailable() const;
    bool MaintenanceAvailable() const;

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
    bool ClientModeAvailable() const { return RecorderAvailable(); }
    bool ClientMode() const;
    // The client mode switch: client mode acts on it (question, server file, or leaving).
    void SetClientMode(bool on);
    double InactivityMinutes() const;
    bool SetInactivityMinutes(double minutes, QString* problem = nullptr);
    void SetWavDir(const QString& folder);
    void SetExternalPlayerOn(bool on);
    void SetExternalPlayerPath(const QString& program);
    // Tray, invisibility (which hides through the tray: it turns the tray on) and the animated icon; the main
    // window follows at once.
    using TIcons = IRecorderSettings::TIcons;
    TIcons Icons() const;
    void SetIcons(const TIcons& icons);
    // Where a folder question starts: the folder when its drive is there, else the root.
    QString StartFolder(const QString& folder) const;

    // ----- Recording page -----
    QString ChannelTitle(int ch) const;
    // The title is stored and the main window relaid out.
    void SetChannelTitle(int ch, const QString& title);
    void CheckFreeSpace();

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
    static QString EstimateText(int method, double mb, const QLocale& locale = QLocale::c());
    // The tuned channel's estimate in the locale's number form (the settings page gives the user's).
    QString EstimateText(const QLocale& locale = QLocale::c()) const;
    bool PackMethodEnabled(int method) const;
    // Stores the method of the adjusted channel (a greyed or unknown entry is refused) and refreshes.
    bool SetPackMethod(int method);
    bool SetQuality(int ch, int quality, QString* problem = nullptr);
    // The cache file for a chosen folder: folder + channel number (no leading zero) + ".pkc".
    static QString CacheFileFor(const QString& folder, int ch);
    void SetCacheFolder(int ch, const QString& folder);
    bool QualityEditable() const; // method 1 only
    bool Reserve(); // administrator gate, then InitChannelCache
    bool Delete(); // administrator gate, then DeleteChannelCache
    bool RunTune();
    bool TuneAvailable() const { return RecorderAvailable() && QualityEditable(); }
    bool TicTac() const;
    void SetTicTac(bool on);
    int PackCycleMs() const;
    bool SetPackCycleMs(int ms, QString* problem = nullptr);

    // ----- Passwords page -----
    static int SlotOfBox(int tab);
    QString Password(int tab) const;
    // Stores the box's text into its slot, cut to 20 characters (nothing is logged).
    void SetPassword(int tab, const QString& text);

    // ----- Database page -----
    bool SetCopyCount(int which, int count, QString* problem = nullptr); // which 1 or 2
    void SetCopyOn(int which, bool on);
    bool AutoRefresh() const;
    void SetAutoRefresh(bool on);
    // The maintenance windows' values (greyed when the maintenance is not registered).
    int RevDeep() const;
    bool SetRevDeep(int days, QString* problem = nullptr);
    QTime RevTime() const; // invalid when unknown
    void SetRevTime(const QTime& time);
    bool DoRevision();

    // ----- Archive page -----
    QString ArcDir() const;
    void SetArcDir(const QString& folder);
    QString BkUpDir() const;
    void SetBkUpDir(const QString& folder);
    QTime BkUpTime() const;
    void SetBkUpTime(const QTime& time);
    bool AutoBkUpOn() const;
    void SetAutoBkUpOn(bool on);

    // ----- Advanced page -----
    bool SetAppClass(int index);
    bool SetPackThreadPriority(int index);

Q_SIGNALS:
    // A value changed in the core (the dialog refills its controls).
    void Changed();

private:
    // The registered part, or nullptr after the journal was told (once per opening) that it is missing.
    IRecorderSettings* recorder() const;
    IMaintenanceSettings* maintenance() const;
    void relayout() const;

    int tuneChnl_ = 1;
    bool open_ = false;
    TRegistration passesHold_; // while open: a password that passed is not asked again
    mutable bool recorderMissingTold_ = false;
    mutable bool maintenanceMissingTold_ = false;
};
