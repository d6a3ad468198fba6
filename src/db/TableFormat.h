#pragma once
// The bytes of a table file: the 32-byte header, the field descriptors and the header checksum.
// All integers little-endian.

#include "db/TTableFields.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TTableHeader {
    uint32_t DataOffset = 0; // byte position of record slot 0 (32 + descriptor area)
    uint32_t RecordCount = 0; // record slots, deleted ones included
    uint32_t RecordLength = 0; // sum of the field sizes, status byte not included
    uint32_t FieldCount = 0;
    uint32_t Checksum = 0;
    uint32_t CountCopy = 0; // copy of the record count taken at every header write
    uint8_t Reserved[8] = {};
};

namespace TableFormat {

constexpr uint32_t kHeaderSize = 32;
// Bounds that keep a damaged header from asking for absurd amounts of memory.
constexpr uint32_t kMaxDescriptorArea = 1u << 20;
constexpr uint32_t kMaxRecordLength = 1u << 20;
constexpr uint32_t kMaxFieldCount = 4096;

TTableHeader DecodeHeader(const uint8_t* bytes);
void EncodeHeader(const TTableHeader& header, uint8_t* bytes);

// The header checksum over the header values and the descriptor area (the bytes from offset 32 up to the data
// offset). False when no checksum can match: the record count differs from its copy or the data offset lies
// below 32.
bool Checksum(const TTableHeader& header, const QByteArray& descriptorArea, uint32_t& sum);

// The descriptor area written for a list of field definitions.
QByteArray EncodeDescriptors(const TTableFields& fields);

// Reads the descriptors into fields (names, types, sizes, offsets from 1). Raises EOpenCreateError naming the
// file when a descriptor runs past the area, a type is unknown, a size is zero or too large, or the sizes do
// not add up to the header's record length.
void DecodeDescriptors(const QByteArray& area, const TTableHeader& header, TTableFields& fields, const QString& path);

// "Error on open of database '<path>'. <reason>"
QString OpenErrorText(const QString& path, const QString& reason);

} // namespace TableFormat
