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
        : m_model(model)
    {
    }

    void ActiveChanged() override
    {
        onModelThread([m = m_model] { m->layout(); });
    }
    void DataChanged() override
    {
        onModelThread([m = m_model] { m->onDataChanged(false); }, true);
    }
    void RecordChanged() override
    {
        onModelThread([m = m_model] { m->onDataChanged(true); }, true);
    }
    void OrderChanged() override
    {
        onModelThread([m = m_model] {
            m->rebuildRows();
            Q_EMIT m->MarksChanged();
        });
    }
    void FilterChanged() override
    {
        onModelThread([m = m_model] { m->onFilterChanged(); });
    }
    void RowChanged(int row) override
    {
        onModelThread([m = m_model, row] {
            if (row >= 0 && row < m->RowCount())
                Q_EMIT m->dataChanged(m->index(row, 0), m->index(row, m->columnCount() - 1));
        });
    }
    void TableDestroying() override { m_model->SetTable(nullptr); }
    void CurrentDeleting() override {}

private:
    TPVXGridModel* m_model;

    // Notifications raised on another thread (the packing thread appends) are carried out on the model's
    // thread; several of them waiting there become one rebuild.
    template <typename F> void onModelThread(F f, bool coalesce = false)
    {
        if (QThread::currentThread() == m_model->thread()) {
            f();
            return;
        }
        if (coalesce && m_model->m_queued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            m_model,
            [m = m_model, f, coalesce] {
                if (coalesce)
                    m->m_queued = false;
                f();
            },
            Qt::QueuedConnection);
    }
};

// ---- set-up ---------------------------------------------------------------------------------------------

TPVXGridModel::TPVXGridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_link(std::make_unique<Link>(this))
{
}

TPVXGridModel::~TPVXGridModel()
{
    if (m_table && m_table->DataLink() == m_link.get())
        m_table->SetDataLink(nullptr);
}

void TPVXGridModel::SetTable(TPVXTable* table)
{
    if (table == m_table)
        return;
    if (m_table && m_table->DataLink() == m_link.get())
        m_table->SetDataLink(nullptr);
    m_table = table;
    if (table)
        table->SetDataLink(m_link.get()); // stores the cursor and lays the grid out
    else {
        m_link->SetTable(nullptr);
        layout();
    }
}

void TPVXGridModel::SetColumns(std::vector<TColumn> columns)
{
    m_columns = std::move(columns);
    layout();
}

void TPVXGridModel::SetColumnTitle(int column, const QString& title)
{
    if (column < 1 || column > int(m_columns.size()))
        return;
    m_columns[size_t(column - 1)].Title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

int TPVXGridModel::ColumnOfField(const QString& fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].FieldName == fieldName)
            return int(i) + 1;
    return -1;
}

// When the link becomes active or the cursor changes: the columns are bound to the cursor's row fields, the
// rows are read and the grid goes to row 0 (with design columns) or to the cursor's current record.
void TPVXGridModel::layout()
{
    beginResetModel();
    m_rows.clear();
    m_marks.clear();
    m_anchor = -1;
    m_currentRow = -1;
    m_refreshPending = false;
    const bool active = m_table && m_link->LinkActive() && m_table->Active();
    if (active) {
        DataLock lock(m_table->DataSource()->Mutex());
        TTableFields& rowFields = m_table->RowFields();
        const bool design = std::any_of(m_columns.begin(), m_columns.end(), [](const TColumn& c) { return c.Design; });
        if (!design) {
            m_columns.clear();
            for (int i = 0; i < rowFields.Count(); ++i) {
                TColumn c;
                c.FieldName = rowFields[i]->FieldName;
                c.Design = false;
                m_columns.push_back(c);
            }
        }
        for (TColumn& c : m_columns)
            if (!rowFields.FieldByName(c.FieldName))
                c.ReadOnly = true;
        fillRows(m_rows);
        if (!m_rows.empty()) {
            m_currentRow = design ? 0 : std::max(0, RowOfRecNo(m_table->Fields().RecNo));
            m_marks.insert(m_rows[size_t(m_currentRow)]);
            m_anchor = m_rows[size_t(m_currentRow)];
            m_table->MoveTo(m_currentRow);
        }
    }
    endResetModel();
    Q_EMIT LaidOut();
    Q_EMIT CurrentRowChanged(m_currentRow, true);
    Q_EMIT MarksChanged();
}

