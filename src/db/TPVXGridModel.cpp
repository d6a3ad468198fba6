/*
 * Shows the rows of a table cursor to a Qt view. The model keeps only the record numbers in cursor
 * order; cell contents are read from the data source whenever the view asks. Changes in the cursor
 * arrive through the link, are moved to the model's thread and end in a new layout, a rebuild of
 * the rows or a repaint. Marks and the range anchor are record numbers too, so they outlive a
 * change of order. Edits and deletes made here mute the link while they write and rebuild the rows
 * themselves afterwards. Column 0 is the indicator, so data columns count from 1.
 */
#include "db/TPVXGridModel.h"

#include "db/DateTimeFormat.h"
#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

// ---- the cursor's link ----------------------------------------------------------------------------------

class TPVXGridModel::Link : public TPVXDataLink {
public:
    explicit Link(TPVXGridModel* model)
        : model_(model)
    {
    }

    void ActiveChanged() override
    {
        onModelThread([m = model_] { m->layout(); });
    }
    void DataChanged() override
    {
        onModelThread([m = model_] { m->onDataChanged(false); }, true);
    }
    void RecordChanged() override
    {
        // Shares the queued_ flag with DataChanged: while either one waits on the model's thread,
        // further ones of both kinds are dropped.
        onModelThread([m = model_] { m->onDataChanged(true); }, true);
    }
    void OrderChanged() override
    {
        onModelThread([m = model_] {
            m->rebuildRows();
            Q_EMIT m->MarksChanged();
        });
    }
    void FilterChanged() override
    {
        onModelThread([m = model_] { m->onFilterChanged(); });
    }
    void RowChanged(int row) override
    {
        // The row is checked when the call runs, not when it is raised, because a queued call may
        // find fewer rows by then.
        onModelThread([m = model_, row] {
            if (row >= 0 && row < m->RowCount())
                Q_EMIT m->dataChanged(m->index(row, 0), m->index(row, m->columnCount() - 1));
        });
    }
    // Runs at once on the calling thread; a queued call could come after the cursor is already
    // destroyed.
    void TableDestroying() override { model_->SetTable(nullptr); }
    void CurrentDeleting() override {}

private:
    TPVXGridModel* model_;

    // Notifications raised on another thread (the packing thread appends) are carried out on the model's
    // thread; several of them waiting there become one rebuild.
    template <typename F> void onModelThread(F f, bool coalesce = false)
    {
        // On the model's own thread the work is done before the notification returns, so the
        // caller finds the grid up to date.
        if (QThread::currentThread() == model_->thread()) {
            f();
            return;
        }
        if (coalesce && model_->queued_.exchange(true))
            return;
        // The model is the context object of the call, so Qt drops a waiting call when the model
        // is destroyed first.
        QMetaObject::invokeMethod(
            model_,
            [m = model_, f, coalesce] {
                // Cleared before the work starts: a change raised while f() runs must queue
                // another call, or the grid would miss it.
                if (coalesce)
                    m->queued_ = false;
                f();
            },
            Qt::QueuedConnection);
    }
};

// ---- set-up ---------------------------------------------------------------------------------------------

TPVXGridModel::TPVXGridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , link_(std::make_unique<Link>(this))
{
}

TPVXGridModel::~TPVXGridModel()
{
    // The link is taken off only when the cursor still holds this one; a link set by someone else
    // since then stays. The members are still alive in the destructor body, so the cursor is never
    // left with a dangling link.
    if (table_ && table_->DataLink() == link_.get())
        table_->SetDataLink(nullptr);
}

void TPVXGridModel::SetTable(TPVXTable* table)
{
    if (table == table_)
        return;
    if (table_ && table_->DataLink() == link_.get())
        table_->SetDataLink(nullptr);
    // Set before the link is attached, because attaching lays the grid out and layout() reads
    // table_.
    table_ = table;
    if (table)
        table->SetDataLink(link_.get()); // stores the cursor and lays the grid out
    else {
        link_->SetTable(nullptr);
        layout();
    }
}

// Replaces the columns and lays the grid out anew, which also clears the marks. The list survives
// only if at least one column has Design set; otherwise layout() replaces it with the cursor's
// fields while the cursor is active.
void TPVXGridModel::SetColumns(std::vector<TColumn> columns)
{
    columns_ = std::move(columns);
    layout();
}

