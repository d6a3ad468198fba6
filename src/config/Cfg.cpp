#include "config/Cfg.h"

#include "config/ConfigStore.h"
#include "config/TRegDisp.h"
#include "config/TRegFile.h"
#include "platform/secret/SecretBox.h"
#include "shell/journal/Journal.h"
#include "shell/kernel/TCStr.h"
#include "shell/kernel/TZnIniFile.h"

#include <QList>
#include <QPair>

TCfg Cfg;

namespace {

const QString ParSelf = QStringLiteral("par.Self");

QString twoDigits(int c)
{
    return QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// "D:/Rec/db/" stays, "D:/Rec/db" gives "D:/Rec/": the folder part of the text, with a trailing separator.
QString folderPart(const QString& text)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : text.left(slash);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char(':')))
        folder += QLatin1Char('/');
    return folder;
}

// The per-channel sections and their "missing key" defaults.
struct ChannelIntSection {
    const char* section;
    ChannelArray<qint32> TCfg::*field;
    qint32 missingDefault;
};

const ChannelIntSection channelIntSections[] = {
    {"Cfg.smpCBRecs", &TCfg::smpCBRecs, 102400},
    {"Cfg.Pack_Meth", &TCfg::Pack_Meth, 0},
    {"Cfg.Pack_QF", &TCfg::Pack_QF, 90},
    {"Cfg.Pack_XF", &TCfg::Pack_XF, 32},
    {"Cfg.Pack_AF", &TCfg::Pack_AF, 1},
    {"Cfg.recMinLen", &TCfg::recMinLen, 4},
};

const QString PathSection = QStringLiteral("Cfg.smpCBPath");
const QString KSection = QStringLiteral("Cfg.Pack_K");

} // namespace

QByteArray TPassBlock::CutUtf8(const QString& text, int bytes)
{
    QByteArray out;
    for (int i = 0; i < text.size();) {
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QByteArray ch = text.mid(i, len).toUtf8();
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
    if (slot < 0 || slot >= SlotCount)
        return;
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
        char* p = image.data() + i * (SlotBytes + 1);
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
        const char* p = image.constData() + i * (SlotBytes + 1);
        const int len = qMin(int(quint8(p[0])), SlotBytes);
        // A text cut inside a character (a block written elsewhere) loses the broken tail only.
        const QByteArray raw(p + 1, len);
        slots_[size_t(i)] = QString::fromUtf8(CutUtf8(QString::fromUtf8(raw), SlotBytes));
    }
    return true;
}

void CfgDefaults()
{
    const QString dir = IniDir();
    Cfg.nChnl = 2;
    Cfg.DB_Dir = dir + QStringLiteral("db/");
    Cfg.SJ_Dir = dir + QStringLiteral("SJ/");
    Cfg.WavDir = dir + QStringLiteral("Wav/");
    Cfg.Tmp_Dir = dir + QStringLiteral("Tmp/");
    Cfg.TmpPlay_Dir = dir + QStringLiteral("Tmp/Play/");
    for (int c = 1; c <= MaxChannels; ++c) {
        Cfg.smpCBPath[c] = dir + QStringLiteral("buf/") + twoDigits(c) + QStringLiteral(".pkc");
        Cfg.smpCBRecs[c] = 10240;
        Cfg.Pack_QF[c] = 50;
        Cfg.Pack_XF[c] = 32;
        Cfg.Pack_AF[c] = 1;
    }
    Cfg.AdvPage_On = true;
    Cfg.App_Class = 1;
    Cfg.PackThr_Prior = 3;
    Cfg.DBCopy1_T = 50;
    Cfg.DBCopy1_On = false;
    Cfg.DBCopy2_N = 500;
    Cfg.DBCopy2_On = false;
    Cfg.MaxChnl = MaxChannels;
    Cfg.Passwords.Clear();
    SetJournalFolder(Cfg.SJ_Dir);
}