void TPVXGridModel::fillRows(std::vector<uint32_t>& rows) const
{
    rows.clear();
    if (!m_table || !m_table->Active())
        return;
    DataLock lock(m_table->DataSource()->Mutex());
    m_table->OrderRecNos(rows);
}

// ---- rows -----------------------------------------------------------------------------------------------

namespace {

// Runs (start in the longer list, length) of the entries the longer list has beyond the shorter one, when the
// shorter is the longer with entries left out; false otherwise or past maxRuns runs.
bool extraRuns(const std::vector<uint32_t>& shorter, const std::vector<uint32_t>& longer,
               std::vector<std::pair<int, int>>& runs, size_t maxRuns)
{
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
    return i == shorter.size();
}

} // namespace

// The rows are read again from the cursor's order; the grid returns to the record that was current (row 0
// when it is gone) and marks it. Rows that came or went while the others kept their order (appends, deletes)
// are told to the view as inserted or removed rows, so the view keeps its scroll position and an open editor;
// any other change (a new sort or filter) resets the view.
void TPVXGridModel::rebuildRows(bool scroll)
{
    constexpr size_t kMaxRuns = 64;
    m_refreshPending = false;
    const int64_t keep = m_currentRow >= 0 ? int64_t(m_rows[size_t(m_currentRow)]) : -1;
    std::vector<uint32_t> rows;
    fillRows(rows);
    std::vector<std::pair<int, int>> runs;
    if (rows == m_rows) {
        repaintRows();
    } else if (rows.size() > m_rows.size() && extraRuns(m_rows, rows, runs, kMaxRuns)) {
        // Earlier runs are in place before a later one is inserted, so each start is its row in the new list.
        for (const auto& [start, length] : runs) {
            beginInsertRows({}, start, start + length - 1);
            m_rows.insert(m_rows.begin() + start, rows.begin() + start, rows.begin() + start + length);
            endInsertRows();
        }
    } else if (rows.size() < m_rows.size() && extraRuns(rows, m_rows, runs, kMaxRuns)) {
        // Removed from the last run to the first, so each start is still its row in the old list.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows({}, it->first, it->first + it->second - 1);
            m_rows.erase(m_rows.begin() + it->first, m_rows.begin() + it->first + it->second);
            endRemoveRows();
        }
    } else if (!moveOne(rows)) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    if (m_currentRow >= RowCount())
        m_currentRow = -1; // the current row went with the rows removed
    pruneMarks();
    int row = -1;
    if (!m_rows.empty()) {
        row = keep >= 0 ? RowOfRecNo(keep) : -1;
        if (row < 0)
            row = 0;
        m_marks.insert(m_rows[size_t(row)]);
    } else {
        m_anchor = -1;
    }
    setCurrent(row, scroll);
}

// A rewritten record that changed its place in the order (its key changed) is told to the view as one moved
// row. False when the new rows are not the old ones with one row moved.
bool TPVXGridModel::moveOne(const std::vector<uint32_t>& rows)
{
    if (rows.size() != m_rows.size())
        return false;
    size_t a = 0, b = rows.size();
    while (a < b && rows[a] == m_rows[a])
        ++a;
    while (b > a && rows[b - 1] == m_rows[b - 1])
        --b;
    if (b - a < 2)
        return false;
    const size_t last = b - 1;
    auto same = [](auto from, auto to, auto other) { return std::equal(from, to, other); };
    if (rows[last] == m_rows[a]
        && same(m_rows.begin() + ptrdiff_t(a) + 1, m_rows.begin() + ptrdiff_t(b), rows.begin() + ptrdiff_t(a))) {
        beginMoveRows({}, int(a), int(a), {}, int(b));
    } else if (rows[a] == m_rows[last]
               && same(m_rows.begin() + ptrdiff_t(a), m_rows.begin() + ptrdiff_t(last),
                       rows.begin() + ptrdiff_t(a) + 1)) {
        beginMoveRows({}, int(last), int(last), {}, int(a));
    } else {
        return false;
    }
    m_rows = rows;
    endMoveRows();
    return true;
}

