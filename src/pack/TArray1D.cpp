/*
 * Holds elements of a type chosen at run time, addressed by indices from lo_ to hi_. GetInt,
 * SetInt, GetFloat and SetFloat check the index in Element, find the address in ElementAt and
 * convert in the Read and Write methods according to the element's Kind. The memory starts at
 * base_ and is storageBytes_ long, while data_ marks the window in use, which Rebase can move.
 * Element checks against the window; the bulk operations check against the whole storage, so they
 * can reach beyond hi_.
 */
#include "pack/TArray1D.h"

#include "kernel/RingFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

enum class Kind { I8, U8, I16, U16, I32, I64, F32, F64, F80, Raw };

// Several codes share one Kind and differ only outside the conversions, such as ElBytePadded in
// its row stride. An unknown code throws, which also stops the constructor.
Kind kindOf(quint8 code)
{
    switch (code) {
    case TArray1D::ElInt8: return Kind::I8;
    case TArray1D::ElBytePadded:
    case TArray1D::ElByte:
    case TArray1D::ElByteBorrowed: return Kind::U8;
    case TArray1D::ElInt16:
    case TArray1D::ElInt16b: return Kind::I16;
    case TArray1D::ElUInt16: return Kind::U16;
    case TArray1D::ElInt32:
    case TArray1D::ElInt32b:
    case TArray1D::ElInt32c: return Kind::I32;
    case TArray1D::ElInt64: return Kind::I64;
    case TArray1D::ElFloat:
    case TArray1D::ElFloatb: return Kind::F32;
    case TArray1D::ElDouble:
    case TArray1D::ElDoubleb:
    case TArray1D::ElDoublec: return Kind::F64;
    case TArray1D::ElExtended:
    case TArray1D::ElExtendedb: return Kind::F80;
    case TArray1D::ElRaw: return Kind::Raw;
    default: throw std::invalid_argument("unknown element type code");
    }
}

// These are packed sizes: F80 takes 10 bytes with no padding, whatever size long double has here.
// For Raw, 1 is only the default that the constructor can override.
qint32 sizeOf(Kind k)
{
    switch (k) {
    case Kind::I8:
    case Kind::U8:
    case Kind::Raw: return 1;
    case Kind::I16:
    case Kind::U16: return 2;
    case Kind::I32:
    case Kind::F32: return 4;
    case Kind::I64:
    case Kind::F64: return 8;
    case Kind::F80: return 10;
    }
    return 1;
}

// The 80-bit extended format (sign, 15-bit exponent biased by 16383, 64-bit significand with explicit integer
// bit), little-endian, written from and read into long double on any platform.
void packExtended(quint8* p, long double x)
{
    quint64 mant = 0;
    quint16 se = 0;
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
    if (std::signbit(x))
        se = 0x8000;
    if (std::isnan(x)) {
        se |= 0x7FFF;
        mant = 0xC000000000000000ull;
    } else if (std::isinf(x)) {
        se |= 0x7FFF;
        mant = 0x8000000000000000ull;
    } else if (x != 0) {
        int e = 0;
        const long double f = std::frexp(std::fabs(x), &e); // f in [0.5, 1)
        // frexp gives a fraction below 1 while the format wants 1.xxx, hence e - 1. For 1.0, f is
        // 0.5 and e is 1, so the exponent field is 16383 and the significand 2^63, just the
        // integer bit.
        int biased = e - 1 + 16383;
        // Too large for the format's exponent: stored as infinity.
        if (biased >= 0x7FFF) {
            se |= 0x7FFF;
            mant = 0x8000000000000000ull;
        } else {
            long double scaled;
            if (biased <= 0) { // denormal: the exponent field is 0 and the significand is scaled by 2^-16382
                scaled = std::ldexp(std::fabs(x), 16382 + 63);
                biased = 0;
            } else {
                scaled = std::ldexp(f, 64);
            }
            // Converting 2^64 or more to quint64 would be undefined, so the significand is capped
            // at all ones.
            mant = scaled >= 18446744073709551615.0L ? ~0ull : quint64(scaled);
            se |= quint16(biased);
        }
    }
    std::memcpy(p, &mant, 8);
    std::memcpy(p + 8, &se, 2);
}

