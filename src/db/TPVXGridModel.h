#pragma once
// The data grid's model: one row per record of a table cursor's order, read from the table when a cell is
// asked for (the model keeps only the record numbers of its rows, never the records). Column 0 is the
// indicator column; columns 1.. are the grid's columns.
//
// The grid's state lives here so that it is testable without a screen: the current row, the marks (record
// numbers, so they survive re-sorting), the selection anchor, the editing and refresh-pending flags, the
// in-place commit of a cell and FindValue. The view (db/ui/TPVXDataGrid) turns keys and clicks into these
// calls and paints what the roles say.
//
// Threads: the model belongs to the user-interface thread. The cursor's link may be told of appends on the
// packing thread; those notifications are handed to the model's thread and carried out there. Every read of
// the table takes the data source's lock.

#include "db/TPVXDataLink.h"
#include "db/TVariant.h"

#include <QAbstractTableModel>
#include <QString>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class TPVXTable;
class TField;

enum TAlligment { taLeft, taRight, taCenter };

// One column of the grid: the field it shows, its header text (the field name when empty), alignment,
// whether it may be edited, its width in pixels and the display format handed to the cursor's row field.
struct TColumn {
    QString FieldName;
    QString Title;
    TAlligment Alligment = taLeft;
    bool ReadOnly = false;
    int Width = 64;
    QString DisplayFormat;
    // A column the model made itself because no columns were given.
    bool Design = true;
    // When set: the text shown for the field's number, instead of its display format (a call's length).
    std::function<QString(double value)> NumberText;
};

class TPVXGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { MarkedRole = Qt::UserRole + 1, IndicatorRole };
    // What the indicator column shows for a row.
    enum Indicator { indNone, indCurrent, indSelected, indCurrSel, indEdit };

    explicit TPVXGridModel(QObject* parent = nullptr);
    ~TPVXGridModel() override;

    TPVXTable* Table() const { return table_; }
    // Follows another cursor (or none): detaches from the old one and lays the grid out again.
    void SetTable(TPVXTable* table);
    // The design columns; an empty list makes one column per field of the cursor.
    void SetColumns(std::vector<TColumn> columns);
    const std::vector<TColumn>& Columns() const { return columns_; }
    // Changes a column's header text (the window puts its sort mark there).
    void SetColumnTitle(int column, const QString& title);
    // Model column (1..) of the column showing that field, -1 when none does.
    int ColumnOfField(const QString& fieldName) const;

    // With AutoRefresh off, changes reported while an edit is open wait for the next key, click or move.
    bool AutoRefresh = false;
    void SetEditing(bool editing);
    bool Editing() const { return editing_; }
    bool RefreshPending() const { return refreshPending_; }
    // Rebuilds the rows now when a refresh is pending.
    void CarryOutRefresh();

    // Rows and the current row (-1 when there are no rows).
    int RowCount() const { return int(rows_.size()); }
    uint32_t RecNoOfRow(int row) const { return rows_[size_t(row)]; }
    int RowOfRecNo(int64_t recNo) const;
    int CurrentRow() const { return currentRow_; }
    // Makes the row (clamped to the rows) current and moves the cursor to its record; marks stay.
    void SetCurrentRow(int row);

    // Marks and anchor.
    bool IsMarked(int row) const;
    int MarkCount() const { return int(marks_.size()); }
    bool MultiSelection() const { return marks_.size() > 1; }
    // The marked rows, ascending, and their record numbers in that order.
    std::vector<int> MarkedRows() const;
    std::vector<uint32_t> MarkedRecNos() const;
    int AnchorRow() const { return anchor_ < 0 ? -1 : RowOfRecNo(anchor_); }
    // The marks become the current row alone, which becomes the anchor.
    void MarkCurrentOnly();
    // The marks become the given records the list shows; the first of them becomes the anchor.
    void MarkRecNos(const std::vector<uint32_t>& recNos);
    // Shift+Up/Down: moves by delta rows keeping a marked range that starts at the anchor.
    void ShiftMove(int delta);
    // A left click on a row: with Ctrl its mark toggles and it becomes the anchor; with Shift the marks become
    // the rows from the anchor to it; without either it alone is marked and becomes the anchor.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers);
    void SelectAll();
    // Deletes the marked records; the current row moves up by their number when that is smaller than it.
    void DeleteMarked();

    // Searches from the row after the current one, wrapping round to the current row, for a record whose field
    // holds the value: a text field contains it (letter case counts unless cs says otherwise; without it the
    // texts are compared as characters in any language), a date-time gives the same text in the format, other
    // fields are equal; dates and times failing that are found within 0.0001 day. The row found becomes current
    // (true); otherwise nothing moves (false).
    bool FindValue(const TVariant& value, const QString& fieldName, const QString& format,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // In-place editing.
    bool CanEdit(int column) const;
    bool IsValidChar(int column, QChar c) const;
    // Whether the column shows a text field (a text that does not fit is refused as it is typed).
    bool IsTextColumn(int column) const;
    // The bytes a text column's field has left after the text (UTF-8: a Cyrillic letter takes two); negative
    // when the text is too long; none for a column that shows no text field.
    std::optional<int> BytesLeft(int column, const QString& text) const;
    // Whether the column's field would take the text as it stands (*why says why not).
    bool Accepts(int column, const QString& text, QString* why = nullptr) const;
    // Stores the text in the row's field and writes the record at once (flushed to disk). False, with *why,
    // when the column cannot be edited or the field would not take the text.
    bool CommitText(int row, int column, const QString& text, QString* why = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The current row changed (scroll: the user moved, so the view brings it into sight).
    void CurrentRowChanged(int row, bool scroll);
    void MarksChanged();
    // The columns were bound to a cursor again (the view sets its column widths).
    void LaidOut();
    void CommitFailed(const QString& message);
    // A record was written by an in-place edit (CommitText), or records were deleted (DeleteMarked).
    void RecordWritten(uint32_t recNo);
    void RecordsDeleted(const std::vector<uint32_t>& recNos);

private:
    class Link;
    friend class Link;

    TPVXTable* table_ = nullptr;
    std::unique_ptr<Link> link_;
    std::vector<TColumn> columns_;
    std::vector<uint32_t> rows_;
    std::unordered_set<uint32_t> marks_;
    int64_t anchor_ = -1;
    int currentRow_ = -1;
    bool editing_ = false;
    bool refreshPending_ = false;
    bool selfWrite_ = false;
    std::atomic<bool> queued_{false};

    void layout();
    void rebuildRows(bool scroll = false);
    void fillRows(std::vector<uint32_t>& rows) const;
    TField* rowField(int column) const;
    bool moveOne(const std::vector<uint32_t>& rows);
    void pruneMarks();
    void setCurrent(int row, bool scroll);
    void repaintIndicators();
    void repaintRows();
    void onDataChanged(bool record);
    void onFilterChanged();
    bool matches(int pass, const TField& field, const uint8_t* image, const TVariant& value, double number,
                 const QString& format, const QString& wanted, Qt::CaseSensitivity cs) const;
};

// The display format of "StartTime": "dd.mm.yy  hh:mm:ss", or "m/d/yy tt" when the long time format is a
// 12-hour one (midnight formatted with it ends in "M").
QString StartTimeDisplayFormat(const QString& longTimeFormat);
// A start time (OLE date) as the grid shows it with the region's long time format.
QString StartTimeText(double oleDate);