void TPVXGridModel::pruneMarks()
{
    if (m_marks.empty())
        return;
    if (m_marks.size() <= 8) {
        // Usually the current row alone: a scan of the rows per mark instead of a lookup per row.
        for (auto it = m_marks.begin(); it != m_marks.end();)
            it = std::find(m_rows.begin(), m_rows.end(), *it) == m_rows.end() ? m_marks.erase(it) : std::next(it);
    } else {
        std::unordered_set<uint32_t> kept;
        for (uint32_t recNo : m_rows)
            if (m_marks.count(recNo))
                kept.insert(recNo);
        m_marks.swap(kept);
    }
    if (m_anchor >= 0 && RowOfRecNo(m_anchor) < 0)
        m_anchor = -1;
}

int TPVXGridModel::RowOfRecNo(int64_t recNo) const
{
    if (recNo < 0)
        return -1;
    // The current row is asked most often; otherwise one pass over the record numbers.
    if (m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size() && m_rows[size_t(m_currentRow)] == recNo)
        return m_currentRow;
    const auto it = std::find(m_rows.begin(), m_rows.end(), uint32_t(recNo));
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

void TPVXGridModel::setCurrent(int row, bool scroll)
{
    const int old = m_currentRow;
    m_currentRow = row;
    // The cursor follows the grid while the rows are its order (not while a refresh waits).
    if (row >= 0 && m_table && m_table->Active() && !m_refreshPending && row < m_table->OrderCount())
        m_table->MoveTo(row);
    if (old >= 0 && old < RowCount() && old != row)
        Q_EMIT dataChanged(index(old, 0), index(old, 0));
    Q_EMIT CurrentRowChanged(row, scroll);
}

void TPVXGridModel::SetCurrentRow(int row)
{
    if (m_rows.empty())
        return;
    setCurrent(std::clamp(row, 0, RowCount() - 1), true);
}

void TPVXGridModel::SetEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    if (m_currentRow >= 0)
        Q_EMIT dataChanged(index(m_currentRow, 0), index(m_currentRow, 0));
}

void TPVXGridModel::CarryOutRefresh()
{
    if (m_refreshPending)
        rebuildRows();
}

void TPVXGridModel::onDataChanged(bool record)
{
    if (m_selfWrite || !m_table)
        return;
    if (m_editing && !AutoRefresh) {
        // A rewritten record is painted again in its place; anything else waits for the next key or click.
        if (record)
            repaintRows();
        else
            m_refreshPending = true;
        return;
    }
    rebuildRows();
}

void TPVXGridModel::onFilterChanged()
{
    pruneMarks();
    Q_EMIT MarksChanged();
    repaintRows();
}

void TPVXGridModel::repaintRows()
{
    if (!m_rows.empty())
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
    return row >= 0 && row < RowCount() && m_marks.count(m_rows[size_t(row)]) > 0;
}

std::vector<int> TPVXGridModel::MarkedRows() const
{
    std::vector<int> rows;
    if (m_marks.empty())
        return rows;
    rows.reserve(m_marks.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_marks.count(m_rows[i]))
            rows.push_back(int(i));
    return rows;
}

std::vector<uint32_t> TPVXGridModel::MarkedRecNos() const
{
    std::vector<uint32_t> recNos;
    for (int row : MarkedRows())
        recNos.push_back(m_rows[size_t(row)]);
    return recNos;
}

void TPVXGridModel::MarkCurrentOnly()
{
    const bool wasMulti = m_marks.size() > 1;
    m_marks.clear();
    m_anchor = -1;
    if (m_currentRow >= 0) {
        m_marks.insert(m_rows[size_t(m_currentRow)]);
        m_anchor = m_rows[size_t(m_currentRow)];
    }
    if (wasMulti)
        repaintIndicators();
    else
        Q_EMIT MarksChanged();
}

