/*
 * Emulates a registry on top of an INI file, with a key path as the section name. An object holds
 * only the file name and the open key; each access builds its own TZnIniFile, so nothing is
 * buffered here between calls. OpenKey must succeed before values can be reached. The typed reads
 * and writes all go through ReadString and WriteString, so integers, flags and binary data share
 * one text form.
 */
#include "config/TRegFile.h"

#include "platform/AppPaths.h"
#include "kernel/TZnIniFile.h"
#include "platform/Product.h"

namespace {

const QString HexMark = QStringLiteral("hex:");

// Leaves out untouched on failure. " 42 " gives 42, while "12px", an empty text or a number beyond
// the int range fails.
bool parseDecimal(const QString& text, int* out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

TRegFile::TRegFile(const QString& fileName)
    : fileName_(fileName)
{
}

QString TRegFile::DefaultFileName()
{
    return AppPaths::MakerConfigDir() + ProductName() + QStringLiteral(".reg");
}

// Slashes count as backslashes and empty parts vanish, so "/Software\\Pavex/" becomes
// "Software\Pavex". A key of separators only gives an empty section, which OpenKey refuses.
QString TRegFile::SectionOf(const QString& key)
{
    QStringList parts =
        QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

bool TRegFile::KeyExists(const QString& key) const
{
    return TZnIniFile(fileName_).SectionExists(SectionOf(key));
}

// A failed call leaves the previously opened key current, so check the result before using values.
bool TRegFile::OpenKey(const QString& key, bool canCreate)
{
    const QString section = SectionOf(key);
    if (section.isEmpty())
        return false;
    if (!canCreate && !KeyExists(key))
        return false;
    // A key is created with its first value: the INI file keeps no empty sections apart.
    section_ = section;
    return true;
}

void TRegFile::CloseKey()
{
    section_.clear();
}

bool TRegFile::ValueExists(const QString& name) const
{
    return HasCurrentKey() && TZnIniFile(fileName_).ValueExists(section_, name);
}

QString TRegFile::ReadString(const QString& name, const QString& defaultValue) const
{
    if (!HasCurrentKey())
        return defaultValue;
    return TZnIniFile(fileName_).ReadString(section_, name, defaultValue);
}

int TRegFile::ReadInteger(const QString& name, int defaultValue) const
{
    if (!ValueExists(name))
        return defaultValue;
    int v = defaultValue;
    return parseDecimal(ReadString(name, QString()), &v) ? v : defaultValue;
}

// Goes through the integer form: "2" is true and "0" false, but the word "true" is no number and
// gives the default.
bool TRegFile::ReadBool(const QString& name, bool defaultValue) const
{
    return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

// Reads the value back to confirm it. The comparison uses the trimmed value, so losing outer
// blanks is no failure. A false result from the comparison comes after the write, so the stored
// value may already have changed.
bool TRegFile::WriteString(const QString& name, const QString& value)
{
    if (!HasCurrentKey())
        return false;
    TZnIniFile ini(fileName_);
    if (!ini.WriteString(section_, name, value))
        return false;
    // The INI layer never writes a line break; a value that would need one is refused rather than changed.
    return ini.ReadString(section_, name, QString()) == value.trimmed();
}

bool TRegFile::WriteInteger(const QString& name, int value)
{
    return WriteString(name, QString::number(value));
}

bool TRegFile::WriteBool(const QString& name, bool value)
{
    return WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Sets out only for Ok. "hex:0aFF" gives the two bytes 0A and FF, "hex:" alone is a valid empty
// value, and "hex:0aF" is WrongType for its odd digit count.
TRegFile::BinaryRead TRegFile::ReadBinary(const QString& name, QByteArray& out, int maxBytes) const
{
    if (!ValueExists(name))
        return BinaryRead::Missing;
    const QString text = ReadString(name, QString());
    if (!text.startsWith(HexMark, Qt::CaseInsensitive))
        return BinaryRead::WrongType;
    const QString hex = text.mid(HexMark.size());
    if (hex.size() % 2 != 0 || hex.size() / 2 > maxBytes)
        return BinaryRead::WrongType;
    // Each digit is checked first because QByteArray::fromHex skips invalid characters instead of
    // failing, which would give shortened data.
    for (const QChar ch : hex) {
        if (!((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('f'))
              || (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))))
            return BinaryRead::WrongType;
    }
    out = QByteArray::fromHex(hex.toLatin1());
    return BinaryRead::Ok;
}

bool TRegFile::WriteBinary(const QString& name, const QByteArray& bytes)
{
    return WriteString(name, HexMark + QString::fromLatin1(bytes.toHex()));
}

bool TRegFile::DeleteValue(const QString& name)
{
    if (!HasCurrentKey())
        return false;
    return TZnIniFile(fileName_).DeleteKey(section_, name);
}
