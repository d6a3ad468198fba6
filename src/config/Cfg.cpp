/*
 * Fills the process-wide settings record from a configuration object or from built-in defaults,
 * writes it back, and keeps the password block in the registry file, apart from the configuration.
 * A load fills the record under the write lock and a local set of folders beside it, gives up the
 * lock, publishes the folders and only then reads the passwords. Worker threads get value copies
 * that join one folder snapshot with fields read under the shared lock. The password state left by
 * the last load decides whether a save may touch the stored block.
 */
#include "config/Cfg.h"

#include "config/ConfigStore.h"
#include "config/TRegDisp.h"
#include "config/TRegFile.h"
#include "platform/files/SafeFile.h"
#include "platform/secret/SecretBox.h"
#include "kernel/Journal.h"
#include "kernel/TCStr.h"
#include "kernel/TZnIniFile.h"
#include "kernel/ErrorNotifier.h"

#include <QFileInfo>
#include <QList>
#include <QPair>

#include <algorithm>

TCfg Cfg;

std::shared_mutex& CfgChannelLock()
{
    // A function-local static is built on first use and only once, even when several threads
    // arrive together, so no start-up order between source files matters.
    static std::shared_mutex lock;
    return lock;
}

TChannelPackSettings ChannelPackSettings(int ch)
{
    TChannelPackSettings s;
    // The number indexes the arrays below without a further check, so 0 or 17 has to leave here
    // with the empty settings.
    if (ch < 1 || ch > MaxChannels)
        return s;
    const auto c = size_t(ch);
    {
        // Ring name and capacity come from one snapshot; the pointer keeps it alive even if
        // another one is published in between. It is released before the lock is taken.
        const std::shared_ptr<const TRunFolders> folders = RunFolders();
        s.ring = folders->rings[c];
        s.ringRecords = folders->ringRecords[c];
    }
    // Shared, so several threads may copy at once, while EditCfg and CfgLoad, which lock
    // exclusively, wait until all five fields are copied.
    std::shared_lock<std::shared_mutex> locked(CfgChannelLock());
    s.method = Cfg.Pack_Meth[c];
    s.quality = Cfg.Pack_QF[c];
    s.echo = Cfg.Pack_XF[c];
    s.amplitude = Cfg.Pack_AF[c];
    s.minSeconds = Cfg.recMinLen[c];
    return s;
}

TWorkerSettings WorkerSettings()
{
    TWorkerSettings s;
    {
        const std::shared_ptr<const TRunFolders> folders = RunFolders();
        s.dbDir = folders->dbDir;
        // The limits are applied here whatever the snapshot holds: 40 gives 16 and -1 gives 0.
        s.channels = std::clamp(folders->channels, 0, MaxChannels);
    }
    std::shared_lock<std::shared_mutex> locked(CfgChannelLock());
    s.packThreadPriority = Cfg.PackThr_Prior;
    return s;
}