void TPVXGridModel::ShiftMove(int delta)
{
    if (m_rows.empty())
        return;
    const int cur = m_currentRow;
    int anchor = AnchorRow();
    if (!MultiSelection() || anchor < 0) {
        // The first move of a range starts it at the current row.
        m_marks.clear();
        m_marks.insert(m_rows[size_t(cur)]);
        m_anchor = m_rows[size_t(cur)];
        anchor = cur;
    }
    const int next = std::clamp(cur + delta, 0, RowCount() - 1);
    if (next == cur)
        return;
    if (std::abs(next - anchor) > std::abs(cur - anchor))
        m_marks.insert(m_rows[size_t(next)]);
    else
        m_marks.erase(m_rows[size_t(cur)]);
    setCurrent(next, true);
    repaintIndicators();
}

void TPVXGridModel::ClickRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= RowCount())
        return;
    const uint32_t recNo = m_rows[size_t(row)];
    if (modifiers & Qt::ControlModifier) {
        if (!m_marks.erase(recNo))
            m_marks.insert(recNo);
        m_anchor = recNo;
    } else if (modifiers & Qt::ShiftModifier) {
        int anchor = AnchorRow();
        if (anchor < 0) {
            anchor = row;
            m_anchor = recNo;
        }
        m_marks.clear();
        for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
            m_marks.insert(m_rows[size_t(r)]);
    } else {
        m_marks.clear();
        m_marks.insert(recNo);
        m_anchor = recNo;
    }
    setCurrent(row, true);
    repaintIndicators();
}

void TPVXGridModel::MarkRecNos(const std::vector<uint32_t>& recNos)
{
    m_marks.clear();
    m_anchor = -1;
    for (uint32_t recNo : recNos) {
        if (RowOfRecNo(recNo) < 0)
            continue;
        m_marks.insert(recNo);
        if (m_anchor < 0)
            m_anchor = recNo;
    }
    repaintIndicators();
}

void TPVXGridModel::SelectAll()
{
    m_marks.clear();
    m_marks.insert(m_rows.begin(), m_rows.end());
    repaintIndicators();
}

