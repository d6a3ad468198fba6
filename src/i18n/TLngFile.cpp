/*
 * Turns the INI text of a language file into a hash of sections and keys and answers reads from
 * it. Load checks the file and hands its bytes to FromBytes, which fills a new object and gives it
 * out as const. Values are stored raw, with their enclosing pair; Read strips the pair at each
 * lookup by way of Raw and Unenclose.
 */
#include "i18n/TLngFile.h"

#include "platform/files/SafeFile.h"
#include "kernel/IniDocument.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Used both when storing and when looking up; a name folded on one side only would not be found.
QString Fold(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

} // namespace

std::shared_ptr<const TLngFile> TLngFile::Load(const QString& fileName)
{
    if (fileName.isEmpty())
        return nullptr;
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > kMaxBytes)
        return nullptr;
    // Only a regular file, without blocking, and no more than the cap even when it grows after the check.
    QByteArray bytes;
    if (!ReadRegularFile(fileName, &bytes, nullptr, kMaxBytes))
        return nullptr;
    return FromBytes(bytes, fileName);
}

std::shared_ptr<const TLngFile> TLngFile::FromBytes(const QByteArray& bytes, const QString& fileName)
{
    auto lng = std::make_shared<TLngFile>();
    lng->fileName_ = fileName;
    const IniDocument doc = IniDocument::Parse(bytes);
    for (const QString& section : doc.SectionNames()) {
        const QString folded = Fold(section);
        if (lng->sections_.contains(folded))
            continue; // the first section of a name wins
        QHash<QString, QString>& values = lng->sections_[folded];
        for (const QString& line : doc.KeyValueLines(section)) {
            // The first '=' splits the line, so a value may hold more of them.
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString key = Fold(line.left(eq));
            if (values.contains(key))
                continue;
            const QString raw = line.mid(eq + 1);
            bool number = false;
            raw.toLongLong(&number);
            // A bare 1 is a flag and no damage. A bare Stop is counted yet still stored: Read
            // refuses it and ReadBool falls back to its default.
            if (!number && !Unenclose(raw, nullptr))
                ++lng->damagedValues_;
            values.insert(key, raw);
        }
    }
    return lng;
}

bool TLngFile::Unenclose(const QString& raw, QString* inner)
{
    // A lone quote character would otherwise pass as both ends of a pair.
    if (raw.size() < 2)
        return false;
    const QChar first = raw.front();
    const QChar last = raw.back();
    const bool enclosed = (first == QLatin1Char('"') && last == QLatin1Char('"'))
        || (first == QLatin1Char('\'') && last == QLatin1Char('\''))
        || (first == QLatin1Char('<') && last == QLatin1Char('>'));
    if (!enclosed)
        return false;
    if (inner)
        *inner = raw.mid(1, raw.size() - 2);
    return true;
}

bool TLngFile::HasSection(const QString& section) const
{
    return sections_.contains(Fold(section));
}

bool TLngFile::Raw(const QString& section, const QString& key, QString* raw) const
{
    const auto s = sections_.constFind(Fold(section));
    if (s == sections_.constEnd())
        return false;
    const auto v = s->constFind(Fold(key));
    if (v == s->constEnd())
        return false;
    *raw = *v;
    return true;
}

bool TLngFile::Read(const QString& section, const QString& key, QString* value) const
{
    QString raw;
    return Raw(section, key, &raw) && Unenclose(raw, value);
}

QString TLngFile::ReadText(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString value;
    return Read(section, key, &value) ? value : defaultValue;
}

bool TLngFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    QString raw;
    if (!Raw(section, key, &raw))
        return defaultValue;
    QString text = raw;
    // Without a pair, text keeps the raw value, so a bare 1 and an enclosed 1 both give true.
    Unenclose(raw, &text);
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    return ok ? number != 0 : defaultValue;
}
