#pragma once
// Entries of the record map, of filtered lists and of field indexes.

#include "db/TVariant.h"

#include <cstdint>
#include <vector>

// A live record: its slot number in the table file and its record id (fixed while the table is open).
struct TMapEntry {
    uint32_t RecNo = 0;
    int32_t RecId = 0;
};

// A field index entry: a record with its sort key. A numeric key is kept here; a text key is read from the
// table when entries are compared (the records are mapped), so an entry stays 16 plain bytes that a sort
// moves cheaply.
struct TUnit {
    double Number = 0; // numeric fields
    uint32_t RecNo = 0;
    int32_t RecId = 0;
};

// Lists of map entries (record map, filtered lists).
using TMapList = std::vector<TMapEntry>;