void TPVXGridModel::DeleteMarked()
{
    if (m_marks.empty() || !m_table || !m_table->Active())
        return;
    const int former = m_currentRow;
    const int deleted = int(m_marks.size());
    std::vector<int64_t> recNos(m_marks.begin(), m_marks.end());
    std::sort(recNos.begin(), recNos.end());
    {
        m_selfWrite = true;
        auto done = qScopeGuard([this] { m_selfWrite = false; });
        m_table->DataSource()->DeleteRecords(recNos);
    }
    Q_EMIT RecordsDeleted(std::vector<uint32_t>(recNos.begin(), recNos.end()));
    m_marks.clear();
    m_anchor = -1;
    m_currentRow = -1;
    rebuildRows(true);
    if (!m_rows.empty()) {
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
    if (m_rows.empty() || !m_table || !m_table->Active())
        return false;
    CarryOutRefresh();
    TPVXDataSource* ds = m_table->DataSource();
    DataLock lock(ds->Mutex());
    const TField* field = m_table->RowFields().FieldByName(fieldName);
    if (!field)
        return false;
    double number = 0;
    const bool isNumber = value.ToDouble(number);
    const QString wanted =
        field->FieldType() == ftTimeDate && isNumber ? DateTimeFormat::Format(format, roundedDay(number)) : QString();
    const int passes = IsDateTimeType(field->FieldType()) && isNumber ? 2 : 1;
    const TPVXDataSource::Images images = ds->RecordImages();
    const int count = RowCount();
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 0 && field->FieldType() == ftTimeDate && (!isNumber || wanted.isEmpty()))
            continue;
        for (int i = 1; i <= count; ++i) {
            const int row = (m_currentRow + i) % count;
            if (matches(pass, *field, images.At(m_rows[size_t(row)]), value, number, format, wanted, cs)) {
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
    if (column < 1 || column > int(m_columns.size()) || !m_table || !m_table->Active())
        return nullptr;
    const TColumn& c = m_columns[size_t(column - 1)];
    TField* f = m_table->RowFields().FieldByName(c.FieldName);
    if (f && !c.DisplayFormat.isEmpty() && f->DisplayFormat != c.DisplayFormat)
        f->DisplayFormat = c.DisplayFormat;
    return f;
}

bool TPVXGridModel::CanEdit(int column) const
{
    if (!m_table || !m_table->DataSource())
        return false;
    DataLock lock(m_table->DataSource()->Mutex());
    return rowField(column) && !m_columns[size_t(column - 1)].ReadOnly && !m_table->DataSource()->ReadOnly();
}

bool TPVXGridModel::IsValidChar(int column, QChar c) const
{
    if (!CanEdit(column) || !m_link->LinkActive())
        return false;
    DataLock lock(m_table->DataSource()->Mutex());
    const TField* f = rowField(column);
    return f && f->IsValidChar(c);
}

bool TPVXGridModel::IsTextColumn(int column) const
{
    if (!m_table || !m_table->DataSource())
        return false;
    DataLock lock(m_table->DataSource()->Mutex());
    const TField* f = rowField(column);
    return f && f->FieldType() == ftString;
}

std::optional<int> TPVXGridModel::BytesLeft(int column, const QString& text) const
{
    if (!m_table || !m_table->DataSource())
        return std::nullopt;
    DataLock lock(m_table->DataSource()->Mutex());
    const TField* f = rowField(column);
    if (!f || f->FieldType() != ftString)
        return std::nullopt;
    return int(f->FieldSize) - int(text.toUtf8().size());
}

bool TPVXGridModel::Accepts(int column, const QString& text, QString* why) const
{
    if (!CanEdit(column))
        return false;
    DataLock lock(m_table->DataSource()->Mutex());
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
    TPVXDataSource* ds = m_table->DataSource();
    const TVariant value(text);
    const uint32_t recNo = m_rows[size_t(row)];
    {
        DataLock lock(ds->Mutex());
        TField* field = rowField(column);
        QString reason;
        if (!field || !field->Converts(value, &reason)) {
            if (why)
                *why = m_columns[size_t(column - 1)].FieldName + QLatin1Char(' ') + reason;
            return false;
        }
        TTableFields& rowFields = m_table->RowFields();
        ds->ReadRecord(recNo, rowFields.Buffer);
        rowFields.RecNo = recNo;
        field->SetValue(value);
        // The write's own notifications are not kept pending: the rows are rebuilt right after it.
        m_selfWrite = true;
        auto done = qScopeGuard([this] { m_selfWrite = false; });
        ds->WriteRecord(recNo, rowFields.Buffer);
        ds->Flush();
    }
    rebuildRows();
    Q_EMIT MarksChanged();
    Q_EMIT RecordWritten(recNo);
    return true;
}

// ---- the model interface --------------------------------------------------------------------------------

int TPVXGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int TPVXGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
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
        const bool current = row == m_currentRow;
        const bool multi = MultiSelection();
        if (current && m_editing)
            return int(indEdit);
        if (current)
            return int(multi && IsMarked(row) ? indCurrSel : indCurrent);
        return int(multi && IsMarked(row) ? indSelected : indNone);
    }
    case Qt::TextAlignmentRole: {
        if (column == 0)
            return {};
        switch (m_columns[size_t(column - 1)].Alligment) {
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
        if (!m_table || !m_table->DataSource())
            return QString();
        try {
            DataLock lock(m_table->DataSource()->Mutex());
            TField* field = rowField(column);
            if (!field)
                return QString();
            TTableFields& rowFields = m_table->RowFields();
            m_table->DataSource()->ReadRecord(m_rows[size_t(row)], rowFields.Buffer);
            rowFields.RecNo = m_rows[size_t(row)];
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
    if (orientation != Qt::Horizontal || section < 1 || section > int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const TColumn& c = m_columns[size_t(section - 1)];
    if (role == Qt::DisplayRole)
        return c.Title.isEmpty() ? c.FieldName : c.Title;
    if (role == Qt::TextAlignmentRole)
        return int(c.Alligment == taLeft ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TPVXGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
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
    Q_EMIT CommitFailed(why);
    return false;
}

QString StartTimeDisplayFormat(const QString& longTimeFormat)
{
    const QString midnight = DateTimeFormat::Format(longTimeFormat, 0.0);
    if (!midnight.isEmpty() && midnight.back().toUpper() == QLatin1Char('M'))
        return QStringLiteral("m/d/yy tt");
    return QStringLiteral("dd.mm.yy  hh:mm:ss");
}

QString StartTimeText(double oleDate)
{
    return DateTimeFormat::Format(StartTimeDisplayFormat(DateTimeFormat::RegionalLongTime()), oleDate);
}