namespace {

const QString ParSelf = QStringLiteral("par.Self");

QString twoDigits(int c)
{
    // Pads to two digits: 3 gives "03" and 12 stays "12".
    return QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// "D:/Rec/db/" stays, "D:/Rec/db" gives "D:/Rec/": the folder part of the text, with a trailing separator.
QString folderPart(const QString& text)
{
    // In "D:/Rec/db/" the last slash is the final character, so the cut takes only the slash,
    // which is then put back. In "D:/Rec/db" the cut takes "db" with it.
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return TCStr::AddBackslashShort(slash < 0 ? QString() : text.left(slash));
}

// The per-channel sections and their "missing key" defaults.
struct ChannelIntSection {
    const char* section;
    // A pointer to member lets one loop in CfgLoad and one in CfgSave serve every array of the
    // table; a new integer array needs only a new row.
    ChannelArray<qint32> TCfg::*field;
    qint32 missingDefault;
};

// These defaults apply when a configuration is loaded but lacks the key. They differ from
// recordDefaults, which serves a start without one: Pack_QF is 90 here and 50 there.
const ChannelIntSection channelIntSections[] = {
    {"Cfg.Pack_Meth", &TCfg::Pack_Meth, 0}, {"Cfg.Pack_QF", &TCfg::Pack_QF, 90},    {"Cfg.Pack_XF", &TCfg::Pack_XF, 32},
    {"Cfg.Pack_AF", &TCfg::Pack_AF, 1},     {"Cfg.recMinLen", &TCfg::recMinLen, 4},
};

const QString PathSection = QStringLiteral("Cfg.smpCBPath");
const QString RecsSection = QStringLiteral("Cfg.smpCBRecs");
// Used when a loaded configuration has no capacity for the channel; recordDefaults gives 10240
// instead.
constexpr qint32 RecsMissingDefault = 102400;

// Why a stored value cannot be taken as a password block; empty when the block was read into `block`.
QString openStoredBlock(TRegFile::BinaryRead read, const QByteArray& stored, TPassBlock& block)
{
    if (read != TRegFile::BinaryRead::Ok)
        return QStringLiteral("it is not a binary value");
    // The size alone selects this path: a value of exactly 294 bytes is read as a plain image and
    // SecretBox::Open is not called.
    if (stored.size() == TPassBlock::BlockBytes)
        return block.FromBytes(stored) ? QString() : QStringLiteral("it is damaged"); // an earlier, unsealed block
    QByteArray plain;
    const SecretBox::OpenResult r = SecretBox::Open(stored, plain);
    // Stays empty on success, which is how the caller tells an opened block from a refused one.
    QString why;
    switch (r) {
    case SecretBox::OpenResult::Ok:
        if (!block.FromBytes(plain))
            why = QStringLiteral("its sealed content has the wrong size");
        break;
    case SecretBox::OpenResult::NoKey:
        why = QStringLiteral("its key file %1 is missing or damaged").arg(SecretBox::DefaultKeyFile());
        break;
    case SecretBox::OpenResult::Damaged: why = QStringLiteral("it is damaged or was sealed with another key"); break;
    case SecretBox::OpenResult::NotSealed:
        why = QStringLiteral("it is neither sealed nor an earlier unsealed block");
        break;
    }
    // The cases leave by break, not by return, so that the opened text is wiped whatever the
    // outcome.
    SecretBox::Wipe(plain);
    return why;
}

// Seals the slots and stores them as "par.Self".
bool writeBlock()
{
    // The image holds the passwords as plain text. It is wiped right after sealing, before the
    // result is looked at, so a failed seal leaves no copy in it either.
    QByteArray image = Cfg.Passwords.ToBytes();
    QByteArray sealed;
    const bool sealedOk = SecretBox::Seal(image, sealed);
    SecretBox::Wipe(image);
    TRegFile reg;
    // The order of the tests matters: when sealing fails, the key is not opened and the value
    // already stored is not overwritten. PassState is not consulted here; that is left to the
    // callers.
    const bool ok = sealedOk && OpenAppKey(reg, true) && reg.WriteBinary(ParSelf, sealed);
    if (!ok)
        ShowErrorAndJournal(QStringLiteral("PasswordsSave"),
                            QStringLiteral("the password block \"par.Self\" could not be stored"));
    return ok;
}
// Pack_K holds doubles, so it cannot be a row of channelIntSections and has its own read and
// write.
const QString KSection = QStringLiteral("Cfg.Pack_K");

} // namespace

// Encodes one character at a time until the next would pass the limit. With 20 bytes, eleven
// two-byte letters keep the first ten.
QByteArray TPassBlock::CutUtf8(const QString& text, int bytes)
{
    QByteArray out;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is two QChars but one character, so both halves are encoded and counted
        // together; encoded apart, neither would give valid text.
        const int len =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QByteArray ch = text.mid(i, len).toUtf8();
        // Stops rather than skips, so the result is a true beginning of the text. With 3 bytes,
        // "ab" followed by a two-byte letter and "c" gives "ab", although "c" would still fit.
        if (out.size() + ch.size() > bytes)
            break;
        out += ch;
        i += len;
    }
    return out;
}

QString TPassBlock::Slot(int slot) const
{
    if (slot < 0 || slot >= SlotCount)
        return {};
    return slots_[size_t(slot)];
}

void TPassBlock::SetSlot(int slot, const QString& password)
{
    // An index outside 0..13 changes nothing, and the caller is not told.
    if (slot < 0 || slot >= SlotCount)
        return;
    // The cut is made already here, so Slot returns the same text before a save and after the next
    // load.
    slots_[size_t(slot)] = QString::fromUtf8(CutUtf8(password, SlotBytes));
}

void TPassBlock::Clear()
{
    for (QString& s : slots_)
        s.clear();
}

QByteArray TPassBlock::ToBytes() const
{
    QByteArray image(BlockBytes, '\0');
    for (int i = 0; i < SlotCount; ++i) {
        const QByteArray text = CutUtf8(slots_[size_t(i)], SlotBytes);
        // Slots lie 21 bytes apart: slot 2 has its length at byte 42 and its text from byte 43.
        // The last one, slot 13, starts at 273 and ends with the image at 293.
        char* p = image.data() + qsizetype(i) * (SlotBytes + 1);
        p[0] = char(text.size());
        memcpy(p + 1, text.constData(), size_t(text.size()));
    }
    return image;
}