void TPVXGridModel::SetColumnTitle(int column, const QString& title)
{
    // Model columns are one ahead of columns_ because of the indicator: column 3 is columns_[2].
    // Column 0 and numbers past the end are ignored.
    if (column < 1 || column > int(columns_.size()))
        return;
    columns_[size_t(column - 1)].Title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// Returns the model column, not the index in columns_. The name must match exactly, letter case
// included; the first match wins, and -1 means no column shows the field.
int TPVXGridModel::ColumnOfField(const QString& fieldName) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].FieldName == fieldName)
            return int(i) + 1;
    return -1;
}

// When the link becomes active or the cursor changes: the columns are bound to the cursor's row fields, the
// rows are read and the grid goes to row 0 (with design columns) or to the cursor's current record.
void TPVXGridModel::layout()
{
    // Everything up to endResetModel happens inside one reset, so the view never sees new columns
    // with old rows. The signals follow the reset because their receivers may ask the model for
    // data.
    beginResetModel();
    rows_.clear();
    marks_.clear();
    anchor_ = -1;
    currentRow_ = -1;
    refreshPending_ = false;
    const bool active = table_ && link_->LinkActive() && table_->Active();
    if (active) {
        // Held over the fields, the order and the move of the cursor, so that another thread
        // cannot change the table between them. The mutex is recursive, so fillRows can take it
        // again.
        DataLock lock(table_->DataSource()->Mutex());
        TTableFields& rowFields = table_->RowFields();
        // One design column is enough to keep the whole list. Generated columns carry Design =
        // false, so the next layout makes them anew from the fields the cursor has then.
        const bool design = std::any_of(columns_.begin(), columns_.end(), [](const TColumn& c) { return c.Design; });
        if (!design) {
            columns_.clear();
            for (int i = 0; i < rowFields.Count(); ++i) {
                TColumn c;
                c.FieldName = rowFields[i]->FieldName;
                c.Design = false;
                columns_.push_back(c);
            }
        }
        // A column without a field in this cursor stays in the grid with empty cells, but cannot
        // be edited.
        for (TColumn& c : columns_)
            if (!rowFields.FieldByName(c.FieldName))
                c.ReadOnly = true;
        fillRows(rows_);
        if (!rows_.empty()) {
            // RowOfRecNo gives -1 when the cursor's record is not among the rows; the grid then
            // starts at row 0.
            currentRow_ = design ? 0 : std::max(0, RowOfRecNo(table_->Fields().RecNo));
            marks_.insert(rows_[size_t(currentRow_)]);
            anchor_ = rows_[size_t(currentRow_)];
            // The cursor is moved directly because setCurrent would emit CurrentRowChanged while
            // the reset is still open.
            table_->MoveTo(currentRow_);
        }
    }
    endResetModel();
    Q_EMIT LaidOut();
    Q_EMIT CurrentRowChanged(currentRow_, true);
    Q_EMIT MarksChanged();
}

// Leaves the list empty when there is no cursor or it is closed, so callers need no check of their
// own.
void TPVXGridModel::fillRows(std::vector<uint32_t>& rows) const
{
    rows.clear();
    if (!table_ || !table_->Active())
        return;
    DataLock lock(table_->DataSource()->Mutex());
    table_->OrderRecNos(rows);
}

// ---- rows -----------------------------------------------------------------------------------------------

namespace {

// Runs (start in the longer list, length) of the entries the longer list has beyond the shorter one, when the
// shorter is the longer with entries left out; false otherwise or past maxRuns runs.
bool extraRuns(const std::vector<uint32_t>& shorter, const std::vector<uint32_t>& longer,
               std::vector<std::pair<int, int>>& runs, size_t maxRuns)
{
    // Walks both lists at once and takes whatever does not match as extra. Shorter {1, 2, 5} and
    // longer {1, 7, 2, 5, 8} give the runs (1, 1) and (4, 1). Shorter {1, 2} and longer {2, 1, 3}
    // give false, since 2 is not met again after 1.
    size_t i = 0, j = 0;
    while (j < longer.size()) {
        if (i < shorter.size() && shorter[i] == longer[j]) {
            ++i;
            ++j;
            continue;
        }
        const size_t start = j;
        while (j < longer.size() && (i >= shorter.size() || longer[j] != shorter[i]))
            ++j;
        if (runs.size() == maxRuns)
            return false;
        runs.emplace_back(int(start), int(j - start));
    }
    // Entries left over in the shorter list mean that it is not the longer one with gaps, so the
    // runs found are of no use to the caller.
    return i == shorter.size();
}

} // namespace

