#pragma once
// A TArray1D with a row range: element (column c, row r) lies at linear position c + r * Stride, counted from
// the storage start at linear position RowLo * Stride + Lo.

#include "pack/TArray1D.h"

class TArray2D : public TArray1D {
public:
    // Create2D: owned zero-filled storage of Stride x RowCount elements.
    TArray2D(qint32 lo, qint32 hi, quint8 elemType, qint32 rowLo, qint32 rowHi);

    std::unique_ptr<TArray1D> CreateLike() const override;
    std::unique_ptr<TArray1D> CreateCopy() const override; // copies all rows

    // Copies the source columns a..d of the source rows e..f row by row to this array, whose top-left target
    // element is (targetCol, targetRow).
    void CopyRect(const TArray2D& source, qint32 a, qint32 d, qint32 e, qint32 f, qint32 targetCol, qint32 targetRow);
    // Address of element (col, row).
    quint8* ItemAddress(qint32 col, qint32 row);
    const quint8* ItemAddress(qint32 col, qint32 row) const;

    qint64 GetInt(qint32 col, qint32 row) const;
    void SetInt(qint32 col, qint32 row, qint64 v);
    long double GetFloat(qint32 col, qint32 row) const;
    void SetFloat(qint32 col, qint32 row, long double x);

    qint32 RowLo() const { return rowLo_; }
    qint32 RowHi() const { return rowHi_; }
    qint32 RowCount() const { return rowCount_; }

private:
    qint64 Linear(qint32 col, qint32 row) const;

    qint32 rowLo_ = 0;
    qint32 rowHi_ = -1;
    qint32 rowCount_ = 0;
};
