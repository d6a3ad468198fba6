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

    TPVXDataSource* DataSource() const { return m_ds; }
    void SetDataSource(TPVXDataSource* ds);
    bool Active() const { return m_active; }
    // Records the wanted state; acts at once when an open data source is attached.
    void SetActive(bool active);

    // The current record's fields (a copy of the stored fields without write-through) and a second copy for
    // reading any row without moving (ReadRow).
    TTableFields& Fields() { return m_fields; }
    TTableFields& RowFields() { return m_rowFields; }

    TSortDirections SortDirection() const { return m_sortDirection; }
    void SetSortDirection(TSortDirections direction);
    QString FilterText() const { return m_filterText; }
    void SetFilterText(const QString& text);
    bool Filtered() const { return m_filtered; }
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
    QStringList FilterErrors() const { return m_filter.Errors(); }
    // Field whose index orders the view; ignored while inactive.
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    TPostEvent BeforePost;
    TPostEvent AfterPost;

    void SetDataLink(TPVXDataLink* link);
    TPVXDataLink* DataLink() const { return m_link; }

    // Navigation over the order list (the current index, else the filtered list).
    void MoveTo(int position);
    void First() { MoveTo(0); }
    void Last() { MoveTo(OrderCount() - 1); }
    void Next();
    void Prior();
    int Position() const;
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    int32_t CurrentId() const { return m_currentId; }
    int RecordCount() const { return m_filter.Count(); }
    int FieldCount() const { return m_fields.Count(); }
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

    TFilter& Filter() { return m_filter; }
    const TFilter& Filter() const { return m_filter; }
    TIndex* CurrentIndex() const { return m_currentIndex; }

protected:
    // Hooks for derived cursors.
    virtual void DoBeforePost();

private:
    friend class TPVXDataSource;
    friend class TFilter;

    TPVXDataSource* m_ds = nullptr;
    bool m_active = false;
    bool m_wanted = false;
    TTableFields m_fields;
    TTableFields m_rowFields;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_rowBuffer;
    TSortDirections m_sortDirection = sdAscending;
    QString m_filterText;
    bool m_filtered = false;
    QString m_indexName;
    TFilter m_filter;
    std::vector<std::unique_ptr<TIndex>> m_indexes;
    TIndex* m_currentIndex = nullptr;
    int32_t m_currentId = 0;
    mutable int m_positionHint = 0;
    bool m_bof = true;
    bool m_eof = true;
    TPVXDataLink* m_link = nullptr;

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