// The rows are read again from the cursor's order; the grid returns to the record that was current (row 0
// when it is gone) and marks it. Rows that came or went while the others kept their order (appends, deletes)
// are told to the view as inserted or removed rows, so the view keeps its scroll position and an open editor;
// any other change (a new sort or filter) resets the view.
void TPVXGridModel::rebuildRows(bool scroll)
{
    // Each run costs a shift of the list and an update of the view; with more than 64 separate
    // runs a single reset is made instead.
    constexpr size_t kMaxRuns = 64;
    refreshPending_ = false;
    // The record number is kept rather than the row, since the row may hold another record after
    // the rebuild.
    const int64_t keep = currentRow_ >= 0 ? int64_t(rows_[size_t(currentRow_)]) : -1;
    std::vector<uint32_t> rows;
    fillRows(rows);
    std::vector<std::pair<int, int>> runs;
    // The same order does not mean the same contents: a rewritten record may have kept its place,
    // so the cells are painted again.
    if (rows == rows_) {
        repaintRows();
    } else if (rows.size() > rows_.size() && extraRuns(rows_, rows, runs, kMaxRuns)) {
        // Earlier runs are in place before a later one is inserted, so each start is its row in the new list.
        for (const auto& [start, length] : runs) {
            // With {1, 2, 5} becoming {1, 7, 2, 5, 8}, 7 goes in at row 1 first; the list then has
            // four rows and 8 goes in at row 4. The list must change between the begin and end
            // calls, as Qt requires.
            beginInsertRows({}, start, start + length - 1);
            rows_.insert(rows_.begin() + start, rows.begin() + start, rows.begin() + start + length);
            endInsertRows();
        }
    } else if (rows.size() < rows_.size() && extraRuns(rows, rows_, runs, kMaxRuns)) {
        // Removed from the last run to the first, so each start is still its row in the old list.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows({}, it->first, it->first + it->second - 1);
            rows_.erase(rows_.begin() + it->first, rows_.begin() + it->first + it->second);
            endRemoveRows();
        }
    } else if (!moveOne(rows)) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    if (currentRow_ >= RowCount())
        currentRow_ = -1; // the current row went with the rows removed
    // Comes before the current row is marked: marks of records that are gone are dropped, the
    // others stay.
    pruneMarks();
    int row = -1;
    if (!rows_.empty()) {
        // The kept record is looked up in the new rows. Whenever there are rows, one of them ends
        // up current and marked, which other methods such as ShiftMove rely on.
        row = keep >= 0 ? RowOfRecNo(keep) : -1;
        if (row < 0)
            row = 0;
        marks_.insert(rows_[size_t(row)]);
    } else {
        anchor_ = -1;
    }
    setCurrent(row, scroll);
}

// A rewritten record that changed its place in the order (its key changed) is told to the view as one moved
// row. False when the new rows are not the old ones with one row moved.
bool TPVXGridModel::moveOne(const std::vector<uint32_t>& rows)
{
    if (rows.size() != rows_.size())
        return false;
    // Cuts off the equal start and end, so that only the stretch from a up to but not including b
    // differs. {1, 2, 3, 4} becoming {1, 3, 4, 2} leaves a = 1 and b = 4.
    size_t a = 0, b = rows.size();
    while (a < b && rows[a] == rows_[a])
        ++a;
    while (b > a && rows[b - 1] == rows_[b - 1])
        --b;
    // A single differing place means that one record was replaced by another, which is no move.
    if (b - a < 2)
        return false;
    const size_t last = b - 1;
    auto same = [](auto from, auto to, auto other) { return std::equal(from, to, other); };
    if (rows[last] == rows_[a]
        && same(rows_.begin() + ptrdiff_t(a) + 1, rows_.begin() + ptrdiff_t(b), rows.begin() + ptrdiff_t(a))) {
        // The row moved down: 2 went from row 1 to the end, and 3 and 4 each came up by one. Qt
        // counts the destination before the move, so it is b, the row behind the stretch, and not
        // the row where the record lands.
        beginMoveRows({}, int(a), int(a), {}, int(b));
    } else if (rows[a] == rows_[last]
               && same(rows_.begin() + ptrdiff_t(a), rows_.begin() + ptrdiff_t(last),
                       rows.begin() + ptrdiff_t(a) + 1)) {
        // The row moved up, as when {1, 2, 3, 4} becomes {1, 4, 2, 3}: row 3 is put before row 1.
        beginMoveRows({}, int(last), int(last), {}, int(a));
    } else {
        return false;
    }
    rows_ = rows;
    endMoveRows();
    return true;
}

