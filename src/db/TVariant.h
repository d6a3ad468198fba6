#pragma once
// The tagged value through which field values travel: empty, null, unsigned 8/16/32-bit, signed 32-bit,
// double or text. Dates and times travel as doubles (OLE date form). Text is held as UTF-8 bytes so that
// comparisons go byte by byte by character code.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>

class TVariant {
public:
    enum Kind { Empty, Null, Byte, Word, DWord, Int, Double, String };

    TVariant() = default;
    TVariant(uint8_t v)
        : value_(v)
    {
    }
    TVariant(uint16_t v)
        : value_(v)
    {
    }
    TVariant(uint32_t v)
        : value_(v)
    {
    }
    TVariant(int32_t v)
        : value_(v)
    {
    }
    TVariant(double v)
        : value_(v)
    {
    }
    TVariant(const QString& text)
        : value_(text.toUtf8())
    {
    }
    TVariant(const char* text)
        : value_(QByteArray(text))
    {
    }
    static TVariant FromUtf8(const QByteArray& bytes);
    static TVariant MakeNull();

    Kind kind() const { return Kind(value_.index()); }
    bool IsEmpty() const { return kind() == Empty; }
    bool IsNull() const { return kind() == Null; }
    bool IsString() const { return kind() == String; }
    bool IsNumber() const { return kind() >= Byte && kind() <= Double; }

    // Text as UTF-8 bytes (numbers in decimal, point as separator; empty and null give "").
    QByteArray ToUtf8() const;
    QString ToString() const { return QString::fromUtf8(ToUtf8()); }
    // Numbers as double; text parsed as a decimal number (point as separator). False when it is no number.
    bool ToDouble(double& out) const;
    // Numbers as a 64-bit integer (doubles rounded to nearest); text parsed as a decimal integer.
    bool ToInt64(int64_t& out) const;

    // Numbers compare numerically, text byte by byte (a shorter text before a longer one that starts with it).
    // A number and a text compare as numbers when the text is a number, else as texts. Empty and null come first.
    static int Compare(const TVariant& a, const TVariant& b);
    bool operator==(const TVariant& o) const { return kind() == o.kind() && Compare(*this, o) == 0; }

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    std::variant<std::monostate, NullTag, uint8_t, uint16_t, uint32_t, int32_t, double, QByteArray> value_;

    double numberOrZero() const;
};
