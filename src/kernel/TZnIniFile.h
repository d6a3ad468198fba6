#pragma once
// The INI file class of every configuration file (configuration, task, recorded-list, pack-state and language
// files). It holds no state of its own: every operation reads the file (through a process-wide cache that is
// checked against the file's size and time) and every write rewrites the whole file under a temporary name and
// renames it over the old one, under one lock shared by all threads of the process. Section and key names are
// compared without regard to case; a missing key gives the caller's default. Files are UTF-8; bytes that are not
// are read as replacement characters, and lines the program does not change keep their bytes. A file that cannot
// be opened, one that is no regular file (a FIFO, a device, a directory) and one too large to be a configuration
// file (64 MiB) read as empty and are never overwritten by a write; the problem is reported once through the
// error notifier (journal or box) and Problem() tells it.
//
// A configuration file a person may link on purpose keeps its link: the link's target is rewritten when it is a
// regular file, anything else behind the link is refused. A file the program generates whole (recorded lists,
// pack state, request files) is never written through a link: a link at its path is replaced by the new file.

#include <QPair>

#include <functional>
#include <QString>
#include <QStringList>
#include <QList>

#include <memory>

class IniDocument;

class TZnIniFile {
public:
    enum class Kind {
        Configuration, // ".CFQ", ".tsk", the registry file, language files
        Generated, // recorded lists, pack state, request files
    };
    explicit TZnIniFile(const QString& fileName, Kind kind = Kind::Configuration);
    const QString& FileName() const { return fileName_; }
    // Why the file reads as empty (not a regular file, unreadable, too large); empty when it is fine or simply
    // missing.
    QString Problem() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);
    // Decimal, or hexadecimal with "$" or "0x"; the default on anything else or on overflow.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool WriteInteger(const QString& section, const QString& key, int value);
    qint64 ReadInt64(const QString& section, const QString& key, qint64 defaultValue) const;
    bool WriteInt64(const QString& section, const QString& key, qint64 value);
    // Stored as 0 and 1; any non-zero number reads as true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool WriteBool(const QString& section, const QString& key, bool value);
    // Both "2.5" and "2,5" read as 2.5; the default on an empty or bad value.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    // The fixed 23-character scientific form: 20 is stored as " 2.00000000000000E+0001".
    bool WriteFloat(const QString& section, const QString& key, double value);
    // OLE date values stored as "yyyy/mm/dd hh:nn:ss" (a date alone or a time alone also reads).
    double ReadDateTime(const QString& section, const QString& key, double defaultValue) const;
    bool WriteDateTime(const QString& section, const QString& key, double value);

    using KeyValues = QList<QPair<QString, QString>>;
    // Several keys of one section in one rewrite of the file.
    bool WriteStrings(const QString& section, const KeyValues& values);
    // Several sections, each with several keys, in one rewrite of the file, applied in the order given (a new
    // section is added after the existing ones). A reader of the file sees all of them or none.
    bool WriteSections(const QList<QPair<QString, KeyValues>>& sections);

    QStringList ReadSection(const QString& section) const; // the key names
    QStringList ReadSections() const; // the section names
    qsizetype SectionCount() const; // how many sections the file holds (without making their names)
    QStringList ReadSectionsStartingWith(const QString& prefix) const; // those starting with prefix (any case)
    QStringList ReadSectionValues(const QString& section) const; // "key=value" lines
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

    // The fixed-format texts, also used where a value is written into a file by other means.
    static QString FloatText(double value);
    static QString DateTimeText(double oleDate);
    static bool ParseDateTime(const QString& text, double* oleDate);

    // Forgets every cached file (tests that rewrite files behind the class's back within one clock tick).
    static void DropCache();

    // A batch: from BeginBatch until CommitBatch, the writes of this object change the file's text in memory
    // only, and its reads see them; CommitBatch rewrites the file once, whatever its size and however many keys
    // were written. A save that writes many sections is one rewrite. Other objects on the same file see the file
    // as it was until the commit. An object destroyed with its batch open writes nothing. Copies of the object
    // share its batch.
    // A batch that will only be read (and never committed) keeps the cached text too (`ForReading`): the next
    // batch on the file, the save after a load, then starts without reading and parsing the file again.
    enum class BatchUse { ForWriting, ForReading };
    void BeginBatch(BatchUse use = BatchUse::ForWriting);
    bool InBatch() const { return batch_ != nullptr; }
    // Writes the batch (nothing when nothing changed) and ends it. False when the file could not be written or
    // could not be read when the batch began (it is then left as it was); `why` then names the file and the cause.
    bool CommitBatch(QString* why = nullptr);

    struct Batch;

private:
    bool modify(const std::function<bool(IniDocument&)>& change);

    QString fileName_;
    Kind kind_;
    std::shared_ptr<Batch> batch_;
};