void TPVXGridModel::pruneMarks()
{
    if (marks_.empty())
        return;
    if (marks_.size() <= 8) {
        // Usually the current row alone: a scan of the rows per mark instead of a lookup per row.
        for (auto it = marks_.begin(); it != marks_.end();)
            it = std::find(rows_.begin(), rows_.end(), *it) == rows_.end() ? marks_.erase(it) : std::next(it);
    } else {
        // With more marks a single pass over the rows with a hash lookup each is cheaper than a
        // scan per mark.
        std::unordered_set<uint32_t> kept;
        for (uint32_t recNo : rows_)
            if (marks_.count(recNo))
                kept.insert(recNo);
        marks_.swap(kept);
    }
    // An anchor whose record is gone is dropped, so the next range starts afresh instead of from a
    // missing row.
    if (anchor_ >= 0 && RowOfRecNo(anchor_) < 0)
        anchor_ = -1;
}

int TPVXGridModel::RowOfRecNo(int64_t recNo) const
{
    // Must come before the cast below, which would turn -1 into 4294967295.
    if (recNo < 0)
        return -1;
    // The current row is asked most often; otherwise one pass over the record numbers.
    if (currentRow_ >= 0 && size_t(currentRow_) < rows_.size() && rows_[size_t(currentRow_)] == recNo)
        return currentRow_;
    const auto it = std::find(rows_.begin(), rows_.end(), uint32_t(recNo));
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

void TPVXGridModel::setCurrent(int row, bool scroll)
{
    // Moves the grid and the cursor but leaves the marks alone; callers that want the new row
    // marked do so themselves. CurrentRowChanged is emitted even when the row stays the same.
    const int old = currentRow_;
    currentRow_ = row;
    // The cursor follows the grid while the rows are its order (not while a refresh waits).
    if (row >= 0 && table_ && table_->Active() && !refreshPending_ && row < table_->OrderCount())
        table_->MoveTo(row);
    // Only the indicator cell of the row left behind is painted again here; the new row is
    // announced by CurrentRowChanged.
    if (old >= 0 && old < RowCount() && old != row)
        Q_EMIT dataChanged(index(old, 0), index(old, 0));
    Q_EMIT CurrentRowChanged(row, scroll);
}

void TPVXGridModel::SetCurrentRow(int row)
{
    if (rows_.empty())
        return;
    // A row outside the grid goes to the nearest end, so callers may pass the current row plus or
    // minus a page.
    setCurrent(std::clamp(row, 0, RowCount() - 1), true);
}

// While this is on and AutoRefresh is off, changes of the table are held back. Switching it off
// does not catch up on them; CarryOutRefresh does.
void TPVXGridModel::SetEditing(bool editing)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    if (currentRow_ >= 0)
        Q_EMIT dataChanged(index(currentRow_, 0), index(currentRow_, 0));
}

void TPVXGridModel::CarryOutRefresh()
{
    if (refreshPending_)
        rebuildRows();
}

void TPVXGridModel::onDataChanged(bool record)
{
    // DeleteMarked and CommitText rebuild the rows themselves once their write is through, so what
    // the write reports meanwhile is ignored.
    if (selfWrite_ || !table_)
        return;
    if (editing_ && !AutoRefresh) {
        // A rewritten record is painted again in its place; anything else waits for the next key or click.
        if (record)
            repaintRows();
        else
            refreshPending_ = true;
        return;
    }
    // The full rebuild also serves a single rewritten record, because a changed key may have moved
    // it in the order.
    rebuildRows();
}

void TPVXGridModel::onFilterChanged()
{
    // The rows are not read again here; only the marks are checked against them and the cells
    // repainted.
    pruneMarks();
    Q_EMIT MarksChanged();
    repaintRows();
}

