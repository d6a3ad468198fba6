/*
 * Builds and searches a list of fields that the list itself owns, so a pointer handed out by Add
 * or FieldByName lives only until Clear, Assign or the list's end.
 */
#include "db/TTableFields.h"

TField* TTableFields::Add()
{
    auto field = std::make_unique<TField>(this, nextId_++);
    // Counted before the push, so the first field is Field1; Clear does not reset nextId_, so ids
    // are not reused.
    field->FieldName = QStringLiteral("Field%1").arg(fields_.size() + 1);
    field->SetFieldType(ftWord);
    fields_.push_back(std::move(field));
    return fields_.back().get();
}

TField* TTableFields::Add(const QString& name, TFieldTypes type, uint32_t size)
{
    TField* f = Add();
    f->FieldName = name;
    f->SetFieldType(type);
    if (type == ftString)
        f->FieldSize = size;
    return f;
}

int TTableFields::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TField* TTableFields::FieldByName(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : fields_[size_t(i)].get();
}

void TTableFields::Assign(const TTableFields& other)
{
    Clear();
    for (const auto& f : other.fields_) {
        TField* copy = Add();
        copy->Assign(*f);
    }
    // Byte 0 of the record image is the status byte, so field data starts at 1.
    if (!fields_.empty())
        fields_.front()->Offset = 1;
}

void TTableFields::Clear()
{
    fields_.clear();
}

uint32_t TTableFields::RecordLength() const
{
    uint32_t sum = 0;
    for (const auto& f : fields_)
        sum += f->FieldSize;
    return sum;
}
