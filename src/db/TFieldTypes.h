#pragma once
// Field types of a table (stored in the descriptors as their ordinal) and sort directions of a field index.

#include <cstdint>
#include <cstring>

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

constexpr bool IsIntegerType(TFieldTypes t)
{
    return t == ftByte || t == ftWord || t == ftDWORD || t == ftInteger;
}
constexpr bool IsDateTimeType(TFieldTypes t)
{
    return t == ftTimeDate || t == ftTime || t == ftDate;
}

// A value stored in a record image or a column (the build targets are little-endian, as the files are).
template <typename T> T LoadLE(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The stored value of a numeric field as a double; 0 for ftString.
inline double NumberAt(TFieldTypes type, const uint8_t* p)
{
    switch (type) {
    case ftByte: return p[0];
    case ftWord: return LoadLE<uint16_t>(p);
    case ftDWORD: return LoadLE<uint32_t>(p);
    case ftInteger: return LoadLE<int32_t>(p);
    case ftString: return 0.0;
    default: return LoadLE<double>(p);
    }
}
