#pragma once
// A field index of a table cursor: the cursor's filtered records ordered by the value of one field.
// Ascending: smaller key first, equal keys by ascending record number; descending reverses both, so the
// order is total. Kept in memory only, always stored ascending (a descending index counts its positions
// from the back), and maintained by binary insertion: records that arrive in key order are appended.

#include "db/TFieldTypes.h"
#include "db/TUnit.h"

#include <vector>

class TPVXTable;

class TIndex {
public:
    TIndex(TPVXTable* table, int fieldPos)
        : table_(table)
        , fieldPos_(fieldPos)
    {
    }

    int FieldPos() const { return fieldPos_; }
    // Takes the cursor's filtered records, reads each key and sorts for the cursor's direction.
    void Build();
    // Adds the filtered entry at filterPos; returns its position in the index, or -1.
    int InsertEntry(int filterPos);
    // Reads the record's key again and moves its entry; returns the new position, or -1 when absent.
    int UpdateEntry(uint32_t recNo);
    void RemoveEntry(int32_t recId);
    void RemoveRecNos(const std::vector<uint32_t>& sorted);
    // Position of a record id, 0 when absent.
    int PositionOfId(int32_t recId) const { return std::max(FindId(recId), 0); }
    int FindId(int32_t recId) const;
    // The entry's record id (0 for an empty index; positions outside the list are brought to its ends).
    int32_t IdOfPosition(int pos) const;
    uint32_t RecNoOfPosition(int pos) const;
    // The record numbers of every position, in the index's direction.
    void RecNos(std::vector<uint32_t>& out) const;
    // Sorts for the direction when it differs from the last sort or the index is stale.
    void SetDirection(TSortDirections direction);
    TSortDirections Direction() const { return dir_; }
    void MarkStale() { stale_ = true; }
    bool Stale() const { return stale_; }
    int Count() const { return int(list_.size()); }
    void Clear();

private:
    TPVXTable* table_;
    int fieldPos_;
    std::vector<TUnit> list_;
    bool stale_ = true;
    TSortDirections dir_ = sdAscending;
    bool isText() const;
    // Ascending key order of two entries (equal keys by record number); text keys are read from the table.
    class Less;
    Less less() const;
    // The list is kept ascending; positions count in the index's direction.
    size_t indexOf(int pos) const;
    int positionOf(size_t index) const;
    size_t lowerBound(const TUnit& unit) const;
    // Index in the list of a record's entry, -1 when absent; with scan a rewritten record's entry is looked for
    // through the whole list.
    int findIndex(int32_t recId, bool scan) const;
    const TUnit& at(int pos) const;
    // The entry of a record with its key read from the table.
    TUnit unitOf(uint32_t recNo, int32_t recId) const;
    void sort();
    int insertSorted(TUnit unit);
};
