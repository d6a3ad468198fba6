#pragma once
// A list of fields bound to one record image (the buffer they read from and write to).

#include "db/TField.h"

#include <QString>
#include <memory>
#include <vector>

class TPVXDataSource;

class TTableFields {
public:
    TTableFields() = default;
    TTableFields(const TTableFields&) = delete;
    TTableFields& operator=(const TTableFields&) = delete;

    // A new field named "Field" + the new count, an ftWord of size 2.
    TField* Add();
    TField* Add(const QString& name, TFieldTypes type, uint32_t size = 0);
    // The first field whose name equals the given one ignoring letter case, or none.
    TField* FieldByName(const QString& name) const;
    int IndexOf(const QString& name) const;
    // Clears the list and appends a copy of each field of the other list, in order.
    void Assign(const TTableFields& other);
    void Clear();

    int Count() const { return int(fields_.size()); }
    TField* operator[](int i) const { return fields_[size_t(i)].get(); }
    TField* At(int i) const { return fields_[size_t(i)].get(); }
    // Sum of the field sizes (the record length without the status byte).
    uint32_t RecordLength() const;

    // The record image the fields work on, and its size (record length + 1).
    uint8_t* Buffer = nullptr;
    uint32_t BufferSize = 0;
    void Bind(uint8_t* buffer, uint32_t size)
    {
        Buffer = buffer;
        BufferSize = size;
    }
    // Record number of the image in Buffer.
    int64_t RecNo = -1;
    // When set, every stored value writes the whole Buffer back as record RecNo.
    bool AutoWrite = true;
    // The data source that writes the record back.
    TPVXDataSource* DataSource = nullptr;

private:
    std::vector<std::unique_ptr<TField>> fields_;
    int nextId_ = 0;
};
