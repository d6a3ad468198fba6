#pragma once
// One condition of a filter text: a field, a comparison operator and a value ("Chanel=3").

#include "db/TFieldTypes.h"
#include "db/TVariant.h"

#include <QString>
#include <QStringList>
#include <vector>

class TTableFields;

// Operator codes; the operators are searched for in the order "<=", ">=", "<>", "=", ">", "<".
enum TFilterOp { foEqual = 1, foNotEqual = 2, foGreater = 3, foLess = 4, foGreaterEqual = 5, foLessEqual = 6 };

struct TFilterQuery {
    QString Text; // the piece of the filter text
    int FieldPos = -1; // position of the field in the table's fields
    TFieldTypes FieldType = ftWord;
    TFilterOp Op = foEqual;
    TVariant Value; // int32 for integer fields, double for double and date fields, text for text fields
    double Number = 0; // the value as a number (numeric fields)
    QByteArray Utf8; // the value's bytes (text fields)
    bool Valid = false;

    // Parses a filter text: pieces separated by ';', the first operator found in search order, the field name
    // and the value with every space removed. Pieces without an operator or with an unknown field are left
    // out silently; a value that does not convert to the field's type is left out and its message
    // ("Invalid filter: " + the piece in double quotes) goes to errors.
    static std::vector<TFilterQuery> Parse(const QString& text, const TTableFields& fields, QStringList* errors);

    // Whether a record image passes this condition. For a date-time field a whole-number value compares the
    // record's day, a value below one its time of day, any other value the whole moment.
    bool Holds(const TTableFields& fields, const uint8_t* image) const;
    // The same for a numeric field's value.
    bool HoldsNumber(double record) const;
};
