/*
 * Converts a tagged value to text, double or 64-bit integer and orders two such values. The
 * numeric conversions return false on failure and then leave the output untouched. Compare builds
 * on them: blanks are settled first, two texts go byte by byte, and any other pair is tried as
 * numbers before falling back to text.
 */
#include "db/TVariant.h"

#include <cmath>
#include <cstring>

TVariant TVariant::FromUtf8(const QByteArray& bytes)
{
    TVariant v;
    v.value_ = bytes;
    return v;
}

TVariant TVariant::MakeNull()
{
    TVariant v;
    v.value_ = NullTag{};
    return v;
}

double TVariant::numberOrZero() const
{
    switch (kind()) {
    case Byte: return std::get<uint8_t>(value_);
    case Word: return std::get<uint16_t>(value_);
    case DWord: return std::get<uint32_t>(value_);
    case Int: return std::get<int32_t>(value_);
    case Double: return std::get<double>(value_);
    default: return 0.0;
    }
}

QByteArray TVariant::ToUtf8() const
{
    switch (kind()) {
    case Empty:
    case Null: return QByteArray();
    case String: return std::get<QByteArray>(value_);
    // Fifteen significant digits print 0.1 as 0.1, but doubles that differ only beyond them give
    // the same text.
    case Double: return QByteArray::number(std::get<double>(value_), 'g', 15);
    case DWord: return QByteArray::number(std::get<uint32_t>(value_));
    // Byte, Word and Int values fit a double exactly, so the detour loses nothing.
    default: return QByteArray::number(qint64(numberOrZero()));
    }
}

static bool parseDouble(const QByteArray& text, double& out)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

bool TVariant::ToDouble(double& out) const
{
    if (IsNumber()) {
        out = numberOrZero();
        return true;
    }
    if (IsString())
        return parseDouble(std::get<QByteArray>(value_), out);
    // Empty counts as zero, whereas null falls through to false.
    if (IsEmpty()) {
        out = 0.0;
        return true;
    }
    return false;
}

bool TVariant::ToInt64(int64_t& out) const
{
    if (kind() == Double) {
        const double d = std::get<double>(value_);
        // The bound stays below 2^63, about 9.22e18, so llround cannot overflow; it rounds halves
        // away from zero, 2.5 to 3 and -2.5 to -3.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return false;
        out = std::llround(d);
        return true;
    }
    if (IsNumber()) {
        out = int64_t(numberOrZero());
        return true;
    }
    if (IsString()) {
        bool ok = false;
        const qlonglong v = std::get<QByteArray>(value_).trimmed().toLongLong(&ok, 10);
        if (!ok)
            return false;
        out = v;
        return true;
    }
    if (IsEmpty()) {
        out = 0;
        return true;
    }
    return false;
}

static int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int TVariant::Compare(const TVariant& a, const TVariant& b)
{
    const bool aBlank = a.IsEmpty() || a.IsNull();
    const bool bBlank = b.IsEmpty() || b.IsNull();
    if (aBlank || bBlank)
        return aBlank == bBlank ? 0 : (aBlank ? -1 : 1);
    if (a.IsString() && b.IsString())
        return compareBytes(std::get<QByteArray>(a.value_), std::get<QByteArray>(b.value_));
    double x = 0, y = 0;
    // The number 9 sorts before the text "10" here, while the texts "9" and "10" are compared as
    // bytes above, which puts "10" first.
    if (a.ToDouble(x) && b.ToDouble(y)) {
        if (x < y)
            return -1;
        if (x > y)
            return 1;
        return 0;
    }
    return compareBytes(a.ToUtf8(), b.ToUtf8());
}
