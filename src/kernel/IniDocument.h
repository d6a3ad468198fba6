#pragma once
// The parsed form of an INI file with Windows profile semantics: section and key names compared without regard
// to case, the first section and the first key of a name win, values are raw text (trimmed), every other line
// (comments, blank lines, lines without '=') is kept as it was when the file is written back. Texts are read as
// UTF-8; a line the program does not change is written back byte for byte, so bytes that are not UTF-8 (a title
// in an 8-bit code page) survive every rewrite.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class IniDocument {
public:
    static IniDocument Parse(const QByteArray& bytes);
    QByteArray Serialize() const;

    // Null QString when the key is missing.
    QString Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    bool RemoveKey(const QString& section, const QString& key);
    bool RemoveSection(const QString& section);

    bool HasSection(const QString& section) const;
    QStringList SectionNames() const;
    QStringList Keys(const QString& section) const;
    QStringList KeyValueLines(const QString& section) const; // "key=value"

    // Names and values written into a file never carry a line break, and a section name never a ']'.
    static QString CleanSectionName(const QString& name);
    static QString CleanKey(const QString& key);
    static QString CleanValue(const QString& value);

private:
    struct Line {
        QByteArray raw; // the line's bytes as read (without its terminator), used while fresh is false
        bool fresh = false; // set or added by the program: written as key=value
        QString key;        // empty for lines that are not "key=value"
        QString value;
        bool isKey() const { return !key.isEmpty(); }
    };
    struct Section {
        QString name;
        QByteArray header; // the header line's bytes as read
        bool fresh = false; // added by the program: written as [name]
        std::vector<Line> lines;
    };
    Section* find(const QString& name);
    const Section* find(const QString& name) const;

    std::vector<Line> preamble_;
    std::vector<Section> sections_;
    // Case-folded section name -> index of its first section, built on first use: a lookup costs the same in a
    // file of a hundred thousand sections as in a small one.
    mutable QHash<QString, size_t> index_;
    mutable bool indexed_ = false;
    QByteArray eol_ = "\n";
    bool bom_ = false;
};
