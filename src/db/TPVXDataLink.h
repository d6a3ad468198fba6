#pragma once
// How a viewer (the data grid) follows a table cursor. The base versions do nothing unless stated.

class TPVXTable;

class TPVXDataLink {
public:
    virtual ~TPVXDataLink() = default;

    TPVXTable* Table() const { return table_; }
    bool LinkActive() const { return active_; }

    virtual void ActiveChanged() {}
    // Base: takes the cursor's state as the active flag and calls ActiveChanged.
    virtual void TableChanged();
    virtual void DataChanged() {}
    virtual void OrderChanged() {}
    virtual void FilterChanged() {}
    virtual void RowChanged(int row) { (void)row; }
    virtual void TableDestroying() {}
    virtual void RecordChanged() {}
    virtual void CurrentDeleting() {}

    // Stores the cursor and calls TableChanged.
    void SetTable(TPVXTable* table);
    // Stores the flag and calls ActiveChanged.
    void SetActive(bool active);

private:
    TPVXTable* table_ = nullptr;
    bool active_ = false;
};