bool TPassBlock::FromBytes(const QByteArray& image)
{
    if (image.size() != BlockBytes)
        return false;
    for (int i = 0; i < SlotCount; ++i) {
        const char* p = image.constData() + qsizetype(i) * (SlotBytes + 1);
        // The unsigned cast keeps a length byte of 200 from turning negative where char is signed;
        // the limit then makes it 20, so the read stays inside this slot.
        const int len = qMin(int(quint8(p[0])), SlotBytes);
        // A text cut inside a character (a block written elsewhere) loses the broken tail only.
        const QByteArray raw(p + 1, len);
        // Decoding can lengthen the text, hence the second cut: 19 ASCII letters and half of a
        // two-byte letter decode to 19 letters and a three-byte replacement character, 22 bytes,
        // which is cut back to 19.
        slots_[size_t(i)] = QString::fromUtf8(CutUtf8(QString::fromUtf8(raw), SlotBytes));
    }
    return true;
}

namespace {

// The record's defaults, apart from the passwords; `folders` takes the default folders of the run.
void recordDefaults(TRunFolders& folders)
{
    // Writes into Cfg, so the caller must hold the write lock. The folders only go into the
    // caller's object and take effect when it publishes them.
    const QString dir = IniDir();
    folders.channels = 2;
    folders.dbDir = dir + QStringLiteral("db/");
    Cfg.SJ_Dir = dir + QStringLiteral("SJ/");
    Cfg.WavDir = dir + QStringLiteral("Wav/");
    Cfg.Tmp_Dir = dir + QStringLiteral("Tmp/");
    Cfg.TmpPlay_Dir = dir + QStringLiteral("Tmp/Play/");
    for (int c = 1; c <= MaxChannels; ++c) {
        // Channel 3 gets "buf/03.pkc" in the working folder.
        folders.rings[c] = dir + QStringLiteral("buf/") + twoDigits(c) + QStringLiteral(".pkc");
        folders.ringRecords[c] = 10240;
        Cfg.Pack_QF[c] = 50;
        Cfg.Pack_XF[c] = 32;
        Cfg.Pack_AF[c] = 1;
    }
    // Pack_Meth, recMinLen, Pack_K and the external player fields are not set in this function and
    // keep the values they had.
    Cfg.AdvPage_On = true;
    Cfg.App_Class = 1;
    Cfg.PackThr_Prior = 3;
    Cfg.DBCopy1_T = 50;
    Cfg.DBCopy1_On = false;
    Cfg.DBCopy2_N = 500;
    Cfg.DBCopy2_On = false;
    Cfg.MaxChnl = MaxChannels;
    // Set before the load reports anything, so a DB_Dir or password problem is reported after the
    // journal has its folder.
    SetJournalFolder(Cfg.SJ_Dir);
}

} // namespace

void CfgDefaults()
{
    TRunFolders folders;
    {
        // The inner block ends the lock before the passwords are read: their error report may lead
        // to code that reads the settings, and this mutex cannot be taken twice by one thread.
        std::unique_lock<std::shared_mutex> locked(CfgChannelLock());
        recordDefaults(folders);
    }
    SetRunFolders(std::move(folders));
    // The passwords live apart from the configuration file: a start without one keeps them in effect (and
    // says so when they cannot be opened), rather than running unprotected and storing an empty block.
    PasswordsLoad();
}