void TPVXGridModel::repaintRows()
{
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

void TPVXGridModel::repaintIndicators()
{
    repaintRows();
    Q_EMIT MarksChanged();
}

// ---- marks ----------------------------------------------------------------------------------------------

bool TPVXGridModel::IsMarked(int row) const
{
    return row >= 0 && row < RowCount() && marks_.count(rows_[size_t(row)]) > 0;
}

std::vector<int> TPVXGridModel::MarkedRows() const
{
    std::vector<int> rows;
    if (marks_.empty())
        return rows;
    rows.reserve(marks_.size());
    // Goes through the rows rather than the unordered marks, so the result is in ascending row
    // order.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (marks_.count(rows_[i]))
            rows.push_back(int(i));
    return rows;
}

std::vector<uint32_t> TPVXGridModel::MarkedRecNos() const
{
    std::vector<uint32_t> recNos;
    for (int row : MarkedRows())
        recNos.push_back(rows_[size_t(row)]);
    return recNos;
}

void TPVXGridModel::MarkCurrentOnly()
{
    // With several marks other rows lose theirs and need painting; with one or none the signal is
    // enough.
    const bool wasMulti = marks_.size() > 1;
    marks_.clear();
    anchor_ = -1;
    if (currentRow_ >= 0) {
        marks_.insert(rows_[size_t(currentRow_)]);
        anchor_ = rows_[size_t(currentRow_)];
    }
    if (wasMulti)
        repaintIndicators();
    else
        Q_EMIT MarksChanged();
}

void TPVXGridModel::ShiftMove(int delta)
{
    if (rows_.empty())
        return;
    // There is a valid current row here, since the rows are not empty.
    const int cur = currentRow_;
    int anchor = AnchorRow();
    if (!MultiSelection() || anchor < 0) {
        // The first move of a range starts it at the current row.
        marks_.clear();
        marks_.insert(rows_[size_t(cur)]);
        anchor_ = rows_[size_t(cur)];
        anchor = cur;
    }
    const int next = std::clamp(cur + delta, 0, RowCount() - 1);
    if (next == cur)
        return;
    // A step away from the anchor marks the new row, a step back unmarks the row left. With the
    // anchor at row 5, moving to 6 marks 6, and moving back to 5 unmarks 6. One row changes per
    // call, so a range without gaps needs a delta of 1 or -1.
    if (std::abs(next - anchor) > std::abs(cur - anchor))
        marks_.insert(rows_[size_t(next)]);
    else
        marks_.erase(rows_[size_t(cur)]);
    setCurrent(next, true);
    repaintIndicators();
}

void TPVXGridModel::ClickRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= RowCount())
        return;
    const uint32_t recNo = rows_[size_t(row)];
    if (modifiers & Qt::ControlModifier) {
        // erase returns 0 when the record was not marked, so this toggles the mark. The anchor
        // moves to the clicked row even when its mark was just taken away.
        if (!marks_.erase(recNo))
            marks_.insert(recNo);
        anchor_ = recNo;
    } else if (modifiers & Qt::ShiftModifier) {
        int anchor = AnchorRow();
        if (anchor < 0) {
            anchor = row;
            anchor_ = recNo;
        }
        // The block replaces all earlier marks but the anchor stays: with the anchor at row 2, a
        // click on row 5 marks 2 to 5, and a following one on row 1 marks 1 to 2.
        marks_.clear();
        for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
            marks_.insert(rows_[size_t(r)]);
    } else {
        marks_.clear();
        marks_.insert(recNo);
        anchor_ = recNo;
    }
    setCurrent(row, true);
    repaintIndicators();
}

// Record numbers that are not among the rows are skipped, and the first one found becomes the
// anchor. The current row does not change and need not be among the marks.
void TPVXGridModel::MarkRecNos(const std::vector<uint32_t>& recNos)
{
    marks_.clear();
    anchor_ = -1;
    for (uint32_t recNo : recNos) {
        if (RowOfRecNo(recNo) < 0)
            continue;
        marks_.insert(recNo);
        if (anchor_ < 0)
            anchor_ = recNo;
    }
    repaintIndicators();
}

// The current row and the anchor stay where they are.
void TPVXGridModel::SelectAll()
{
    marks_.clear();
    marks_.insert(rows_.begin(), rows_.end());
    repaintIndicators();
}

void TPVXGridModel::DeleteMarked()
{
    if (marks_.empty() || !table_ || !table_->Active())
        return;
    const int former = currentRow_;
    const int deleted = int(marks_.size());
    std::vector<int64_t> recNos(marks_.begin(), marks_.end());
    // The marks come out of a hash set in no particular order; sorted, the records are deleted and
    // reported in ascending order.
    std::sort(recNos.begin(), recNos.end());
    {
        selfWrite_ = true;
        // Resets the flag on an exception too; left set, it would make the model ignore every
        // later change of the table.
        auto done = qScopeGuard([this] { selfWrite_ = false; });
        table_->DataSource()->DeleteRecords(recNos);
    }
    // Emitted before the rows are rebuilt, so receivers must go by the record numbers and not by
    // rows of the grid.
    Q_EMIT RecordsDeleted(std::vector<uint32_t>(recNos.begin(), recNos.end()));
    marks_.clear();
    anchor_ = -1;
    // Without a current row the rebuild does not search for a record that was just deleted; it
    // starts at row 0, and the proper row is set below.
    currentRow_ = -1;
    rebuildRows(true);
    if (!rows_.empty()) {
        // Moves up by the number of deleted rows: from row 10 with rows 8 to 10 deleted it goes to
        // row 7, just above the gap. With as many or more deleted than the former row number, the
        // row is kept and only limited to the last one.
        setCurrent(std::min(deleted < former ? former - deleted : former, RowCount() - 1), true);
        MarkCurrentOnly();
    }
    repaintIndicators();
}

