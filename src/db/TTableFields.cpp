/*
 * Builds and copies the ordered field list that describes a record, finds fields by name and sums
 * their sizes.
 */
#include "db/TTableFields.h"

TField* TTableFields::Add()
{
    // Ids keep counting after Clear, so a list never gives the same id twice.
    auto field = std::make_unique<TField>(this, m_nextId++);
    field->FieldName = QStringLiteral("Field%1").arg(m_fields.size() + 1);
    field->SetFieldType(ftWord);
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

TField* TTableFields::Add(const QString& name, TFieldTypes type, uint32_t size)
{
    TField* f = Add();
    f->FieldName = name;
    f->SetFieldType(type);
    // Set after the type, which determines the size of the other types; for those the size
    // argument is ignored.
    if (type == ftString)
        f->FieldSize = size;
    return f;
}

int TTableFields::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TField* TTableFields::FieldByName(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

void TTableFields::Assign(const TTableFields& other)
{
    // The other list must not be this one, since it would be emptied before being copied.
    Clear();
    for (const auto& f : other.m_fields) {
        TField* copy = Add();
        copy->Assign(*f);
    }
    if (!m_fields.empty())
        m_fields.front()->Offset = 1;
}

void TTableFields::Clear()
{
    m_fields.clear();
}

uint32_t TTableFields::RecordLength() const
{
    uint32_t sum = 0;
    for (const auto& f : m_fields)
        sum += f->FieldSize;
    return sum;
}
