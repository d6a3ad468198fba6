#include "pack/TArray2D.h"

#include <cstring>
#include <stdexcept>

TArray2D::TArray2D(qint32 lo, qint32 hi, quint8 elemType, qint32 rowLo, qint32 rowHi)
    : TArray1D(lo, hi, elemType, 0, qMax<qint64>(0, qint64(rowHi) - rowLo + 1))
{
    if (qint64(rowHi) - rowLo + 1 < 0)
        throw std::invalid_argument("row bounds out of order");
    m_rowLo = rowLo;
    m_rowHi = rowHi;
    m_rowCount = rowHi - rowLo + 1;
    m_byteSize = m_elemSize * m_stride * m_rowCount;
}

std::unique_ptr<TArray1D> TArray2D::CreateLike() const
{
    return std::make_unique<TArray2D>(m_lo, m_hi, m_elemType, m_rowLo, m_rowHi);
}

std::unique_ptr<TArray1D> TArray2D::CreateCopy() const
{
    auto copy = CreateLike();
    if (m_byteSize > 0)
        std::memcpy(copy->Data(), m_data, size_t(m_byteSize));
    return copy;
}

qint64 TArray2D::Linear(qint32 col, qint32 row) const
{
    if (col < m_lo || col > m_hi || row < m_rowLo || row > m_rowHi)
        throw std::out_of_range("array index out of range");
    return (qint64(col) - m_lo) + (qint64(row) - m_rowLo) * m_stride;
}

void TArray2D::CopyRect(const TArray2D& source, qint32 a, qint32 d, qint32 e, qint32 f, qint32 targetCol,
                        qint32 targetRow)
{
    if (d < a || f < e)
        return;
    if (source.m_elemSize != m_elemSize)
        throw std::invalid_argument("element sizes differ");
    const qint64 width = qint64(d) - a + 1;
    // Both corners of both rectangles must exist; the rows in between then do too.
    Linear(qint32(targetCol + width - 1), qint32(qint64(targetRow) + f - e));
    source.Linear(d, f);
    for (qint32 r = e; r <= f; ++r) {
        const quint8* from = source.ItemAddress(a, r);
        quint8* to = ItemAddress(targetCol, qint32(targetRow + (r - e)));
        std::memmove(to, from, size_t(width * m_elemSize));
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
