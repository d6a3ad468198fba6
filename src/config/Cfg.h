#pragma once
// The program-wide settings record and its block of action passwords.
//
// One process-wide instance, `Cfg`, filled at start-up by the database window's configuration handlers
// (CfgLoad or CfgDefaults) and written back by CfgSave. Every other subsystem only reads it (the settings
// dialog also edits it). Channel arrays are indexed by channel number 1..16; index 0 is unused.
// Folder fields always end with '/'. The folders of the run (database folder, channel count, packed rings) are
// not in it: they are the run mode's snapshot (config/RunMode.h), which CfgLoad publishes and CfgSave stores.

#include "config/RunMode.h"

#include <QByteArray>

#include <QString>
#include <QtGlobal>
#include <array>
#include <mutex>
#include <shared_mutex>

class TRegDisp;
class TRegFile;

// The 14 password slots; an empty slot means the action is not protected.
enum TPasswordSlot : int {
    pwAdministrator = 0, // settings dialog: passwords and advanced pages, reserve/delete of the packed ring
    pwDatabase = 1, // opening the database window
    pwPlay = 2, // playing a record
    pwExport = 3, // converting records to WAV or MP3
    pwStatistics = 4, // opening the statistics
    pwSystemJournal = 5, // opening the system journal from the database window
    pwSettings = 6, // opening the settings dialog
    pwExit = 7, // closing the main window
    pwArchiveBackUp = 8, // backup, archive and their database modes
    pwUnused9 = 9,
    pwUnused10 = 10,
    pwStartStop = 11, // switching recording by hand
    pwDeleteRecords = 12, // deleting records
    pwRestore = 13, // bringing the main window back from the tray
};

// The password block: 14 slots of at most 20 bytes of UTF-8 text each (cut on a character boundary).
// Its stored image is 294 bytes: per slot one length byte and 20 text bytes.
class TPassBlock {
public:
    static constexpr int SlotCount = 14;
    static constexpr int SlotBytes = 20;
    static constexpr int BlockBytes = SlotCount * (SlotBytes + 1); // 294

    // The slot's password (empty for an index out of range).
    QString Slot(int slot) const;
    // Sets a slot; a longer text is cut to its first 20 bytes on a character boundary.
    void SetSlot(int slot, const QString& password);
    bool IsEmpty(int slot) const { return Slot(slot).isEmpty(); }
    void Clear();

    // The 294-byte image. Bytes after a slot's text are zero.
    QByteArray ToBytes() const;
    // Reads a 294-byte image; false (and the block unchanged) when the size is not 294.
    // A length byte above 20 is taken as 20.
    bool FromBytes(const QByteArray& image);

    // The text cut to at most `bytes` bytes of UTF-8, never inside a character.
    static QByteArray CutUtf8(const QString& text, int bytes);

private:
    std::array<QString, SlotCount> slots_;
};

// What became of the stored password block ("par.Self" in the application key). A block that was not read, or
// could not be opened, is never overwritten by a save: only an administrator's explicit replacement
// (ReplaceUnreadablePasswords) does that.
enum class TPassBlockState {
    NotRead, // not read in this run: a stored block is left as it is
    Absent, // nothing stored: the slots are empty and a save stores them
    Open, // read: a save stores the slots (sealed)
    Unreadable, // stored but cannot be opened (its key file lost or damaged, or a damaged value): kept as it is
};

struct TCfg {
    QString SJ_Dir; // system journal folder (not stored)
    QString WavDir; // folder of exported records
    QString Tmp_Dir; // scratch folder for export and unpacking (not stored)
    QString TmpPlay_Dir; // scratch folder for playback (not stored)
    bool AdvPage_On = false; // the settings dialog shows its "Advanced" page (not stored)
    qint32 App_Class = 0; // process priority: 0 normal, 1 high, 2 real-time, other normal
    qint32 PackThr_Prior = 0; // pack thread priority 0 idle .. 6 time-critical, other normal
    bool extPlr_On = false; // play with an external audio player
    QString extPlr_Path; // full name of the external audio player
    ChannelArray<qint32> Pack_Meth{}; // packing method
    ChannelArray<qint32> Pack_QF{}; // quality factor of the image method
    ChannelArray<qint32> Pack_XF{}; // image width in samples: always 32
    ChannelArray<qint32> Pack_AF{}; // amplitude divisor
    ChannelArray<double> Pack_K{}; // pack tuning coefficient
    qint32 DBCopy1_T = 0; // safety copy 1 after this many new records
    bool DBCopy1_On = false;
    qint32 DBCopy2_N = 0; // safety copy 2 after this many new records
    bool DBCopy2_On = false;
    ChannelArray<qint32> recMinLen{}; // minimum record length in seconds
    qint32 MaxChnl = 0; // highest channel count: always 16

