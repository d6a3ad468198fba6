#include "pack/TArray2D.h"

#include <cstring>
#include <stdexcept>

TArray2D::TArray2D(qint32 lo, qint32 hi, quint8 elemType, qint32 rowLo, qint32 rowHi)
    : TArray1D(lo, hi, elemType, 0, qMax<qint64>(0, qint64(rowHi) - rowLo + 1))
{
    if (qint64(rowHi) - rowLo + 1 < 0)
        throw std::invalid_argument("row bounds out of order");
    rowLo_ = rowLo;
    rowHi_ = rowHi;
    rowCount_ = rowHi - rowLo + 1;
    byteSize_ = elemSize_ * stride_ * rowCount_;
}

std::unique_ptr<TArray1D> TArray2D::CreateLike() const
{
    return std::make_unique<TArray2D>(lo_, hi_, elemType_, rowLo_, rowHi_);
}

std::unique_ptr<TArray1D> TArray2D::CreateCopy() const
{
    auto copy = CreateLike();
    if (byteSize_ > 0)
        std::memcpy(copy->Data(), data_, size_t(byteSize_));
    return copy;
}

qint64 TArray2D::Linear(qint32 col, qint32 row) const
{
    if (col < lo_ || col > hi_ || row < rowLo_ || row > rowHi_)
        throw std::out_of_range("array index out of range");
    return (qint64(col) - lo_) + (qint64(row) - rowLo_) * stride_;
}

void TArray2D::CopyRect(const TArray2D& source, qint32 a, qint32 d, qint32 e, qint32 f, qint32 targetCol,
                        qint32 targetRow)
{
    if (d < a || f < e)
        return;
    if (source.elemSize_ != elemSize_)
        throw std::invalid_argument("element sizes differ");
    const qint64 width = qint64(d) - a + 1;
    // Both corners of both rectangles must exist; the rows in between then do too.
    Linear(qint32(targetCol + width - 1), qint32(qint64(targetRow) + f - e));
    source.Linear(d, f);
    for (qint32 r = e; r <= f; ++r) {
        const quint8* from = source.ItemAddress(a, r);
        quint8* to = ItemAddress(targetCol, qint32(targetRow + (r - e)));
        std::memmove(to, from, size_t(width * elemSize_));
    }
}

const quint8* TArray2D::ItemAddress(qint32 col, qint32 row) const
{
    return ElementAt(Linear(col, row));
}
quint8* TArray2D::ItemAddress(qint32 col, qint32 row)
{
    return ElementAt(Linear(col, row));
}
qint64 TArray2D::GetInt(qint32 col, qint32 row) const
{
    return ReadInt(ItemAddress(col, row));
}
void TArray2D::SetInt(qint32 col, qint32 row, qint64 v)
{
    WriteInt(ItemAddress(col, row), v);
}
long double TArray2D::GetFloat(qint32 col, qint32 row) const
{
    return ReadFloat(ItemAddress(col, row));
}
void TArray2D::SetFloat(qint32 col, qint32 row, long double x)
{
    WriteFloat(ItemAddress(col, row), x);
}
