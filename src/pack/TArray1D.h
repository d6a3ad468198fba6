#pragma once
// Sample containers of the packing subsystem: arrays with an arbitrary index range, one of several element types,
// over owned or borrowed storage. Blocks of sound travel in byte arrays (code 3); the other element types make the
// class complete.

#include <QString>
#include <QtGlobal>
#include <memory>

class TArray1D {
public:
    // Element type codes.
    enum : quint8 {
        ElInt8 = 0,
        ElBytePadded = 2, // unsigned byte, rows padded to a multiple of 4 elements
        ElByte = 3,
        ElInt16 = 6,
        ElInt16b = 7,
        ElUInt16 = 8,
        ElInt32 = 10,
        ElInt32b = 11,
        ElInt32c = 12,
        ElInt64 = 13,
        ElFloat = 14,
        ElFloatb = 15,
        ElDouble = 16,
        ElDoubleb = 17,
        ElDoublec = 18,
        ElExtended = 19,
        ElExtendedb = 20,
        ElRaw = 26, // untyped storage, element size taken from a source array
        ElByteBorrowed = 27 // construction only: bytes over memory the caller owns
    };

    // Create: an owned, zero-filled array of the elements lo..hi (an empty array when hi = lo - 1).
    // Throws std::invalid_argument for an unknown code or hi < lo - 1, std::length_error when too large.
    TArray1D(qint32 lo, qint32 hi, quint8 elemType);
    virtual ~TArray1D();

    TArray1D(const TArray1D&) = delete;
    TArray1D& operator=(const TArray1D&) = delete;

    // A byte array whose storage is `memory` (count hi - lo + 1); the array never releases it.
    static std::unique_ptr<TArray1D> CreateOver(qint32 lo, void* memory, qint32 hi);
    // An owned byte array of hi - lo + 1 elements filled from the file at byte `offset`; null when the file does
    // not hold that range.
    static std::unique_ptr<TArray1D> CreateFromFile(const QString& fileName, qint32 lo, qint32 hi, qint64 offset);
    // An empty owned array with the same bounds and element type.
    virtual std::unique_ptr<TArray1D> CreateLike() const;
    // CreateLike followed by CopyAll.
    virtual std::unique_ptr<TArray1D> CreateCopy() const;

    // Creates (or truncates) the file and writes the ByteSize bytes of the storage. True on success.
    virtual bool SaveToFile(const QString& fileName) const;
    // Reads count bytes of the file at offset into the storage from element firstIndex on; true when all were read.
    bool LoadFromFile(const QString& fileName, qint32 firstIndex, qint32 count, qint64 offset);

    // Copies the elements sourceFirst..sourceLast of source to this array from element targetFirst on.
    void CopyRange(const TArray1D& source, qint32 sourceFirst, qint32 targetFirst, qint32 sourceLast);
    // Copies the whole range of source to this array from Lo on.
    void CopyAll(const TArray1D& source);
    // Sets the bytes of the elements first up to (not including) limit to value.
    void Fill(qint32 first, qint32 limit, quint8 value);
    // Turns the array into a window of newCount elements starting at the element that had index newLo; nothing
    // is copied. Throws std::out_of_range when the window does not lie inside the storage.
    void Rebase(qint32 newLo, qint32 newCount);

    qint64 GetInt(qint32 i) const;
    void SetInt(qint32 i, qint64 v);
    long double GetFloat(qint32 i) const;
    void SetFloat(qint32 i, long double x);

    qint32 Lo() const { return lo_; }
    qint32 Hi() const { return hi_; }
    qint32 Count() const { return count_; }
    quint8 ElemType() const { return elemType_; }
    qint32 ElemSize() const { return elemSize_; }
    qint32 Stride() const { return stride_; }
    qint32 ByteSize() const { return byteSize_; }
    quint8* Data() { return data_; }
    const quint8* Data() const { return data_; }
    bool Borrowed() const { return borrowed_; }

    // Element i as bytes (for byte arrays: the sample).
    quint8& operator[](qint32 i) { return data_[qint64(i) - lo_]; }
    quint8 operator[](qint32 i) const { return data_[qint64(i) - lo_]; }

protected:
    struct Borrow {};
    TArray1D(Borrow, qint32 lo, void* memory, qint32 hi);
    TArray1D(qint32 lo, qint32 hi, quint8 elemType, qint32 elemSizeForRaw, qint64 rows);

    // Address of the element at the linear element offset from the storage start; checks the storage bounds.
    const quint8* ElementAt(qint64 linear) const;
    // Address of element i of the range Lo..Hi; throws std::out_of_range outside it.
    const quint8* Element(qint32 i) const;
    quint8* Element(qint32 i);
    quint8* ElementAt(qint64 linear);
    qint64 ReadInt(const quint8* p) const;
    void WriteInt(quint8* p, qint64 v) const;
    long double ReadFloat(const quint8* p) const;
    void WriteFloat(quint8* p, long double x) const;

    qint32 lo_ = 0;
    qint32 hi_ = -1;
    qint32 count_ = 0;
    quint8 elemType_ = ElByte;
    qint32 elemSize_ = 1;
    qint32 stride_ = 0;
    qint32 byteSize_ = 0;
    quint8* data_ = nullptr;
    bool borrowed_ = false;

private:
    std::unique_ptr<quint8[]> storage_;
    quint8* base_ = nullptr; // start of the storage (owned or borrowed)
    qint64 storageBytes_ = 0; // size of the storage from base_
};

// Rounds to the nearest integer, halves to the even neighbour; NaN gives 0 and values beyond the 64-bit range
// saturate.
qint64 RoundHalfEven(long double x);