void CfgLoad(TRegDisp* sender)
{
    CfgDefaults();
    const TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (ini) {
        const QString s = QLatin1String(CfgMainSection);
        Cfg.App_Class = ini->ReadInteger(s, QStringLiteral("App_Class"), 1);
        Cfg.PackThr_Prior = ini->ReadInteger(s, QStringLiteral("PackThr_Prior"), 3);
        Cfg.extPlr_On = ini->ReadBool(s, QStringLiteral("extPlr_On"), false);
        Cfg.extPlr_Path = ini->ReadString(s, QStringLiteral("extPlr_Path"), QString());
        Cfg.WavDir = TCStr::IncludeBackslash(ini->ReadString(s, QStringLiteral("WavDir"), Cfg.WavDir));
        Cfg.nChnl = ini->ReadInteger(s, QStringLiteral("nChnl"), 2);
        // A channel count outside 1..16 would index past the channel arrays.
        if (Cfg.nChnl < 1 || Cfg.nChnl > MaxChannels)
            Cfg.nChnl = 2;
        Cfg.DBCopy1_T = ini->ReadInteger(s, QStringLiteral("DBCopy1_T"), 10);
        Cfg.DBCopy1_On = ini->ReadBool(s, QStringLiteral("DBCopy1_On"), true);
        Cfg.DBCopy2_N = ini->ReadInteger(s, QStringLiteral("DBCopy2_N"), 100);
        Cfg.DBCopy2_On = ini->ReadBool(s, QStringLiteral("DBCopy2_On"), false);
        ini->ReadInteger(s, QStringLiteral("MaxChnl"), MaxChannels);
        Cfg.MaxChnl = MaxChannels;
        const QString db = folderPart(ini->ReadString(s, QStringLiteral("DB_Dir"), Cfg.DB_Dir));
        Cfg.DB_Dir = db.isEmpty() ? IniDir() + QStringLiteral("db/") : db;

        for (int c = 1; c <= MaxChannels; ++c) {
            const QString key = QString::number(c);
            Cfg.smpCBPath[c] = ini->ReadString(PathSection, key, Cfg.smpCBPath[c]);
            for (const ChannelIntSection& sec : channelIntSections)
                (Cfg.*(sec.field))[c] = ini->ReadInteger(QLatin1String(sec.section), key, sec.missingDefault);
            Cfg.Pack_XF[c] = 32;
            Cfg.Pack_K[c] = TCStr::TextToFloat(ini->ReadString(KSection, key, QString()), 3.0);
        }
    }
    PasswordsLoad();
}

void CfgSave(TRegDisp* sender)
{
    TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (ini) {
        QList<QPair<QString, QString>> single;
        single.append({QStringLiteral("DB_Dir"), Cfg.DB_Dir});
        single.append({QStringLiteral("WavDir"), Cfg.WavDir});
        single.append({QStringLiteral("App_Class"), QString::number(Cfg.App_Class)});
        single.append({QStringLiteral("PackThr_Prior"), QString::number(Cfg.PackThr_Prior)});
        single.append({QStringLiteral("extPlr_On"), boolText(Cfg.extPlr_On)});
        single.append({QStringLiteral("extPlr_Path"), Cfg.extPlr_Path});
        single.append({QStringLiteral("nChnl"), QString::number(Cfg.nChnl)});
        single.append({QStringLiteral("DBCopy1_T"), QString::number(Cfg.DBCopy1_T)});
        single.append({QStringLiteral("DBCopy1_On"), boolText(Cfg.DBCopy1_On)});
        single.append({QStringLiteral("DBCopy2_N"), QString::number(Cfg.DBCopy2_N)});
        single.append({QStringLiteral("DBCopy2_On"), boolText(Cfg.DBCopy2_On)});
        single.append({QStringLiteral("MaxChnl"), QString::number(MaxChannels)});
        ini->WriteStrings(QLatin1String(CfgMainSection), single);

        QList<QPair<QString, QString>> paths, ks;
        for (int c = 1; c <= MaxChannels; ++c) {
            paths.append({QString::number(c), Cfg.smpCBPath[c]});
            ks.append({QString::number(c), TZnIniFile::FloatText(Cfg.Pack_K[c])});
        }
        ini->WriteStrings(PathSection, paths);
        for (const ChannelIntSection& sec : channelIntSections) {
            QList<QPair<QString, QString>> values;
            for (int c = 1; c <= MaxChannels; ++c)
                values.append({QString::number(c), QString::number(sec.field == &TCfg::Pack_XF ? 32 : (Cfg.*(sec.field))[c])});
            ini->WriteStrings(QLatin1String(sec.section), values);
        }
        ini->WriteStrings(KSection, ks);
    }
    PasswordsSave();
}

bool PasswordsLoad()
{
    Cfg.Passwords.Clear();
    TRegFile reg;
    if (!OpenAppKey(reg, true))
        return true;
    QByteArray stored;
    const TRegFile::BinaryRead r = reg.ReadBinary(ParSelf, stored);
    if (r == TRegFile::BinaryRead::Missing)
        return true;
    bool ok = false;
    if (r == TRegFile::BinaryRead::Ok) {
        if (stored.size() == TPassBlock::BlockBytes) {
            ok = Cfg.Passwords.FromBytes(stored); // an unprotected block of an earlier version
        } else {
            QByteArray plain;
            if (SecretBox::Open(stored, plain) == SecretBox::OpenResult::Ok)
                ok = Cfg.Passwords.FromBytes(plain);
            SecretBox::Wipe(plain);
        }
    }
    SecretBox::Wipe(stored);
    if (!ok) {
        Cfg.Passwords.Clear();
        WriteLine(QStringLiteral("Password block \"par.Self\" is damaged or cannot be unprotected: passwords are empty"));
    }
    return ok;
}

bool PasswordsSave()
{
    QByteArray image = Cfg.Passwords.ToBytes();
    QByteArray sealed;
    const bool sealedOk = SecretBox::Seal(image, sealed);
    SecretBox::Wipe(image);
    TRegFile reg;
    const bool ok = sealedOk && OpenAppKey(reg, true) && reg.WriteBinary(ParSelf, sealed);
    if (!ok)
        WriteLine(QStringLiteral("Password block \"par.Self\" could not be stored"));
    return ok;
}
