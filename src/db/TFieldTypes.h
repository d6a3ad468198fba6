#pragma once
// Field types of a table (stored in the descriptors as their ordinal) and sort directions of a field index.

#include <cstdint>

enum TFieldTypes : uint8_t {
    ftByte = 0,
    ftWord = 1,
    ftDWORD = 2,
    ftInteger = 3,
    ftDouble = 4,
    ftString = 5,
    ftTimeDate = 6,
    ftTime = 7,
    ftDate = 8,
};

constexpr int kFieldTypeCount = 9;

enum TSortDirections { sdAscending, sdDescending };

// Size in bytes of a value of the type; 0 for ftString (its size comes from the descriptor).
constexpr uint32_t FieldTypeSize(TFieldTypes type)
{
    switch (type) {
    case ftByte: return 1;
    case ftWord: return 2;
    case ftDWORD:
    case ftInteger: return 4;
    case ftDouble:
    case ftTimeDate:
    case ftTime:
    case ftDate: return 8;
    case ftString: return 0;
    }
    return 0;
}

constexpr bool IsIntegerType(TFieldTypes t) { return t == ftByte || t == ftWord || t == ftDWORD || t == ftInteger; }
constexpr bool IsDateTimeType(TFieldTypes t) { return t == ftTimeDate || t == ftTime || t == ftDate; }