    TPassBlock Passwords; // the action passwords (stored in the registry file, protected)
    TPassBlockState PassState = TPassBlockState::NotRead; // what became of the stored block
    QString PassProblem; // why the stored block cannot be opened
};

// The one settings record of the process.
extern TCfg Cfg;

// The pack thread reads a channel's pack settings while the settings dialog (or a reload of the configuration)
// may change them. Whoever changes those fields while the pack thread runs holds the write lock; the pack thread
// takes one consistent copy per record through ChannelPackSettings.
// A standard shared mutex (not a Qt lock): ThreadSanitizer sees its order, so a race it reports is ours.
std::shared_mutex& CfgChannelLock();

struct TChannelPackSettings {
    QString ring; // the run's packed ring (TRunFolders::rings)
    qint32 ringRecords = 0; // its capacity (TRunFolders::ringRecords)
    qint32 method = 0; // Pack_Meth
    qint32 quality = 0; // Pack_QF
    qint32 echo = 0; // Pack_XF
    qint32 amplitude = 0; // Pack_AF
    qint32 minSeconds = 0; // recMinLen
};
// A copy of channel ch's settings (1..MaxChannels; another number gives the empty settings).
TChannelPackSettings ChannelPackSettings(int ch);

// What a worker thread reads of the settings, as one immutable copy: the run's folders from one snapshot, the
// rest under CfgChannelLock's read lock. A worker never reads `Cfg` itself. The UI thread changes these fields
// only through EditCfg or EditRunFolders (or a load of the configuration), so a copy never mixes the old and the
// new value of one change.
struct TWorkerSettings {
    QString dbDir; // TRunFolders::dbDir
    qint32 channels = 0; // TRunFolders::channels, clamped to 0..MaxChannels
    qint32 packThreadPriority = 0; // PackThr_Prior
};
TWorkerSettings WorkerSettings();

// The one way the UI thread changes the fields worker threads copy (the priority, the channels' pack settings):
// the change runs under CfgChannelLock's write lock. The run's folders change through EditRunFolders.
template <typename Change> void EditCfg(Change&& change);

// Section of the single keys in the configuration file.
inline constexpr const char* CfgMainSection = "<Sorvane>\\Cfg";

// Applies the defaults used when no configuration file is loaded (and publishes the default folders); the
// password block is read as in CfgLoad.
void CfgDefaults();
// Reads the record from the configuration file of the current load (the dispatcher's INI object), publishes the
// run's folders read from it, and reads the password block from the registry file. Missing keys give the
// "missing key" defaults.
void CfgLoad(TRegDisp* sender);
// Writes every keyed field and the run's folders into the configuration file of the current save and the
// password block (protected) into the registry file.
void CfgSave(TRegDisp* sender);

// Reads "par.Self" from the application key. A missing value leaves the block empty. One that cannot be opened
// leaves the slots empty for this run (no action asks for a password) and is kept as it is: the journal and the
// notifier say so (no secret in the text), and the result is false.
bool PasswordsLoad();
// Writes the block sealed as "par.Self" into the application key, unless the stored block was not read or
// cannot be opened (then nothing is written, the result is true). False when it could not be written.
bool PasswordsSave();
TPassBlockState PasswordsState();
// Why the stored block cannot be opened (empty unless Unreadable).
QString PasswordsProblem();
// The administrator's explicit action: the slots as they are now are sealed and stored in place of a block that
// could not be opened or was not read (the old block is gone). Journal line; no secret is logged. False when the
// new block could not be written.
bool ReplaceStoredPasswords();

template <typename Change> void EditCfg(Change&& change)
{
    std::unique_lock<std::shared_mutex> locked(CfgChannelLock());
    change(Cfg);
}
