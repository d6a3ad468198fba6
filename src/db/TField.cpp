/*
 * Converts one table column between the bytes of a record image and variant values, in both
 * directions. SetFieldType fixes the type that the conversions switch on. Reads take the bytes at
 * Offset, either from an image the caller passes or, after checkReadable, from the owning list's
 * shared Buffer. Writes go through SetValue, which changes that same Buffer and may then hand the
 * whole record to the data source. Converts applies stricter limits than the store and touches no
 * bytes, so a caller that wants a refusal with a reason asks it first.
 */
#include "db/TField.h"

#include "db/DateTimeFormat.h"
#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "db/TTableFields.h"
#include "kernel/OleDate.h"

#include <cmath>
#include <cstring>

static std::bitset<256> charSet(const char* chars)
{
    std::bitset<256> set;
    // The cast matters where char is signed: a byte such as 0xE9 would become a huge index, for
    // which bitset::set throws.
    for (const char* p = chars; *p; ++p)
        set.set(uint8_t(*p));
    return set;
}

static const char kDigits[] = "0123456789";

TField::TField(TTableFields* owner, int id)
    : owner_(owner)
    , id_(id)
{
    ValidChars = charSet(kDigits);
    DisplayFormat = DateTimeFormat::RegionalShortDate();
}

QString TField::DisplayName() const
{
    return FieldName.isEmpty() ? QStringLiteral("TField") : FieldName;
}

void TField::SetFieldType(TFieldTypes type)
{
    type_ = type;
    switch (type) {
    case ftByte:
    case ftWord:
    case ftDWORD: ValidChars = charSet(kDigits); break;
    case ftInteger: ValidChars = charSet("+-0123456789"); break;
    case ftDouble: ValidChars = charSet("+-0123456789Ee."); break;
    case ftString: ValidChars.set(); break;
    case ftTimeDate:
    case ftDate:
        ValidChars = charSet("/0123456789:AMPamp");
        DisplayFormat = DateTimeFormat::RegionalShortDate();
        break;
    case ftTime:
        ValidChars = charSet("0123456789:AMPamp");
        DisplayFormat = DateTimeFormat::RegionalShortTime();
        break;
    }
    // A text field keeps the FieldSize it had, because FieldTypeSize gives 0 for it; its length
    // has to be set separately, as Assign does.
    if (type != ftString)
        FieldSize = FieldTypeSize(type);
}

double TField::NumberIn(const uint8_t* image) const
{
    return NumberAt(type_, image + Offset);
}

TVariant TField::ValueIn(const uint8_t* image) const
{
    const uint8_t* p = image + Offset;
    switch (type_) {
    case ftByte: return TVariant(p[0]);
    case ftWord: return TVariant(LoadLE<uint16_t>(p));
    case ftDWORD: return TVariant(LoadLE<uint32_t>(p));
    case ftInteger: return TVariant(LoadLE<int32_t>(p));
    case ftString: {
        // The text ends at the first zero byte. Without one it fills the field, so a four-byte
        // field can hold four bytes and no terminator.
        const void* zero = std::memchr(p, 0, FieldSize);
        const size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : FieldSize;
        return TVariant::FromUtf8(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)));
    }
    default: return TVariant(LoadLE<double>(p));
    }
}

static void checkReadable(const TTableFields* owner, const TField* f)
{
    // The field must lie wholly inside the buffer: Offset 1 with size 4 needs a BufferSize of at
    // least 5. A negative Offset can wrap the unsigned sum to a small number (-1 with size 2 gives
    // 1), so the test on Offset itself is needed too.
    if (!owner || !owner->Buffer || uint64_t(f->Offset) + f->FieldSize > owner->BufferSize || f->Offset < 1)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
}

TVariant TField::Value() const
{
    checkReadable(owner_, this);
    return ValueIn(owner_->Buffer);
}

double TField::AsFloat() const
{
    // Tested before the buffer, so a text field raises the conversion error even while the data
    // source is closed.
    if (type_ == ftString)
        throw EConvertTypeError(QStringLiteral("Conversion error"));
    checkReadable(owner_, this);
    return NumberIn(owner_->Buffer);
}

QString TField::DisplayText() const
{
    checkReadable(owner_, this);
    switch (type_) {
    case ftString: return Value().ToString();
    case ftDouble: return QString::number(NumberIn(owner_->Buffer), 'g', 15);
    case ftByte:
    case ftWord:
    case ftDWORD:
    case ftInteger: return QString::number(qint64(NumberIn(owner_->Buffer))); // as the value's own text
    case ftTimeDate:
    case ftTime:
    case ftDate: {
        QString text = DateTimeFormat::Format(DisplayFormat, NumberIn(owner_->Buffer));
        if (text.isNull())
            throw EConvertTypeError(QStringLiteral("Conversion error"));
        return text;
    }
    default: return Value().ToString();
    }
}

bool TField::IsValidChar(QChar c) const
{
    // ValidChars has bits for codes 0 to 255 only, and test() throws beyond them; higher
    // characters are accepted in text fields alone.
    if (c.unicode() > 255)
        return type_ == ftString;
    return ValidChars.test(c.unicode());
}