long double unpackExtended(const quint8* p)
{
    quint64 mant;
    quint16 se;
    std::memcpy(&mant, p, 8);
    std::memcpy(&se, p + 8, 2);
    const bool neg = se & 0x8000;
    const int exp = se & 0x7FFF;
    long double v;
    // The shift drops the explicit integer bit: infinity has only that bit set, and any other bit
    // left means NaN.
    if (exp == 0x7FFF)
        v = (mant << 1) ? std::numeric_limits<long double>::quiet_NaN() : std::numeric_limits<long double>::infinity();
    else if (exp == 0)
        v = std::ldexp((long double)mant, -16382 - 63);
    else
        v = std::ldexp((long double)mant, exp - 16383 - 63);
    // The integer bit is part of mant, so none is added. Exponent field 16384 with significand
    // 0xC000000000000000 is 1.5 x 2^63 x 2^-62 = 3.
    return neg ? -v : v;
}

} // namespace

// Rounds to the nearest integer, and a tie to the even neighbour: 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2. NaN becomes 0, and values outside the qint64 range stop at its ends.
qint64 RoundHalfEven(long double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775807.0L)
        return std::numeric_limits<qint64>::max();
    if (x <= -9223372036854775808.0L)
        return std::numeric_limits<qint64>::min();
    // floor rounds down for negative values too, so diff lies in [0, 1): -2.5 gives r = -3 and
    // diff 0.5, and since -3 is odd, r moves up to -2.
    long double r = std::floor(x);
    const long double diff = x - r;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(r, 2.0L) != 0))
        r += 1;
    return qint64(r);
}

TArray1D::TArray1D(qint32 lo, qint32 hi, quint8 elemType)
    : TArray1D(lo, hi, elemType, 0, 1)
{
}

TArray1D::TArray1D(qint32 lo, qint32 hi, quint8 elemType, qint32 elemSizeForRaw, qint64 rows)
{
    if (elemType == ElByteBorrowed)
        throw std::invalid_argument("byte arrays over borrowed memory are made by CreateOver");
    const Kind kind = kindOf(elemType);
    // Counted in 64 bits so that extreme bounds cannot overflow. hi = lo - 1 is a valid empty
    // array; anything lower throws.
    const qint64 count = qint64(hi) - lo + 1;
    if (count < 0 || rows < 0)
        throw std::invalid_argument("array bounds out of order");
    const qint32 elemSize = kind == Kind::Raw && elemSizeForRaw > 0 ? elemSizeForRaw : sizeOf(kind);
    // Padded rows are rounded up to a multiple of 4 elements: 5 bytes take a stride of 8.
    const qint64 stride = elemType == ElBytePadded ? (count + 3) / 4 * 4 : count;
    const qint64 bytes = stride * rows * elemSize;
    if (bytes > std::numeric_limits<qint32>::max())
        throw std::length_error("array larger than 2 GiB");
    lo_ = lo;
    hi_ = hi;
    count_ = qint32(count);
    elemType_ = elemType;
    elemSize_ = elemSize;
    stride_ = qint32(stride);
    // byteSize_ covers a single row, while storageBytes_ covers all rows.
    byteSize_ = qint32(stride * elemSize);
    if (bytes > 0) {
        // Raw storage is not cleared; typed storage starts zero-filled.
        storage_.reset(kind == Kind::Raw ? new quint8[size_t(bytes)] : new quint8[size_t(bytes)]());
    }
    // An array without bytes keeps null pointers here, and ElementAt then throws for every index.
    base_ = data_ = storage_.get();
    storageBytes_ = bytes;
}

TArray1D::TArray1D(Borrow, qint32 lo, void* memory, qint32 hi)
{
    const qint64 count = qint64(hi) - lo + 1;
    if (count < 0)
        throw std::invalid_argument("array bounds out of order");
    if (count > 0 && !memory)
        throw std::invalid_argument("no memory to borrow");
    lo_ = lo;
    hi_ = hi;
    count_ = qint32(count);
    elemType_ = ElByte;
    elemSize_ = 1;
    stride_ = count_;
    byteSize_ = count_;
    // storage_ stays empty, so the destructor does not free this memory. The lender must keep it
    // alive as long as the array is used.
    base_ = data_ = static_cast<quint8*>(memory);
    borrowed_ = true;
    storageBytes_ = count;
}

TArray1D::~TArray1D() = default;

std::unique_ptr<TArray1D> TArray1D::CreateOver(qint32 lo, void* memory, qint32 hi)
{
    return std::unique_ptr<TArray1D>(new TArray1D(Borrow{}, lo, memory, hi));
}