// ---- find -----------------------------------------------------------------------------------------------

namespace {

// Rounded to the millisecond before a value is formatted for the find: enough to hide the noise of the double
// (14:24:59.9999 is 14:25), while a rounding to 1/100000 day (0.864 s) would move 14:25:00 back to 14:24:59.
double roundedDay(double v)
{
    return std::round(v * 86400000.0) / 86400000.0;
}

} // namespace

bool TPVXGridModel::matches(int pass, const TField& field, const uint8_t* image, const TVariant& value, double number,
                            const QString& format, const QString& wanted, Qt::CaseSensitivity cs) const
{
    const TFieldTypes type = field.FieldType();
    if (pass == 1) {
        const double v = field.NumberIn(image);
        // The whole part of the number is the day and the fraction the time of day. A bare date
        // matches any time on it (45000 finds 45000.75), a bare time matches any day (0.5 finds
        // 45000.5), and both together must match as one moment. The tolerance of 0.0001 day is
        // 8.64 seconds.
        const double whole = std::trunc(number), frac = number - whole;
        if (frac == 0)
            return std::abs(std::trunc(v) - number) < 0.0001;
        if (whole == 0)
            return std::abs((v - std::trunc(v)) - number) < 0.0001;
        return std::abs(v - number) < 0.0001;
    }
    if (type == ftString) {
        const QByteArray needle = value.ToUtf8();
        const char* p = reinterpret_cast<const char*>(image) + field.Offset;
        // A text that fills its field has no terminating zero, so the length is limited to
        // FieldSize.
        const std::string_view bytes(p, ::strnlen(p, field.FieldSize));
        // Without letter case the texts are compared as characters (Cyrillic too), not as bytes.
        if (cs == Qt::CaseInsensitive)
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
                .contains(QString::fromUtf8(needle), Qt::CaseInsensitive);
        return bytes.find(std::string_view(needle.constData(), size_t(needle.size()))) != std::string_view::npos;
    }
    if (type == ftTimeDate)
        return DateTimeFormat::Format(format, roundedDay(field.NumberIn(image))) == wanted;
    return TVariant::Compare(field.ValueIn(image), value) == 0;
}

bool TPVXGridModel::FindValue(const TVariant& value, const QString& fieldName, const QString& format,
                              Qt::CaseSensitivity cs)
{
    if (rows_.empty() || !table_ || !table_->Active())
        return false;
    // A refresh held back during editing is made up for first, so the search goes through the rows
    // as they are now.
    CarryOutRefresh();
    TPVXDataSource* ds = table_->DataSource();
    // Kept for the whole search, since the record images are valid only under the lock.
    DataLock lock(ds->Mutex());
    const TField* field = table_->RowFields().FieldByName(fieldName);
    if (!field)
        return false;
    double number = 0;
    const bool isNumber = value.ToDouble(number);
    const QString wanted =
        field->FieldType() == ftTimeDate && isNumber ? DateTimeFormat::Format(format, roundedDay(number)) : QString();
    // A number sought in a date or time field gets a second pass over all rows with the looser
    // comparison of matches(), reached only when the first pass found nothing.
    const int passes = IsDateTimeType(field->FieldType()) && isNumber ? 2 : 1;
    const TPVXDataSource::Images images = ds->RecordImages();
    const int count = RowCount();
    for (int pass = 0; pass < passes; ++pass) {
        // Without a formatted text there is nothing to compare in the first pass; a value that is
        // no number then finds nothing in such a field.
        if (pass == 0 && field->FieldType() == ftTimeDate && (!isNumber || wanted.isEmpty()))
            continue;
        for (int i = 1; i <= count; ++i) {
            // Starts behind the current row, wraps around and tries the current row last: with 5
            // rows and row 3 current the order is 4, 0, 1, 2, 3. Repeated searches thus go from
            // match to match.
            const int row = (currentRow_ + i) % count;
            if (matches(pass, *field, images.At(rows_[size_t(row)]), value, number, format, wanted, cs)) {
                // Raises an error before the grid moves if the file was shortened, because the
                // match may then rest on zeros read past its end.
                ds->CheckIntact();
                setCurrent(row, true);
                MarkCurrentOnly();
                return true;
            }
        }
    }
    ds->CheckIntact();
    return false;
}

