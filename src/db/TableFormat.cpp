/*
 * Converts between the bytes at the start of a table file and their form in memory: a 32-byte
 * header and the field descriptors behind it. Reading goes from DecodeHeader, which takes the
 * values as they are, to DecodeDescriptors, which holds them against their limits and against each
 * other. Writing needs EncodeDescriptors first, since the length of its area decides the data
 * offset that the header and the checksum contain. The functions share no state.
 */
#include "db/TableFormat.h"

#include "db/DbErrors.h"

#include <cstring>

namespace TableFormat {

static uint32_t get32(const uint8_t* p)
{
    // The cast comes before the shift because a byte promotes to signed int, where a shift by 24
    // could reach the sign bit. The bytes 20 01 00 00 (hex) give 0x120, or 288.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

TTableHeader DecodeHeader(const uint8_t* b)
{
    TTableHeader h;
    h.DataOffset = get32(b);
    h.RecordCount = get32(b + 4);
    h.RecordLength = get32(b + 8);
    h.FieldCount = get32(b + 12);
    h.Checksum = get32(b + 16);
    h.CountCopy = get32(b + 20);
    std::memcpy(h.Reserved, b + 24, 8);
    return h;
}

// Writes Checksum and CountCopy as they stand, so the caller sets both beforehand; b needs room
// for 32 bytes.
void EncodeHeader(const TTableHeader& h, uint8_t* b)
{
    put32(b, h.DataOffset);
    put32(b + 4, h.RecordCount);
    put32(b + 8, h.RecordLength);
    put32(b + 12, h.FieldCount);
    put32(b + 16, h.Checksum);
    put32(b + 20, h.CountCopy);
    std::memcpy(b + 24, h.Reserved, 8);
}

bool Checksum(const TTableHeader& h, const QByteArray& area, uint32_t& out)
{
    if (h.RecordCount != h.CountCopy || h.DataOffset < kHeaderSize)
        return false;
    uint32_t sum = h.DataOffset + h.RecordCount + h.RecordLength + h.FieldCount;
    // A last odd byte stays out of the sum: with a data offset of 39 the 7 descriptor bytes count
    // as 3 words.
    const uint64_t words = (uint64_t(h.DataOffset) - kHeaderSize) / 2;
    const auto* p = reinterpret_cast<const uint8_t*>(area.constData());
    for (uint64_t i = 0; i < words && 2 * i + 1 < uint64_t(area.size()); ++i) {
        sum += uint32_t(p[2 * i]) | uint32_t(p[2 * i + 1]) << 8;
        // Folding keeps the sum at 0xFFFF0000 or below, so the next word, at most 0xFFFF, cannot
        // wrap it; 0xFFFF0001 becomes 0xFFFF.
        if (sum > 0xFFFF0000u)
            sum >>= 16;
    }
    out = sum;
    return true;
}

// A text field AB of size 20 takes 8 bytes: two for the name, the 0, the type and four for the
// size. Other types store no size, as decoding takes it from FieldTypeSize.
QByteArray EncodeDescriptors(const TTableFields& fields)
{
    QByteArray area;
    for (int i = 0; i < fields.Count(); ++i) {
        const TField* f = fields[i];
        area += f->FieldName.toUtf8();
        area += char(0);
        area += char(f->FieldType());
        if (f->FieldType() == ftString) {
            uint8_t size[4];
            put32(size, f->FieldSize);
            area += QByteArray(reinterpret_cast<const char*>(size), 4);
        }
    }
    return area;
}

QString OpenErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Error on open of database '%1'. %2").arg(path, reason);
}

void DecodeDescriptors(const QByteArray& area, const TTableHeader& h, TTableFields& fields, const QString& path)
{
    fields.Clear();
    const auto* p = reinterpret_cast<const uint8_t*>(area.constData());
    const qsizetype end = area.size();
    // Each descriptor takes at least two bytes (an empty name's 0 and the type).
    if (h.FieldCount == 0 || h.FieldCount > kMaxFieldCount || uint64_t(h.FieldCount) * 2 > uint64_t(end))
        throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid field count %1").arg(h.FieldCount)));
    if (h.RecordLength == 0 || h.RecordLength > kMaxRecordLength)
        throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid record length %1").arg(h.RecordLength)));
    qsizetype pos = 0;
    // offset - 1 is the sum of the sizes so far: sizes 4 and 10 get offsets 1 and 5 and end at 15,
    // which matches a record length of 14.
    uint64_t offset = 1;
    for (uint32_t i = 0; i < h.FieldCount; ++i) {
        const void* zero = pos < end ? std::memchr(p + pos, 0, size_t(end - pos)) : nullptr;
        if (!zero)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Field descriptors run past the data offset")));
        const qsizetype nameEnd = static_cast<const uint8_t*>(zero) - p;
        const QString name = QString::fromUtf8(area.constData() + pos, nameEnd - pos);
        pos = nameEnd + 1;
        if (pos >= end)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Field descriptors run past the data offset")));
        const uint8_t type = p[pos++];
        if (type >= kFieldTypeCount)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Unknown field type %1").arg(type)));
        uint32_t size = FieldTypeSize(TFieldTypes(type));
        if (type == ftString) {
            if (pos + 4 > end)
                throw EOpenCreateError(
                    OpenErrorText(path, QStringLiteral("Field descriptors run past the data offset")));
            size = get32(p + pos);
            pos += 4;
            if (size == 0 || size > kMaxRecordLength)
                throw EOpenCreateError(
                    OpenErrorText(path, QStringLiteral("Invalid size %1 of field '%2'").arg(size).arg(name)));
        }
        TField* f = fields.Add(name, TFieldTypes(type), size);
        f->Offset = int(offset);
        offset += size;
        // The sum is already too large, so the check after the loop raises the error.
        if (offset - 1 > h.RecordLength)
            break;
    }
    if (offset - 1 != h.RecordLength || uint32_t(fields.Count()) != h.FieldCount) {
        fields.Clear();
        throw EOpenCreateError(OpenErrorText(
            path, QStringLiteral("The field sizes do not match the record length %1").arg(h.RecordLength)));
    }
}

} // namespace TableFormat