void CfgLoad(TRegDisp* sender)
{
    QString dbProblem; // reported once the lock is given up: a box may read the settings
    TRunFolders folders;
    std::unique_lock<std::shared_mutex> locked(CfgChannelLock());
    // The defaults come first because WavDir, DB_Dir and the rings use them as the fallback for a
    // missing key, and because they stand as a whole when there is no INI object.
    recordDefaults(folders);
    const TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (ini) {
        const QString s = QLatin1String(CfgMainSection);
        Cfg.App_Class = ini->ReadInteger(s, QStringLiteral("App_Class"), 1);
        Cfg.PackThr_Prior = ini->ReadInteger(s, QStringLiteral("PackThr_Prior"), 3);
        Cfg.extPlr_On = ini->ReadBool(s, QStringLiteral("extPlr_On"), false);
        Cfg.extPlr_Path = ini->ReadString(s, QStringLiteral("extPlr_Path"), QString());
        Cfg.WavDir = TCStr::IncludeBackslash(ini->ReadString(s, QStringLiteral("WavDir"), Cfg.WavDir));
        folders.channels = ini->ReadInteger(s, QStringLiteral("nChnl"), 2); // 1..16: the store's load keeps it in range
        // From here the fallbacks for the safety copies are 10, on, 100 and off, not the 50, off,
        // 500 and off that recordDefaults has just set.
        Cfg.DBCopy1_T = ini->ReadInteger(s, QStringLiteral("DBCopy1_T"), 10);
        Cfg.DBCopy1_On = ini->ReadBool(s, QStringLiteral("DBCopy1_On"), true);
        Cfg.DBCopy2_N = ini->ReadInteger(s, QStringLiteral("DBCopy2_N"), 100);
        Cfg.DBCopy2_On = ini->ReadBool(s, QStringLiteral("DBCopy2_On"), false);
        ini->ReadInteger(s, QStringLiteral("MaxChnl"), MaxChannels);
        Cfg.MaxChnl = MaxChannels;
        const QString dbText = ini->ReadString(s, QStringLiteral("DB_Dir"), folders.dbDir);
        // Without its trailing slash a name such as "D:/Rec/day.bin/" is still recognised as the
        // file it points to.
        const QString named = dbText.endsWith(QLatin1Char('/')) ? dbText.chopped(1) : dbText;
        // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
        // A link to a folder passes isDir() and is accepted.
        if (!named.isEmpty() && (QFileInfo::exists(named) || QFileInfo(named).isSymLink())
            && !QFileInfo(named).isDir()) {
            // A file, device or FIFO is no database folder (and its folder is not one either): taken as the
            // folder it names, which cannot be made, so no table is written anywhere else; said at once.
            const QString kind = PathKindText(named);
            dbProblem = QStringLiteral("DB_Dir \"%1\" is not a folder (it is %2): no day table is written until "
                                       "it names a folder")
                            .arg(dbText, kind.isEmpty() ? QStringLiteral("a file") : kind);
            folders.dbDir = named + QLatin1Char('/');
        } else {
            // Existing folders and names where nothing exists yet both come here. Only the
            // trailing slash marks the last part as a folder; without it that part is dropped.
            const QString db = folderPart(dbText);
            folders.dbDir = db.isEmpty() ? IniDir() + QStringLiteral("db/") : db;
        }

        for (int c = 1; c <= MaxChannels; ++c) {
            // The keys are plain "1" to "16", without the zero padding of the ring file names.
            const QString key = QString::number(c);
            folders.rings[c] = ini->ReadString(PathSection, key, folders.rings[c]);
            folders.ringRecords[c] = ini->ReadInteger(RecsSection, key, RecsMissingDefault);
            for (const ChannelIntSection& sec : channelIntSections)
                (Cfg.*(sec.field))[c] = ini->ReadInteger(QLatin1String(sec.section), key, sec.missingDefault);
            // Has to follow the loop, which has just stored the file's Pack_XF; whatever the file
            // says, the width is 32.
            Cfg.Pack_XF[c] = 32;
            Cfg.Pack_K[c] = TCStr::TextToFloat(ini->ReadString(KSection, key, QString()), 3.0);
        }
    }
    // Released by hand before publishing and reporting, as in CfgDefaults; the folders are local
    // and need no lock.
    locked.unlock();
    SetRunFolders(std::move(folders));
    if (!dbProblem.isEmpty())
        ShowErrorAndJournal(QStringLiteral("CfgLoad"), dbProblem);
    // Runs without an INI object too, since the block does not depend on the configuration file.
    PasswordsLoad();
}

