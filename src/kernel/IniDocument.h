#pragma once
// The parsed form of an INI file with Windows profile semantics: section and key names compared without regard
// to case, the first section and the first key of a name win, values are raw text (trimmed), every other line
// (comments, blank lines, lines without '=') is kept as it was when the file is written back. Texts are read as
// UTF-8; a line the program does not change is written back byte for byte, so bytes that are not UTF-8 (a title
// in an 8-bit code page) survive every rewrite.
//
// The document keeps the file's bytes once and each line as a place in them; a key or value becomes a QString only
// when it is asked for or set, so a large file costs little more than its own size to hold, parse and write.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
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
    qsizetype SectionCount() const { return qsizetype(sections_.size()); }
    // The names of the sections that start with `prefix` (without regard to case), in file order.
    QStringList SectionNamesStartingWith(const QString& prefix) const;
    QStringList Keys(const QString& section) const;
    QStringList KeyValueLines(const QString& section) const; // "key=value"

    // Names and values written into a file never carry a line break, and a section name never a ']'.
    static QString CleanSectionName(const QString& name);
    static QString CleanKey(const QString& key);
    static QString CleanValue(const QString& value);

private:
    // A line refers to its bytes in text_ until the program sets it; then it holds its key and value itself.
    struct Line {
        qsizetype at = 0; // where its bytes start in text_
        int length = 0; // its bytes (without the terminator)
        int eq = -1; // the offset of its key's '=' when it is a "key=value" line, else -1
        int fresh = -1; // set or added by the program: its index in fresh_, written as key=value
        bool isKey() const { return eq > 0 || fresh >= 0; }
    };
    struct FreshLine {
        QString key;
        QString value;
    };
    // A section's name is a place in text_ (ASCII names, nearly all) or a text of its own (added by the
    // program, or beyond ASCII); its lines are a run of parsed_ until the program adds or removes one of them.
    struct Section {
        qsizetype nameAt = 0;
        int nameLength = 0;
        QString name; // the name when it is not a place in text_
        qsizetype headerAt = 0; // the header line's bytes in text_
        int headerLength = 0;
        bool fresh = false; // added by the program: written as [name]
        bool ownName = false;
        bool owned = false;
        size_t first = 0; // its lines in parsed_ while `owned` is false
        size_t count = 0;
        std::vector<Line> own;
    };
    QString nameOf(const Section& s) const;
    bool nameIs(const Section& s, const QString& name) const;
    size_t hashOf(const Section& s) const;
    static size_t hashOf(QStringView name);
    void indexSection(size_t i) const;
    Section* find(const QString& name);
    const Section* find(const QString& name) const;
    std::span<const Line> linesOf(const Section& s) const;
    std::span<Line> linesOf(Section& s);
    std::vector<Line>& ownLines(Section& s);
    // A section read from the text (its header line's place; its lines follow in parsed_), and a line of it.
    Section& addSection(qsizetype headerAt, int headerLength);
    void addParsed(Section* section, const Line& line);
    QByteArray bytesOf(const Line& l) const { return text_.mid(l.at, l.length); }
    // The key and the value of a key line, as the text shows them (trimmed).
    QString keyOf(const Line& l) const;
    QString valueOf(const Line& l) const;
    bool keyIs(const Line& l, const QString& key) const;
    // The keys of a section's key lines, or "key=value" of each.
    QStringList keyTexts(const QString& section, bool withValues) const;

    QByteArray text_; // the bytes as read (shared with the caller's buffer, never copied)
    std::vector<FreshLine> fresh_;
    std::vector<Line> preamble_;
    std::vector<Line> parsed_; // the lines of every section as read, in file order
    std::vector<Section> sections_;
    // An open-addressing table of the sections by their case-folded name's hash (hash and index in each slot),
    // the first section of a name only, built on first use: a lookup costs the same in a file of a hundred thousand sections as in a
    // small one, and building it allocates one array.
    mutable std::vector<uint64_t> index_;
    mutable size_t indexed_ = 0; // how many sections are in index_
    QByteArray eol_ = "\n";
    bool bom_ = false;
};