std::unique_ptr<TArray1D> TArray1D::CreateFromFile(const QString& fileName, qint32 lo, qint32 hi, qint64 offset)
{
    auto a = std::make_unique<TArray1D>(lo, hi, ElByte);
    // An empty range succeeds without touching the file; a failed read gives a null pointer
    // instead of an array.
    if (a->Count() > 0 && !ReadRange64(fileName, a->Data(), a->Count(), offset))
        return nullptr;
    return a;
}

std::unique_ptr<TArray1D> TArray1D::CreateLike() const
{
    const quint8 code = elemType_ == ElByteBorrowed ? quint8(ElByte) : elemType_;
    // The new array owns its memory and has one row with the bounds of the current window.
    // elemSize_ matters only for Raw, whose size the code alone does not give.
    return std::unique_ptr<TArray1D>(new TArray1D(lo_, hi_, code, elemSize_, 1));
}

std::unique_ptr<TArray1D> TArray1D::CreateCopy() const
{
    auto copy = CreateLike();
    copy->CopyAll(*this);
    return copy;
}

bool TArray1D::SaveToFile(const QString& fileName) const
{
    // Writes one row from the start of the current window, padding included; further rows are not
    // saved.
    return WriteRange64(fileName, data_, byteSize_, true, 0);
}

bool TArray1D::LoadFromFile(const QString& fileName, qint32 firstIndex, qint32 count, qint64 offset)
{
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    // firstIndex counts elements but count is in bytes: in a 16-bit array starting at 1,
    // firstIndex 3 loads from byte 4 of the window.
    const qint64 first = (qint64(firstIndex) - lo_) * elemSize_;
    if (first < 0 || (data_ - base_) + first + count > storageBytes_)
        return false;
    return ReadRange64(fileName, data_ + first, count, offset);
}

// Copies bytes without converting between element types: four 16-bit elements fill two elements of
// a 32-bit array. sourceLast is included, and a range that ends before it starts copies nothing.
void TArray1D::CopyRange(const TArray1D& source, qint32 sourceFirst, qint32 targetFirst, qint32 sourceLast)
{
    const qint64 n = qint64(sourceLast) - sourceFirst + 1;
    if (n <= 0)
        return;
    const qint64 bytes = n * source.elemSize_;
    const quint8* from = source.ElementAt(qint64(sourceFirst) - source.lo_);
    // Called only for its bounds check, which throws if the last source element lies outside the
    // storage.
    source.ElementAt(qint64(sourceLast) - source.lo_);
    quint8* to = ElementAt(qint64(targetFirst) - lo_);
    if ((to - base_) + bytes > storageBytes_)
        throw std::out_of_range("copy runs past the end of the array");
    // memmove, because source and target may be overlapping parts of the same memory. All checks
    // come before it, so a throw leaves the target unchanged.
    std::memmove(to, from, size_t(bytes));
}

void TArray1D::CopyAll(const TArray1D& source)
{
    if (source.count_ > 0)
        CopyRange(source, source.lo_, lo_, source.hi_);
}

// limit is excluded, unlike the last index of CopyRange: first 0 and limit 4 fill elements 0 to 3.
// The value goes into every byte, so 1 turns a 16-bit element into 0x0101 = 257.
void TArray1D::Fill(qint32 first, qint32 limit, quint8 value)
{
    const qint64 n = qint64(limit) - first;
    if (n <= 0)
        return;
    quint8* from = ElementAt(qint64(first) - lo_);
    const qint64 bytes = n * elemSize_;
    if ((from - base_) + bytes > storageBytes_)
        throw std::out_of_range("fill runs past the end of the array");
    std::memset(from, value, size_t(bytes));
}

// Moves the window without moving data: an element keeps its index. On an array 0..9, Rebase(3, 4)
// leaves 3 to 6 valid, and Rebase(0, 10) brings the whole range back because the storage is still
// there.
void TArray1D::Rebase(qint32 newLo, qint32 newCount)
{
    const qint64 shift = (qint64(newLo) - lo_) * elemSize_;
    const qint64 start = (data_ - base_) + shift;
    // Checked before any field changes, so a refused window leaves the array as it was.
    if (newCount < 0 || start < 0 || start + qint64(newCount) * elemSize_ > storageBytes_)
        throw std::out_of_range("the window does not lie inside the storage");
    data_ = base_ + start;
    lo_ = newLo;
    hi_ = qint32(qint64(newLo) + newCount - 1);
    count_ = newCount;
    stride_ = newCount;
    byteSize_ = newCount * elemSize_;
}

