#pragma once
// One column of a table: name, type, size and place in the record image, and the conversion between the
// image's bytes and variant values.

#include "db/TFieldTypes.h"
#include "db/TVariant.h"

#include <QString>
#include <bitset>
#include <cstdint>

class TTableFields;

class TField {
public:
    explicit TField(TTableFields* owner, int id);

    int ID() const { return id_; }
    QString FieldName;
    TFieldTypes FieldType() const { return type_; }
    // Sets the type and with it the accepted characters, the display format of date and time types and, for
    // every type but ftString, the size.
    void SetFieldType(TFieldTypes type);
    uint32_t FieldSize = 2;
    int Offset = 1;
    std::bitset<256> ValidChars;
    QString DisplayFormat;
    // The collection item's display name: the field name, or "TField" when it is empty.
    QString DisplayName() const;

    // The value in the owning list's buffer. EDataReadError when there is no buffer (data source closed).
    TVariant Value() const;
    // Converts and stores the value; with the list's AutoWrite the record is written back. Never raises for a
    // value that does not convert (the field then keeps its bytes).
    void SetValue(const TVariant& value);
    // Whether SetValue would store the value as it stands, checked before anything is written (the command line,
    // an in-place edit): an integer within the field's width, a finite number, a date of the calendar (years
    // 100..9999), a time or length of less than a day and not negative, a text that fits FieldSize bytes (UTF-8).
    // An empty text converts (to 0). When it does not, *why (if given) says why, to follow the field's name.
    bool Converts(const TVariant& value, QString* why = nullptr) const;
    // The value as a double; EConvertTypeError for a text field.
    double AsFloat() const;
    // The value as text for people (numbers in decimal with the point, dates with DisplayFormat).
    QString DisplayText() const;
    bool IsValidChar(QChar c) const;
    void Assign(const TField& other);

    // The value of this field in any record image of the list's record length (no checks on the pointer).
    TVariant ValueIn(const uint8_t* image) const;
    // Numeric value in an image as double (0 for text fields); the fast path of filters and indexes.
    double NumberIn(const uint8_t* image) const;

private:
    TTableFields* owner_;
    int id_;
    TFieldTypes type_ = ftWord;

    bool store(const TVariant& value); // false: nothing stored and nothing to write back
};
