#pragma once
// A language file read into memory: an INI text in which every value is enclosed in a pair of quotes or angle
// brackets ("  Stop  " or <Stop>), so that leading and trailing blanks survive. Section and key names are compared
// without regard to case; the first section and the first key of a name win.
//
// The file is untrusted input: an oversized file is refused, and a value without its enclosing pair counts as
// missing, so a damaged file gives the compiled-in texts rather than mangled ones. A loaded file never changes,
// so any thread may read it.

#include <QHash>
#include <QString>

#include <memory>

class TLngFile {
public:
    // Files larger than this are not language files.
    static constexpr qint64 kMaxBytes = qint64(4) * 1024 * 1024;

    // Reads and parses the file; null when it is missing, unreadable or too large.
    static std::shared_ptr<const TLngFile> Load(const QString& fileName);
    // Parses the text of a language file.
    static std::shared_ptr<const TLngFile> FromBytes(const QByteArray& bytes, const QString& fileName = QString());

    const QString& FileName() const { return fileName_; }

    // The value without its enclosing pair; false when the key is missing or the value is not enclosed.
    bool Read(const QString& section, const QString& key, QString* value) const;
    // Read, or the default.
    QString ReadText(const QString& section, const QString& key, const QString& defaultValue) const;
    // An enclosed or bare whole number; non-zero is true. The default on anything else.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Values that lack their enclosing pair (bare whole numbers, as some flags are written, excepted): a file
    // written without brackets shows here.
    int DamagedValues() const { return damagedValues_; }

    bool HasSection(const QString& section) const;

    // The text between an enclosing pair of quotes (" or ') or angle brackets; false when there is no such pair.
    static bool Unenclose(const QString& raw, QString* inner);

private:
    bool Raw(const QString& section, const QString& key, QString* raw) const;

    QString fileName_;
    QHash<QString, QHash<QString, QString>> sections_; // folded section name -> folded key -> raw value
    int damagedValues_ = 0;
};
