#pragma once
// The column file (".cdc") beside a table: the status byte and every numeric field of each record, stored
// column by column, so that filters, field indexes and a map rebuild read a few compact arrays instead of
// every record of the table. It is derived data: a table works the same without it, and it is rebuilt from
// the table whenever it is missing or may be stale.
//
// Trust: the file names the table it was made for (size, modification time, inode and device after the
// table's last write) and carries a "clean" flag. A writer clears the flag as soon as it takes the file,
// holds the file's lock while it keeps it in step with every write, and sets the flag again with a fresh
// stamp when it closes the table; a crash leaves the flag cleared and the lock gone. An opening uses the file
// when it is clean and its stamp matches the table, or (reading only) while a live writer holds it; a writer
// otherwise builds it anew. A reader that took the file keeps the columns it mapped: after a writer had to
// grow the file (a new file), that reader's columns no longer follow rewrites of its records.
//
// Layout, little-endian: a 64-byte header, then the status column (1 byte per record), then one column per
// numeric field in field order (the field's size per record), each column Capacity entries long.
//   0 magic "SVXCOL01", 8 clean (1) or in use (0), 12 record count, 16 capacity, 20 slot size,
//   24 field count, 28 layout check, 32 table size, 40 table mtime (ns), 48 table inode, 56 table device

#include "db/TFieldTypes.h"
#include "kernel/MappedFile.h"

#include <QString>
#include <cstdint>
#include <sys/stat.h>
#include <vector>

class TTableFields;

class TColumnFile {
public:
    static constexpr int kHeaderSize = 64;

    // One column as the readers see it.
    struct Column {
        const uint8_t* base = nullptr;
        TFieldTypes type = ftWord;
        double NumberAt(uint32_t recNo) const { return ::NumberAt(type, base + size_t(recNo) * FieldTypeSize(type)); }
    };

    TColumnFile() = default;
    ~TColumnFile();
    TColumnFile(const TColumnFile&) = delete;
    TColumnFile& operator=(const TColumnFile&) = delete;

    // Takes the column file of a table that was just opened. images/slotSize/count are the table's record
    // slots as they are on disk, table its descriptor's stat. Never raises: a file that cannot be used is not
    // used, and one that cannot be written is left alone.
    void Attach(const QString& path, const TTableFields& fields, const uint8_t* images, uint32_t slotSize,
                uint32_t count, const struct stat& table, bool writable);
    // Gives the file up. A writer that kept it in step marks it clean for the table as it is now.
    void Detach(const struct stat* tableNow);

    bool Usable() const { return usable_; }
    // A numeric field's column; false when there is none (text field, or no usable file).
    bool ColumnOf(int fieldPos, Column& column) const;
    // The status column (one byte per record), or none without a usable file.
    const uint8_t* Statuses() const;
    // Whether a read ran past the end of the file because another program shortened it.
    bool Shortened() const { return file_.Shortened(); }

    // Keeping a writer's file in step, after the table's own write succeeded. A failed write makes the file
    // unusable for the rest of the opening (it stays marked in use, so it is rebuilt next time).
    void RecordWritten(uint32_t recNo, const uint8_t* image);
    void StatusWritten(uint32_t recNo, uint8_t status);
    void CountChanged(uint32_t count);

    static QString PathFor(const QString& tablePath);

private:
    struct Layout {
        int fieldPos;
        uint32_t imageOffset;
        TFieldTypes type;
    };
    QString path_;
    int fd_ = -1;
    TMappedFile file_;
    bool usable_ = false;
    bool writable_ = false;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t slotSize_ = 0;
    uint32_t fieldCount_ = 0;
    uint32_t layoutCheck_ = 0;
    std::vector<Layout> layout_;
    std::vector<int> columnOfField_; // field position -> index in layout_, -1 for none

    uint64_t columnStart(size_t column, uint32_t capacity) const;
    uint64_t fileSizeFor(uint32_t capacity) const;
    bool trusted(const struct stat& table, uint32_t count, bool writable);
    template <typename Fill> bool replaceFile(uint32_t capacity, Fill fill);
    bool build(const uint8_t* images, uint32_t count, uint32_t capacity);
    bool grow(uint32_t needed);
    bool writeHeader(int fd, bool clean, const struct stat* table);
    bool writeCell(uint64_t pos, const void* bytes, size_t size);
    void disable();
    void close();
};
