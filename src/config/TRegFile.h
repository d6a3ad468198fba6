#pragma once
// The registry of the recorder: one INI file ($XDG_CONFIG_HOME/Pavex/Sorvane-VX.reg) whose sections are key
// paths ("Software\Pavex\<Sorvane-VX>") and whose values are the registry's strings; binary values are stored
// as "hex:" followed by their bytes in hexadecimal.

#include <QByteArray>
#include <QString>

class TRegFile {
public:
    // Opens the registry file (nothing is read or created until a value is used).
    explicit TRegFile(const QString& fileName = DefaultFileName());

    // The per-user registry file: MakerConfigDir() + "Sorvane-VX.reg".
    static QString DefaultFileName();
    const QString& FileName() const { return fileName_; }

    // Opens a key ("\Software\Pavex\<Sorvane-VX>"; leading and doubled backslashes are ignored, names are
    // case-insensitive). Without canCreate a key that holds no values yet is not found.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    bool HasCurrentKey() const { return !section_.isEmpty(); }
    bool KeyExists(const QString& key) const;

    // Values of the current key. Reads without an open key give the default; writes fail.
    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name, const QString& defaultValue) const;
    // Any decimal text is accepted; the default when missing or not a number.
    int ReadInteger(const QString& name, int defaultValue) const;
    bool ReadBool(const QString& name, bool defaultValue) const;
    bool WriteString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int value);
    bool WriteBool(const QString& name, bool value);

    enum class BinaryRead { Missing, Ok, WrongType };
    // A binary value; WrongType when the stored value is not binary or not valid hexadecimal, or longer than
    // maxBytes.
    BinaryRead ReadBinary(const QString& name, QByteArray& out, int maxBytes = 65536) const;
    bool WriteBinary(const QString& name, const QByteArray& bytes);
    bool DeleteValue(const QString& name);

    // "\Software\Pavex\<Sorvane-VX>" -> "Software\Pavex\<Sorvane-VX>".
    static QString SectionOf(const QString& key);

private:
    QString fileName_;
    QString section_;
};