// linear counts elements from the start of the window and may pass hi_, into row padding or
// further rows, as long as the whole element lies in the storage.
const quint8* TArray1D::ElementAt(qint64 linear) const
{
    const qint64 at = (data_ - base_) + linear * elemSize_;
    if (linear < 0 || at < 0 || at + elemSize_ > storageBytes_)
        throw std::out_of_range("array index out of range");
    return base_ + at;
}

quint8* TArray1D::ElementAt(qint64 linear)
{
    return const_cast<quint8*>(static_cast<const TArray1D*>(this)->ElementAt(linear));
}

// Values are copied out with memcpy because a window or borrowed memory may start at an address
// not aligned for the type. Floating elements are rounded by RoundHalfEven.
qint64 TArray1D::ReadInt(const quint8* p) const
{
    switch (kindOf(elemType_)) {
    case Kind::I8: return qint8(p[0]);
    case Kind::U8: return p[0];
    case Kind::I16: {
        qint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case Kind::U16: {
        quint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case Kind::I32: {
        qint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case Kind::I64: {
        qint64 v;
        std::memcpy(&v, p, 8);
        return v;
    }
    case Kind::F32: {
        float v;
        std::memcpy(&v, p, 4);
        return RoundHalfEven(v);
    }
    case Kind::F64: {
        double v;
        std::memcpy(&v, p, 8);
        return RoundHalfEven(v);
    }
    case Kind::F80: return RoundHalfEven(unpackExtended(p));
    case Kind::Raw: { // unsigned little-endian of the element's size (at most 8 bytes count)
        // Starting from zero clears the bytes that a short element does not supply: a 3-byte
        // element 01 02 03 reads as 0x030201 = 197121.
        quint64 v = 0;
        std::memcpy(&v, p, size_t(qMin(elemSize_, 8)));
        return qint64(v);
    }
    }
    return 0;
}

void TArray1D::WriteInt(quint8* p, qint64 v) const
{
    switch (kindOf(elemType_)) {
    case Kind::F32: {
        const float f = float(v);
        std::memcpy(p, &f, 4);
        return;
    }
    case Kind::F64: {
        const double d = double(v);
        std::memcpy(p, &d, 8);
        return;
    }
    case Kind::F80: packExtended(p, (long double)v); return;
    // Raw elements longer than 8 bytes keep their remaining bytes as they were.
    case Kind::Raw: std::memcpy(p, &v, size_t(qMin(elemSize_, 8))); return;
    // Values that do not fit wrap without an error: 300 stored in a byte becomes 44.
    default: std::memcpy(p, &v, size_t(elemSize_)); return; // the low-order bytes that fit (little-endian)
    }
}

long double TArray1D::ReadFloat(const quint8* p) const
{
    switch (kindOf(elemType_)) {
    case Kind::F32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case Kind::F64: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    case Kind::F80: return unpackExtended(p);
    // Integer and Raw elements go through ReadInt, so both ways of reading agree on them.
    default: return (long double)ReadInt(p);
    }
}

void TArray1D::WriteFloat(quint8* p, long double x) const
{
    switch (kindOf(elemType_)) {
    case Kind::F32: {
        const float f = float(x);
        std::memcpy(p, &f, 4);
        return;
    }
    case Kind::F64: {
        const double d = double(x);
        std::memcpy(p, &d, 8);
        return;
    }
    case Kind::F80: packExtended(p, x); return;
    // Integer elements get the rounded value and then wrap as in WriteInt: 300.5 rounds to 300 and
    // ends up as 44 in a byte.
    default: WriteInt(p, RoundHalfEven(x)); return;
    }
}

const quint8* TArray1D::Element(qint32 i) const
{
    // Stricter than ElementAt: an index outside the window throws even when the storage reaches
    // that far.
    if (i < lo_ || i > hi_)
        throw std::out_of_range("array index out of range");
    return ElementAt(qint64(i) - lo_);
}

quint8* TArray1D::Element(qint32 i)
{
    return const_cast<quint8*>(static_cast<const TArray1D*>(this)->Element(i));
}

qint64 TArray1D::GetInt(qint32 i) const
{
    return ReadInt(Element(i));
}
void TArray1D::SetInt(qint32 i, qint64 v)
{
    WriteInt(Element(i), v);
}
long double TArray1D::GetFloat(qint32 i) const
{
    return ReadFloat(Element(i));
}
void TArray1D::SetFloat(qint32 i, long double x)
{
    WriteFloat(Element(i), x);
}
