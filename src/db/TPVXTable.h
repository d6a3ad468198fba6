#pragma once
// A table cursor: an ordered, filtered view of one data source with a current record. Several cursors may
// share a data source; each hears of every append, rewrite and delete and keeps its filtered list, its
// current field index and its current record up to date. Every operation takes the data source's lock.

#include "db/TFilter.h"
#include "db/TIndex.h"
#include "db/TTableFields.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TPVXDataSource;
class TPVXDataLink;

class TPVXTable {
public:
    using TOnFilterRecord = std::function<void(TPVXTable* table, bool& accept)>;
    using TPostEvent = std::function<void(TPVXTable* table)>;

    TPVXTable();
    virtual ~TPVXTable();
    TPVXTable(const TPVXTable&) = delete;
    TPVXTable& operator=(const TPVXTable&) = delete;

    TPVXDataSource* DataSource() const { return ds_; }
    void SetDataSource(TPVXDataSource* ds);
    bool Active() const { return active_; }
    // Records the wanted state; acts at once when an open data source is attached.
    void SetActive(bool active);

    // The current record's fields (a copy of the stored fields without write-through) and a second copy for
    // reading any row without moving (ReadRow).
    TTableFields& Fields() { return fields_; }
    TTableFields& RowFields() { return rowFields_; }

    TSortDirections SortDirection() const { return sortDirection_; }
    void SetSortDirection(TSortDirections direction);
    QString FilterText() const { return filterText_; }
    void SetFilterText(const QString& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    // Sets the text and turns filtering on, filtering once (SetFilterText and SetFiltered each filter anew).
    void FilterBy(const QString& text);
    TOnFilterRecord OnFilterRecord;
    // A test of one numeric field besides the filter text, for what the filter language cannot say (a time of
    // day, a range over midnight). Unlike OnFilterRecord it is read from the field's column when the table
    // keeps one, so it costs no more than a condition of the text. Takes effect at the next filtering.
    struct TFieldCheck {
        QString FieldName;
        std::function<bool(double value)> Passes; // empty: no check
    };
    TFieldCheck FieldCheck;
    // A lower bound of one whole-number field per value of another (a channel and the oldest position its
    // store still holds): a record passes when its key field is a whole number k below Above.size() and its
    // value field is greater than Above[k]. Read from the columns in one tight pass, with no call per record.
    // Empty Above: no check. Takes effect at the next filtering.
    struct TBoundCheck {
        QString KeyField, ValueField;
        std::vector<int64_t> Above;
        bool Passes(double key, double value) const
        {
            if (!(key >= 0 && key < double(Above.size())) || key != double(int64_t(key)))
                return false;
            return value > double(Above[size_t(key)]);
        }
    };
    TBoundCheck BoundCheck;
    // Receives "Invalid filter: "..."" for every piece whose value does not convert (the window shows it in an
    // error box; without a handler the messages stay in FilterErrors()).
    std::function<void(const QString& message)> OnFilterError;
    QStringList FilterErrors() const { return filter_.Errors(); }
    // Field whose index orders the view; ignored while inactive.
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString& name);
    TPostEvent BeforePost;
    TPostEvent AfterPost;

    void SetDataLink(TPVXDataLink* link);
    TPVXDataLink* DataLink() const { return link_; }

    // Navigation over the order list (the current index, else the filtered list).
    void MoveTo(int position);
    void First() { MoveTo(0); }
    void Last() { MoveTo(OrderCount() - 1); }
    void Next();
    void Prior();
    int Position() const;
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    int32_t CurrentId() const { return currentId_; }
    int RecordCount() const { return filter_.Count(); }
    int FieldCount() const { return fields_.Count(); }
    int OrderCount() const;
    int32_t IdOfPosition(int position) const;
    uint32_t RecNoOfPosition(int position) const;
    // The record numbers of the order list, position by position (the rows a grid shows).
    void OrderRecNos(std::vector<uint32_t>& out) const;
    // Reads the row at a position into RowFields.
    void ReadRow(int position);

    // Value of a field of the current record. EDataReadError for an unknown field or an inactive cursor.
    TVariant FieldValue(const QString& name) const;
    // Converts into the current record's buffer only; Post writes it.
    void SetFieldValue(const QString& name, const TVariant& value);
    // Appends a blank record and makes it current.
    void Append();
    // Writes the current record's buffer.
    void Post();
    // Deletes the record at a position of the order list.
    void Delete(int position);
    // Position of the next row after fromPos (the previous one before it when backwards) whose field holds
    // the text; -1 when there is none.
    int FindNext(const QString& fieldName, const QString& text, int fromPos, bool forward = true,
                 Qt::CaseSensitivity cs = Qt::CaseInsensitive);
    // Rebuilds the filtered list only (cursors that only count records).
    void RebuildFilteredList();

    TFilter& Filter() { return filter_; }
    const TFilter& Filter() const { return filter_; }
    TIndex* CurrentIndex() const { return currentIndex_; }

protected:
    // Hooks for derived cursors.
    virtual void DoBeforePost();

private:
    friend class TPVXDataSource;
    friend class TFilter;

    TPVXDataSource* ds_ = nullptr;
    bool active_ = false;
    bool wanted_ = false;
    TTableFields fields_;
    TTableFields rowFields_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> rowBuffer_;
    TSortDirections sortDirection_ = sdAscending;
    QString filterText_;
    bool filtered_ = false;
    QString indexName_;
    TFilter filter_;
    std::vector<std::unique_ptr<TIndex>> indexes_;
    TIndex* currentIndex_ = nullptr;
    int32_t currentId_ = 0;
    mutable int positionHint_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    TPVXDataLink* link_ = nullptr;

    void activate();
    void deactivate();
    void refilter();
    void recomputeEnds();
    void markOtherIndexesStale();
    void selectIndex();
    void reportFilterError(const QString& message);

    // Notifications from the data source.
    void onDataSourceState();
    // The table was opened again after another writer changed it: order, filter and indexes are built anew
    // and the cursor stays on its record when that is still there.
    void onDataSourceReloaded();
    void onDataSourceDestroying();
    void onRecordAdded(int mapPos);
    void onRecordRemoving(int32_t recId);
    void onRecordsRemoved(const std::vector<uint32_t>& sortedRecNos);
    void onRecordRewritten(int32_t recId);
};
