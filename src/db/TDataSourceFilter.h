#pragma once
// The record map of a table: its live records in ascending record number, each with a record id that stays
// fixed while the table is open (ids ascend with the record numbers). Kept in the ".dnx" file beside the
// table so that opening a table needs no scan for deleted slots.
//
// ".dnx": word A (0), entry count, word B (0), check value (A + count + B), 16 zero bytes, then the record
// number of each entry (4 bytes each), all little-endian.

#include "db/TUnit.h"

#include <QByteArray>
#include <QString>
#include <vector>

class TDataSourceFilter {
public:
    static constexpr int kHeaderSize = 32;

    // Parses map file bytes. recordCount is the table's record count: every listed record number must lie
    // below it and the numbers must ascend. Raises EOpenCreateError naming path when the bytes are damaged.
    static std::vector<uint32_t> Parse(const QByteArray& bytes, uint32_t recordCount, const QString& path);
    // The file image of a list of record numbers.
    static QByteArray Encode(const TMapList& entries);

    void SetPath(const QString& path) { path_ = path; }
    const QString& Path() const { return path_; }

    // Reads the map file (ids become 0, 1, 2, ...). Raises EOpenCreateError for a damaged file.
    void Load(uint32_t recordCount);
    // Writes the map file: only the new tail and the header when nothing was removed since the last save,
    // otherwise the whole file through a temporary file renamed over the old one. EDataWriteError on failure.
    void Save();
    void Clear();

    int Count() const { return int(entries_.size()); }
    const TMapEntry& At(int pos) const { return entries_[size_t(pos)]; }
    const TMapList& Entries() const { return entries_; }

    void AddEntry(uint32_t recNo, int32_t recId);
    void Reserve(size_t count) { entries_.reserve(count); }
    // Removes the entry of that record number; false when there is none.
    bool RemoveEntry(uint32_t recNo);
    // Removes every entry whose record number is in the sorted list, in one pass.
    void RemoveSorted(const std::vector<uint32_t>& sortedRecNos);

    // Binary searches; -1 when nothing matches.
    int FindRecNo(uint32_t recNo) const;
    int FindId(int32_t recId) const;
    // The lookups of the map's interface: 0 when nothing matches.
    int PositionOfRecNo(uint32_t recNo) const;
    int32_t IdOfRecNo(uint32_t recNo) const;
    uint32_t RecNoOfId(int32_t recId) const;
    int PositionOfId(int32_t recId) const;

    bool Changed() const { return changed_; }
    void MarkChanged()
    {
        changed_ = true;
        prefixOnDisk_ = false;
    }

private:
    QString path_;
    TMapList entries_;
    bool changed_ = false;
    // The file on disk holds exactly the first savedCount_ entries of the list (nothing was removed since).
    bool prefixOnDisk_ = false;
    size_t savedCount_ = 0;
};