void CfgSave(TRegDisp* sender)
{
    TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (ini) {
        // One snapshot serves the database folder, the channel count and the rings, so the saved
        // values belong together.
        const std::shared_ptr<const TRunFolders> folders = RunFolders();
        QList<QPair<QString, QString>> single;
        // The folder is written with its final '/', which the next load relies on: "D:/Rec/db"
        // would come back as "D:/Rec/".
        single.append({QStringLiteral("DB_Dir"), folders->dbDir});
        single.append({QStringLiteral("WavDir"), Cfg.WavDir});
        single.append({QStringLiteral("App_Class"), QString::number(Cfg.App_Class)});
        single.append({QStringLiteral("PackThr_Prior"), QString::number(Cfg.PackThr_Prior)});
        single.append({QStringLiteral("extPlr_On"), boolText(Cfg.extPlr_On)});
        single.append({QStringLiteral("extPlr_Path"), Cfg.extPlr_Path});
        single.append({QStringLiteral("nChnl"), QString::number(folders->channels)});
        single.append({QStringLiteral("DBCopy1_T"), QString::number(Cfg.DBCopy1_T)});
        single.append({QStringLiteral("DBCopy1_On"), boolText(Cfg.DBCopy1_On)});
        single.append({QStringLiteral("DBCopy2_N"), QString::number(Cfg.DBCopy2_N)});
        single.append({QStringLiteral("DBCopy2_On"), boolText(Cfg.DBCopy2_On)});
        single.append({QStringLiteral("MaxChnl"), QString::number(MaxChannels)});
        ini->WriteStrings(QLatin1String(CfgMainSection), single);

        QList<QPair<QString, QString>> paths, recs, ks;
        for (int c = 1; c <= MaxChannels; ++c) {
            paths.append({QString::number(c), folders->rings[c]});
            recs.append({QString::number(c), QString::number(folders->ringRecords[c])});
            ks.append({QString::number(c), TZnIniFile::FloatText(Cfg.Pack_K[c])});
        }
        ini->WriteStrings(PathSection, paths);
        ini->WriteStrings(RecsSection, recs);
        // Pack_XF is written as 32 whatever the record holds, matching what CfgLoad puts there.
        for (const ChannelIntSection& sec : channelIntSections) {
            QList<QPair<QString, QString>> values;
            for (int c = 1; c <= MaxChannels; ++c)
                values.append(
                    {QString::number(c), QString::number(sec.field == &TCfg::Pack_XF ? 32 : (Cfg.*(sec.field))[c])});
            ini->WriteStrings(QLatin1String(sec.section), values);
        }
        ini->WriteStrings(KSection, ks);
    }
    // Also runs without an INI object. A failed write is reported by writeBlock, so the result is
    // not needed here.
    PasswordsSave();
}

bool PasswordsLoad()
{
    // Cleared before reading, so the slots of an earlier load do not outlive a block that is
    // missing or cannot be opened.
    Cfg.Passwords.Clear();
    Cfg.PassProblem.clear();
    TRegFile reg;
    QByteArray stored;
    const TRegFile::BinaryRead r =
        OpenAppKey(reg, true) ? reg.ReadBinary(ParSelf, stored) : TRegFile::BinaryRead::Missing;
    if (r == TRegFile::BinaryRead::Missing) {
        Cfg.PassState = TPassBlockState::Absent;
        return true;
    }
    Cfg.PassProblem = openStoredBlock(r, stored, Cfg.Passwords);
    // An earlier, unsealed block holds the passwords as plain text, so the raw value is wiped as
    // well.
    SecretBox::Wipe(stored);
    if (Cfg.PassProblem.isEmpty()) {
        Cfg.PassState = TPassBlockState::Open;
        return true;
    }
    Cfg.Passwords.Clear();
    // This state makes PasswordsSave leave the stored value alone, so it can still be opened once
    // its key is back.
    Cfg.PassState = TPassBlockState::Unreadable;
    // Said at every start until an administrator acts: the passwords may come back with their key.
    ShowErrorAndJournal(QStringLiteral("PasswordsLoad"),
                        QStringLiteral("the password block \"par.Self\" cannot be opened (%1). It is kept as it is; no "
                                       "action asks for a password until its key is restored or an administrator "
                                       "replaces the block")
                            .arg(Cfg.PassProblem));
    return false;
}

bool PasswordsSave()
{
    if (Cfg.PassState == TPassBlockState::NotRead) {
        // Without a load (defaults only) a save may store the slots where nothing is stored yet, never over a block.
        TRegFile reg;
        // Opened without creating, so the question itself adds no key. No key or no value means
        // there is nothing to lose, and the save goes on as Absent.
        if (!OpenAppKey(reg, false) || !reg.ValueExists(ParSelf))
            Cfg.PassState = TPassBlockState::Absent;
    }
    // NotRead at this point means that a stored block was found just above.
    if (Cfg.PassState == TPassBlockState::NotRead || Cfg.PassState == TPassBlockState::Unreadable)
        return true; // the stored block stays as it is
    return writeBlock();
}

TPassBlockState PasswordsState()
{
    return Cfg.PassState;
}

QString PasswordsProblem()
{
    return Cfg.PassProblem;
}

bool ReplaceStoredPasswords()
{
    // Skips the state test of PasswordsSave on purpose. The write comes first: if it fails, state
    // and problem text stay, and later saves still spare the old block.
    if (!writeBlock())
        return false;
    // Must come before the state is changed below, which would hide that an unread or unreadable
    // block was replaced.
    if (Cfg.PassState != TPassBlockState::Open && Cfg.PassState != TPassBlockState::Absent)
        WriteLine(QStringLiteral("The password block \"par.Self\" was replaced by an administrator"));
    // From now on PasswordsSave writes the slots as after a normal load.
    Cfg.PassState = TPassBlockState::Open;
    Cfg.PassProblem.clear();
    return true;
}
