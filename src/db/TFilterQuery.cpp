/*
 * Turns a filter text into conditions and tests records against them. Parse resolves each piece to
 * a field position and a converted value, so Holds needs no further name lookup or conversion of
 * the wanted value. Text is compared byte by byte and everything else as doubles, and both ways
 * end in passes, which applies the operator to a three-way result. A condition stays valid only
 * while the field positions it was parsed with do.
 */
#include "db/TFilterQuery.h"

#include "db/TTableFields.h"

#include <cmath>
#include <cstring>

namespace {
struct OpText {
    const char* text;
    TFilterOp op;
};
// Two-character operators must come first: searching "A<=5" for "=" first would give the field
// name "A<".
constexpr OpText kOperators[] = {
    {"<=", foLessEqual}, {">=", foGreaterEqual}, {"<>", foNotEqual}, {"=", foEqual}, {">", foGreater}, {"<", foLess},
};

QString withoutSpaces(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

bool passes(TFilterOp op, int cmp)
{
    switch (op) {
    case foEqual: return cmp == 0;
    case foNotEqual: return cmp != 0;
    case foGreater: return cmp > 0;
    case foLess: return cmp < 0;
    case foGreaterEqual: return cmp >= 0;
    case foLessEqual: return cmp <= 0;
    }
    return false;
}

int compareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

std::vector<TFilterQuery> TFilterQuery::Parse(const QString& text, const TTableFields& fields, QStringList* errors)
{
    std::vector<TFilterQuery> out;
    if (text.isEmpty())
        return out;
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        qsizetype at = -1;
        int length = 0;
        TFilterOp op = foEqual;
        for (const auto& o : kOperators) {
            at = piece.indexOf(QLatin1String(o.text));
            if (at >= 0) {
                length = int(std::strlen(o.text));
                op = o.op;
                break;
            }
        }
        if (at < 0)
            continue;
        const int pos = fields.IndexOf(withoutSpaces(piece.left(at)));
        if (pos < 0)
            continue;
        const QString value = withoutSpaces(piece.mid(at + length));
        // Every kept condition carries its original piece for reference and the converted value in
        // the form its comparison reads.
        TFilterQuery q;
        q.Text = piece;
        q.FieldPos = pos;
        q.FieldType = fields[pos]->FieldType();
        q.Op = op;
        bool ok = true;
        if (IsIntegerType(q.FieldType)) {
            const int v = value.toInt(&ok, 10);
            q.Value = TVariant(int32_t(v));
        } else if (q.FieldType == ftString) {
            q.Value = TVariant(value);
        } else {
            const double d = value.toDouble(&ok);
            ok = ok && std::isfinite(d);
            q.Value = TVariant(d);
        }
        if (!ok) {
            if (errors)
                errors->append(QStringLiteral("Invalid filter: \"%1\"").arg(piece));
            continue;
        }
        q.Value.ToDouble(q.Number);
        if (q.FieldType == ftString)
            q.Utf8 = q.Value.ToUtf8();
        q.Valid = true;
        out.push_back(q);
    }
    return out;
}

bool TFilterQuery::Holds(const TTableFields& fields, const uint8_t* image) const
{
    const TField* f = fields[FieldPos];
    if (FieldType != ftString)
        return HoldsNumber(f->NumberIn(image));
    const uint8_t* p = image + f->Offset;
    const void* zero = std::memchr(p, 0, f->FieldSize);
    const size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : f->FieldSize;
    const size_t m = size_t(Utf8.size());
    // Compares the shared length first; if that is equal, the shorter text is the smaller, so "ab"
    // comes before "abc".
    int cmp = std::memcmp(p, Utf8.constData(), std::min(n, m));
    if (cmp == 0)
        cmp = n < m ? -1 : (n > m ? 1 : 0);
    return passes(Op, cmp);
}

bool TFilterQuery::HoldsNumber(double record) const
{
    if (FieldType == ftTimeDate) {
        // A wanted 45000 matches a record of 45000.75, because the record is cut to its day. A
        // wanted 0.5 matches 45000.5, because only the fraction is kept. A wanted 45000.25
        // compares the full value. 0 counts as a whole number, so it means day 0 and not midnight.
        const double wantedDay = std::trunc(Number);
        if (Number == wantedDay)
            record = std::trunc(record);
        else if (wantedDay == 0)
            record = record - std::trunc(record);
    }
    return passes(Op, compareNumbers(record, Number));
}