// ---- editing --------------------------------------------------------------------------------------------

// The cursor's row field a column shows, with the column's display format, or none. Looked up each time under
// the data source's lock: the cursor makes its fields anew whenever it is activated again, which the packing
// thread may cause (a new day) before the model hears of it.
TField* TPVXGridModel::rowField(int column) const
{
    if (column < 1 || column > int(columns_.size()) || !table_ || !table_->Active())
        return nullptr;
    // The field returned belongs to the cursor, so callers hold the data source's lock for as long
    // as they use it.
    const TColumn& c = columns_[size_t(column - 1)];
    TField* f = table_->RowFields().FieldByName(c.FieldName);
    if (f && !c.DisplayFormat.isEmpty() && f->DisplayFormat != c.DisplayFormat)
        f->DisplayFormat = c.DisplayFormat;
    return f;
}

bool TPVXGridModel::CanEdit(int column) const
{
    if (!table_ || !table_->DataSource())
        return false;
    DataLock lock(table_->DataSource()->Mutex());
    // rowField comes first because it rejects column 0 and columns past the end, which would index
    // outside columns_.
    return rowField(column) && !columns_[size_t(column - 1)].ReadOnly && !table_->DataSource()->ReadOnly();
}

bool TPVXGridModel::IsValidChar(int column, QChar c) const
{
    if (!CanEdit(column) || !link_->LinkActive())
        return false;
    DataLock lock(table_->DataSource()->Mutex());
    // Looked up again because CanEdit gave up the lock on its return and the fields may have been
    // made anew since.
    const TField* f = rowField(column);
    return f && f->IsValidChar(c);
}

bool TPVXGridModel::IsTextColumn(int column) const
{
    if (!table_ || !table_->DataSource())
        return false;
    DataLock lock(table_->DataSource()->Mutex());
    const TField* f = rowField(column);
    return f && f->FieldType() == ftString;
}

std::optional<int> TPVXGridModel::BytesLeft(int column, const QString& text) const
{
    if (!table_ || !table_->DataSource())
        return std::nullopt;
    DataLock lock(table_->DataSource()->Mutex());
    const TField* f = rowField(column);
    if (!f || f->FieldType() != ftString)
        return std::nullopt;
    // Counts UTF-8 bytes, not characters: two Cyrillic letters take 4 bytes and leave 6 in a field
    // of size 10. The result is negative when the text is too long.
    return int(f->FieldSize) - int(text.toUtf8().size());
}

// Tries the conversion without writing anything. The reason is filled in only when the conversion
// fails, not when the column cannot be edited.
bool TPVXGridModel::Accepts(int column, const QString& text, QString* why) const
{
    if (!CanEdit(column))
        return false;
    DataLock lock(table_->DataSource()->Mutex());
    const TField* field = rowField(column);
    QString reason;
    if (!field || field->Converts(TVariant(text), &reason))
        return field != nullptr;
    if (why)
        *why = field->FieldName + QLatin1Char(' ') + reason;
    return false;
}

bool TPVXGridModel::CommitText(int row, int column, const QString& text, QString* why)
{
    if (!CanEdit(column) || row < 0 || row >= RowCount()) {
        if (why)
            *why = QStringLiteral("The column cannot be changed.");
        return false;
    }
    TPVXDataSource* ds = table_->DataSource();
    const TVariant value(text);
    // Taken before the write, since the rebuild afterwards may put the record in another row.
    const uint32_t recNo = rows_[size_t(row)];
    {
        // Covers reading, changing and writing the record, so that no other thread can change it
        // in between and have its change overwritten.
        DataLock lock(ds->Mutex());
        TField* field = rowField(column);
        QString reason;
        if (!field || !field->Converts(value, &reason)) {
            if (why)
                *why = columns_[size_t(column - 1)].FieldName + QLatin1Char(' ') + reason;
            return false;
        }
        TTableFields& rowFields = table_->RowFields();
        // The whole stored record is read first, so the fields that are not edited are written
        // back as they were.
        ds->ReadRecord(recNo, rowFields.Buffer);
        rowFields.RecNo = recNo;
        field->SetValue(value);
        // The write's own notifications are not kept pending: the rows are rebuilt right after it.
        selfWrite_ = true;
        auto done = qScopeGuard([this] { selfWrite_ = false; });
        ds->WriteRecord(recNo, rowFields.Buffer);
        ds->Flush();
    }
    // Runs after the lock and the selfWrite_ flag are released. If the edit changed the sort key,
    // the row moves to its new place and stays current if it was.
    rebuildRows();
    Q_EMIT MarksChanged();
    Q_EMIT RecordWritten(recNo);
    return true;
}