void TField::Assign(const TField& other)
{
    // Has to come first: it resets the size, character set and display format to the type's
    // defaults, which the copies below then replace. The owner and the id stay those of this
    // field.
    SetFieldType(other.type_);
    FieldSize = other.FieldSize;
    FieldName = other.FieldName;
    ValidChars = other.ValidChars;
    DisplayFormat = other.DisplayFormat;
    Offset = other.Offset;
}

// Length of the longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
static qsizetype utf8Cut(const QByteArray& text, qsizetype max)
{
    if (text.size() <= max)
        return text.size();
    qsizetype n = max;
    // Steps back while the first byte left out is a continuation byte. For the bytes 61 C3 A9 and
    // max 2, byte 2 is A9, so n drops to 1 and the two-byte character is left out whole.
    while (n > 0 && (uint8_t(text.at(n)) & 0xC0) == 0x80)
        --n;
    return n;
}

bool TField::store(const TVariant& value)
{
    uint8_t* p = owner_->Buffer + Offset;
    if (IsIntegerType(type_)) {
        int64_t v = 0;
        if (value.IsString() && value.ToUtf8().trimmed().isEmpty())
            v = 0;
        else if (!value.ToInt64(v) || v < INT32_MIN || v > int64_t(UINT32_MAX))
            return false;
        // Only the low FieldSize bytes are kept, so 300 in a one-byte field becomes 44. The range
        // accepted above covers int32 and uint32 together; the limits of the field's own type are
        // tested in Converts.
        const uint32_t low = uint32_t(uint64_t(v));
        std::memcpy(p, &low, FieldSize < 4 ? FieldSize : 4);
        return true;
    }
    if (type_ == ftString) {
        // A null leaves the text as it was but still counts as stored, so SetValue goes on to the
        // write back.
        if (value.IsNull())
            return true;
        const QByteArray text = value.ToUtf8();
        const qsizetype n = utf8Cut(text, qsizetype(FieldSize));
        std::memcpy(p, text.constData(), size_t(n));
        // Clears the rest of a longer earlier text, which ValueIn would otherwise read on into.
        std::memset(p + n, 0, FieldSize - size_t(n));
        return true;
    }
    double d = 0.0;
    bool ok = true;
    if (value.IsString()) {
        const QString text = value.ToString().trimmed();
        if (text.isEmpty())
            d = 0.0;
        else if (type_ == ftDouble)
            ok = value.ToDouble(d);
        else
            ok = DateTimeFormat::Parse(text, type_, d);
    } else {
        ok = value.ToDouble(d);
    }
    if (ok)
        std::memcpy(p, &d, 8);
    return true; // a double or date that did not convert leaves the bytes but still writes the record back
}

bool TField::Converts(const TVariant& value, QString* why) const
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Null passes for every type, and blank text for every type but ftString, before any range is
    // looked at.
    if (value.IsNull() || (value.IsString() && type_ != ftString && value.ToString().trimmed().isEmpty()))
        return true;
    if (type_ == ftString) {
        const qsizetype bytes = value.ToUtf8().size();
        if (bytes > qsizetype(FieldSize))
            return refuse(QStringLiteral("takes at most %1 bytes; the text has %2").arg(FieldSize).arg(bytes));
        return true;
    }
    if (IsIntegerType(type_)) {
        // The limits follow the field's type: an ftByte takes 0 to 255, so 256 is refused here
        // although store would accept it and keep its low byte, 0.
        const int64_t low = type_ == ftInteger ? INT32_MIN : 0;
        const int64_t high = type_ == ftByte ? 255
            : type_ == ftWord                ? 65535
            : type_ == ftDWORD               ? int64_t(UINT32_MAX)
                                             : int64_t(INT32_MAX);
        int64_t v = 0;
        if (!value.ToInt64(v) || v < low || v > high)
            return refuse(QStringLiteral("takes whole numbers from %1 to %2").arg(low).arg(high));
        return true;
    }
    double d = 0.0;
    // Text for a date or time field goes through the date parser; everything else must convert to
    // a finite double.
    const bool parsed = value.IsString() && type_ != ftDouble ? DateTimeFormat::Parse(value.ToString(), type_, d)
                                                              : value.ToDouble(d) && std::isfinite(d);
    switch (type_) {
    case ftDouble: return parsed || refuse(QStringLiteral("takes a number"));
    case ftTime:
        if (!parsed || d < 0.0 || d >= 1.0)
            return refuse(QStringLiteral("takes a time \"hh:mm:ss\" or a fraction of a day from 0 to below 1"));
        return true;
    default: // a date, with or without its time
        if (!parsed || d < kOleFirstDate || d >= kOleEndDate)
            return refuse(QStringLiteral(
                "takes a date of the years 100 to 9999 (\"yyyy-mm-dd hh:mm:ss\" or an OLE date number)"));
        return true;
    }
}

void TField::SetValue(const TVariant& value)
{
    // The same bounds as in checkReadable, but a field outside the buffer makes the call do
    // nothing instead of raising.
    if (!owner_ || !owner_->Buffer || uint64_t(Offset) + FieldSize > owner_->BufferSize || Offset < 1)
        return;
    if (!store(value))
        return;
    // Without AutoWrite, a data source or a record number of 0 or more, the change stays in the
    // buffer only.
    if (owner_->AutoWrite && owner_->DataSource && owner_->RecNo >= 0)
        owner_->DataSource->WriteRecord(owner_->RecNo, owner_->Buffer);
}