// ---- the model interface --------------------------------------------------------------------------------

int TPVXGridModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for children of a cell as well; a table has none, so a valid parent gives 0.
    return parent.isValid() ? 0 : RowCount();
}

int TPVXGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size()) + 1;
}

QVariant TPVXGridModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row(), column = index.column();
    if (!index.isValid() || row >= RowCount())
        return {};
    switch (role) {
    case MarkedRole: return IsMarked(row);
    case IndicatorRole: {
        if (column != 0)
            return {};
        // Editing outranks the marks on the current row. A lone mark counts as no selection, so
        // the row marked by ordinary moves shows the plain current indicator.
        const bool current = row == currentRow_;
        const bool multi = MultiSelection();
        if (current && editing_)
            return int(indEdit);
        if (current)
            return int(multi && IsMarked(row) ? indCurrSel : indCurrent);
        return int(multi && IsMarked(row) ? indSelected : indNone);
    }
    case Qt::TextAlignmentRole: {
        if (column == 0)
            return {};
        switch (columns_[size_t(column - 1)].Alligment) {
        case taLeft: return int(Qt::AlignLeft | Qt::AlignVCenter);
        case taRight: return int(Qt::AlignRight | Qt::AlignVCenter);
        case taCenter: return int(Qt::AlignCenter);
        }
        return {};
    }
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (column == 0)
            return {};
        if (!table_ || !table_->DataSource())
            return QString();
        // An exception must not leave data(), since Qt calls it while painting and does not carry
        // exceptions through its event handling.
        try {
            DataLock lock(table_->DataSource()->Mutex());
            TField* field = rowField(column);
            if (!field)
                return QString();
            TTableFields& rowFields = table_->RowFields();
            // Every cell shares the cursor's one row buffer, so the lock is held from the read
            // until the text has been made from it.
            table_->DataSource()->ReadRecord(rows_[size_t(row)], rowFields.Buffer);
            rowFields.RecNo = rows_[size_t(row)];
            // NumberText replaces only the displayed text; an editor gets the field's own text.
            if (const TColumn& c = columns_[size_t(column - 1)]; c.NumberText && role == Qt::DisplayRole)
                return c.NumberText(field->NumberIn(rowFields.Buffer));
            return field->DisplayText();
        } catch (const std::exception&) {
            return QString(); // a record that cannot be read shows empty cells
        }
    }
    default: return {};
    }
}

QVariant TPVXGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QString(); // the indicator column has no title
    if (orientation != Qt::Horizontal || section < 1 || section > int(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const TColumn& c = columns_[size_t(section - 1)];
    if (role == Qt::DisplayRole)
        return c.Title.isEmpty() ? c.FieldName : c.Title;
    // Only titles of left-aligned columns follow their column; those of right-aligned and centered
    // ones are centered.
    if (role == Qt::TextAlignmentRole)
        return int(c.Alligment == taLeft ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TPVXGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are not selectable for Qt, because the model keeps the selection itself as marks.
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (CanEdit(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TPVXGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    QString why;
    if (CommitText(index.row(), index.column(), value.toString(), &why))
        return true;
    // Qt only learns that the edit failed; the reason goes out through this signal.
    Q_EMIT CommitFailed(why);
    return false;
}

QString StartTimeDisplayFormat(const QString& longTimeFormat)
{
    // Formats midnight to see which clock the regional format uses: "12:00:00 AM" ends in M and
    // selects the 12-hour form, while "00:00:00" does not. Upper-casing the last letter covers
    // "am" as well.
    const QString midnight = DateTimeFormat::Format(longTimeFormat, 0.0);
    if (!midnight.isEmpty() && midnight.back().toUpper() == QLatin1Char('M'))
        return QStringLiteral("m/d/yy tt");
    return QStringLiteral("dd.mm.yy  hh:mm:ss");
}

QString StartTimeText(double oleDate)
{
    return DateTimeFormat::Format(StartTimeDisplayFormat(DateTimeFormat::RegionalLongTime()), oleDate);
}
