#include "db/TPVXTable.h"

#include "db/DbErrors.h"
#include "db/DbHandshake.h"
#include "db/TPVXDataLink.h"
#include "db/TPVXDataSource.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <mutex>

namespace {
std::unique_lock<std::recursive_mutex> lockOf(TPVXDataSource* ds)
{
    return ds ? std::unique_lock<std::recursive_mutex>(ds->Mutex()) : std::unique_lock<std::recursive_mutex>();
}
} // namespace

TPVXTable::TPVXTable()
    : m_filter(this)
{
}

TPVXTable::~TPVXTable()
{
    if (m_link)
        m_link->TableDestroying();
    if (m_ds) {
        auto lock = lockOf(m_ds);
        m_ds->DetachCursor(this);
        deactivate();
        m_ds = nullptr;
    }
    m_indexes.clear();
}

void TPVXTable::SetDataSource(TPVXDataSource* ds)
{
    if (ds == m_ds)
        return;
    const bool wasActive = m_active;
    if (m_ds) {
        auto lock = lockOf(m_ds);
        m_ds->DetachCursor(this);
        deactivate();
    }
    m_ds = ds;
    if (ds) {
        auto lock = lockOf(ds);
        ds->AttachCursor(this);
        if (wasActive && !ds->Active())
            ds->SetActive(true);
    }
}

void TPVXTable::SetActive(bool active)
{
    auto lock = lockOf(m_ds);
    m_wanted = active;
    if (active != m_active && m_ds && m_ds->Active()) {
        if (active)
            activate();
        else
            deactivate();
    }
}

void TPVXTable::onDataSourceState()
{
    const bool open = m_ds && m_ds->Active();
    if (open && m_wanted && !m_active)
        activate();
    else if (!open && m_active)
        deactivate();
}

void TPVXTable::onDataSourceReloaded()
{
    if (!m_active) {
        onDataSourceState();
        return;
    }
    const int64_t current = m_fields.RecNo;
    deactivate();
    if (!(m_ds && m_ds->Active()))
        return;
    activate();
    for (int pos = 0, count = OrderCount(); current >= 0 && pos < count; ++pos)
        if (RecNoOfPosition(pos) == uint32_t(current)) {
            MoveTo(pos);
            break;
        }
}

void TPVXTable::onDataSourceDestroying()
{
    deactivate();
    m_ds = nullptr;
}

void TPVXTable::activate()
{
    const TTableFields& stored = m_ds->StoredFields();
    const uint32_t size = m_ds->RecordLength() + 1;
    m_buffer.assign(size, 0);
    m_rowBuffer.assign(size, 0);
    for (TTableFields* f : {&m_fields, &m_rowFields}) {
        f->Assign(stored);
        for (int i = 0; i < f->Count(); ++i)
            f->At(i)->Offset = stored[i]->Offset;
        f->AutoWrite = false;
        f->DataSource = m_ds;
        f->RecNo = -1;
    }
    m_fields.Bind(m_buffer.data(), size);
    m_rowFields.Bind(m_rowBuffer.data(), size);
    m_active = true; // the filter's handler may read the fields from here on
    try {
        m_filter.SetText(m_filterText);
        m_indexes.clear();
        // One index per field; each is built when it first becomes current.
        for (int i = 0; i < m_fields.Count(); ++i)
            m_indexes.push_back(std::make_unique<TIndex>(this, i));
        m_currentIndex = nullptr;
        selectIndex();
        m_currentId = 0;
        m_positionHint = 0;
        MoveTo(0);
    } catch (...) {
        deactivate();
        throw;
    }
    if (m_link)
        m_link->SetActive(true);
}

void TPVXTable::deactivate()
{
    const bool was = m_active;
    m_fields.Bind(nullptr, 0);
    m_rowFields.Bind(nullptr, 0);
    m_fields.Clear();
    m_rowFields.Clear();
    m_buffer.clear();
    m_rowBuffer.clear();
    m_indexes.clear();
    m_currentIndex = nullptr;
    m_filter.Clear();
    m_active = false;
    m_bof = m_eof = true;
    if (was && m_link)
        m_link->SetActive(false);
}

void TPVXTable::selectIndex()
{
    m_currentIndex = nullptr;
    const int pos = m_fields.IndexOf(m_indexName);
    if (pos < 0 || m_indexName.isEmpty() || pos >= int(m_indexes.size()))
        return;
    TIndex* index = m_indexes[size_t(pos)].get();
    if (index->Stale())
        index->Build();
    index->SetDirection(m_sortDirection);
    m_currentIndex = index;
}

void TPVXTable::SetDataLink(TPVXDataLink* link)
{
    m_link = link;
    if (link) {
        link->SetTable(this);
        link->TableChanged();
    }
}

// ---- navigation -----------------------------------------------------------------------------------------

int TPVXTable::OrderCount() const
{
    return m_currentIndex ? m_currentIndex->Count() : m_filter.Count();
}

int32_t TPVXTable::IdOfPosition(int position) const
{
    return m_currentIndex ? m_currentIndex->IdOfPosition(position) : m_filter.IdOfPosition(position);
}

uint32_t TPVXTable::RecNoOfPosition(int position) const
{
    return m_currentIndex ? m_currentIndex->RecNoOfPosition(position) : m_filter.RecNoOfPosition(position);
}

void TPVXTable::OrderRecNos(std::vector<uint32_t>& out) const
{
    if (m_currentIndex) {
        m_currentIndex->RecNos(out);
        return;
    }
    out.resize(m_filter.List().size());
    std::transform(m_filter.List().begin(), m_filter.List().end(), out.begin(),
                   [](const TMapEntry& e) { return e.RecNo; });
}

void TPVXTable::MoveTo(int position)
{
    if (!m_ds)
        return;
    auto lock = lockOf(m_ds);
    const int count = OrderCount();
    if (!m_active || count == 0) {
        m_bof = m_eof = true;
        return;
    }
    // Positions outside the order list are brought to its ends.
    position = std::clamp(position, 0, count - 1);
    const uint32_t recNo = RecNoOfPosition(position);
    m_ds->ReadRecord(recNo, m_buffer.data());
    m_fields.RecNo = recNo;
    m_currentId = IdOfPosition(position);
    m_positionHint = position;
    m_eof = position + 1 == count;
    m_bof = position == 0;
}

void TPVXTable::Next()
{
    auto lock = lockOf(m_ds);
    if (!m_eof)
        MoveTo(Position() + 1);
}

void TPVXTable::Prior()
{
    auto lock = lockOf(m_ds);
    if (!m_bof)
        MoveTo(Position() - 1);
}

int TPVXTable::Position() const
{
    auto lock = lockOf(m_ds);
    const int count = OrderCount();
    if (m_positionHint >= 0 && m_positionHint < count && IdOfPosition(m_positionHint) == m_currentId)
        return m_positionHint;
    const int pos = m_currentIndex ? m_currentIndex->PositionOfId(m_currentId) : m_filter.PositionOfId(m_currentId);
    m_positionHint = pos;
    return pos;
}

void TPVXTable::recomputeEnds()
{
    const int count = OrderCount();
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    m_eof = IdOfPosition(count - 1) == m_currentId;
    m_bof = IdOfPosition(0) == m_currentId;
}

void TPVXTable::ReadRow(int position)
{
    auto lock = lockOf(m_ds);
    if (!m_active || position < 0 || position >= OrderCount())
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
    const uint32_t recNo = RecNoOfPosition(position);
    m_ds->ReadRecord(recNo, m_rowBuffer.data());
    m_rowFields.RecNo = recNo;
}

// ---- values and changes ---------------------------------------------------------------------------------

TVariant TPVXTable::FieldValue(const QString& name) const
{
    auto lock = lockOf(m_ds);
    const TField* f = m_active ? m_fields.FieldByName(name) : nullptr;
    if (!f)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
    return f->Value();
}

void TPVXTable::SetFieldValue(const QString& name, const TVariant& value)
{
    auto lock = lockOf(m_ds);
    if (!m_active)
        return;
    if (TField* f = m_fields.FieldByName(name))
        f->SetValue(value);
}

void TPVXTable::Append()
{
    auto lock = lockOf(m_ds);
    if (!m_active || m_ds->ReadOnly())
        return;
    const int mapPos = m_ds->AppendBlank();
    const TMapEntry added = m_ds->RecordMap().At(mapPos);
    const int pos = m_currentIndex ? m_currentIndex->FindId(added.RecId) : m_filter.FindId(added.RecId);
    if (pos >= 0) {
        MoveTo(pos);
        return;
    }
    // The blank record is not in the view (a filter keeps it out): it is still the record the caller fills
    // and posts next, never the view's first record, which would be overwritten. Once posted it joins the
    // view when it passes.
    m_ds->ReadRecord(added.RecNo, m_buffer.data());
    m_fields.RecNo = added.RecNo;
    m_currentId = added.RecId;
}

void TPVXTable::DoBeforePost()
{
    if (BeforePost)
        BeforePost(this);
}

void TPVXTable::Post()
{
    auto lock = lockOf(m_ds);
    DoBeforePost();
    if (m_active && m_fields.RecNo >= 0)
        m_ds->WriteRecord(m_fields.RecNo, m_buffer.data());
    if (AfterPost)
        AfterPost(this);
}

void TPVXTable::Delete(int position)
{
    if (!m_ds)
        return;
    DbHandshake::Guard handshake; // taken before the data source's lock, as every deleter does
    auto lock = lockOf(m_ds);
    if (!m_active || position < 0 || position >= OrderCount())
        return;
    if (position == Position() && m_link)
        m_link->CurrentDeleting();
    m_ds->DeleteRecord(RecNoOfPosition(position));
    if (m_link)
        m_link->DataChanged();
}

// ---- order and filter -----------------------------------------------------------------------------------

void TPVXTable::SetIndexName(const QString& name)
{
    auto lock = lockOf(m_ds);
    if (!m_active)
        return;
    m_indexName = name;
    selectIndex();
    if (m_link)
        m_link->OrderChanged();
}

void TPVXTable::SetSortDirection(TSortDirections direction)
{
    auto lock = lockOf(m_ds);
    if (direction == m_sortDirection)
        return;
    m_sortDirection = direction;
    for (auto& index : m_indexes)
        if (index.get() != m_currentIndex)
            index->MarkStale();
    if (m_currentIndex)
        m_currentIndex->SetDirection(direction);
    if (m_link)
        m_link->OrderChanged();
}

void TPVXTable::SetFilterText(const QString& text)
{
    auto lock = lockOf(m_ds);
    m_filterText = text;
    if (m_filtered && m_active)
        refilter();
}

void TPVXTable::SetFiltered(bool filtered)
{
    auto lock = lockOf(m_ds);
    m_filtered = filtered;
    if (m_active)
        refilter();
}

void TPVXTable::FilterBy(const QString& text)
{
    auto lock = lockOf(m_ds);
    m_filterText = text;
    m_filtered = true;
    if (m_active)
        refilter();
}

void TPVXTable::reportFilterError(const QString& message)
{
    if (OnFilterError)
        OnFilterError(message);
}

void TPVXTable::refilter()
{
    m_filter.SetText(m_filterText);
    for (auto& index : m_indexes)
        index->MarkStale();
    if (m_filter.Count() > 0) {
        if (m_currentIndex) {
            m_currentIndex->Build();
            m_currentIndex->SetDirection(m_sortDirection);
        }
        if (!m_filter.ContainsId(m_currentId))
            MoveTo(0);
    } else {
        MoveTo(0);
    }
    recomputeEnds();
    if (m_link) {
        m_link->DataChanged();
        m_link->FilterChanged();
    }
}

namespace {

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool containsFolded(std::string_view haystack, std::string_view needle)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return fold(a) == fold(b); })
        != haystack.end();
}

} // namespace

int TPVXTable::FindNext(const QString& fieldName, const QString& text, int fromPos, bool forward,
                        Qt::CaseSensitivity cs)
{
    auto lock = lockOf(m_ds);
    const TField* field = m_active ? m_fields.FieldByName(fieldName) : nullptr;
    if (!field)
        return -1;
    const QByteArray needle = text.toUtf8();
    const std::string_view needleBytes(needle.constData(), size_t(needle.size()));
    const bool asciiNeedle = isAscii(needleBytes);
    auto holds = [&](const uint8_t* image) {
        if (field->FieldType() == ftString) {
            // Text fields are searched in their stored bytes; letter case is folded there when both sides are
            // plain ASCII, otherwise the text is decoded first.
            const char* p = reinterpret_cast<const char*>(image) + field->Offset;
            const std::string_view bytes(p, ::strnlen(p, field->FieldSize));
            if (cs == Qt::CaseSensitive)
                return bytes.find(needleBytes) != std::string_view::npos;
            if (asciiNeedle && isAscii(bytes))
                return containsFolded(bytes, needleBytes);
        }
        const TVariant v = field->ValueIn(image);
        return cs == Qt::CaseSensitive ? v.ToUtf8().contains(needle) : v.ToString().contains(text, Qt::CaseInsensitive);
    };
    const int count = OrderCount();
    const int step = forward ? 1 : -1;
    const TPVXDataSource::Images images = m_ds->RecordImages();
    if (!m_currentIndex && forward) {
        // The order is the filtered list: record numbers ascend, the scan can stop at the first match.
        for (int pos = std::max(fromPos + 1, 0); pos < count; ++pos)
            if (holds(images.At(m_filter.RecNoOfPosition(pos)))) {
                m_ds->CheckIntact();
                return pos;
            }
        m_ds->CheckIntact();
        return -1;
    }
    // Any other order: find the matching records in one pass over the table, then walk the order.
    std::vector<int32_t> matches;
    for (const TMapEntry& e : m_filter.List())
        if (holds(images.At(e.RecNo)))
            matches.push_back(e.RecId);
    m_ds->CheckIntact();
    if (matches.empty())
        return -1;
    for (int pos = fromPos + step; pos >= 0 && pos < count; pos += step)
        if (std::binary_search(matches.begin(), matches.end(), IdOfPosition(pos),
                               [](int32_t a, int32_t b) { return uint32_t(a) < uint32_t(b); }))
            return pos;
    return -1;
}

void TPVXTable::RebuildFilteredList()
{
    auto lock = lockOf(m_ds);
    if (m_active)
        m_filter.SetText(m_filterText);
}

void TPVXTable::markOtherIndexesStale()
{
    for (auto& index : m_indexes)
        if (index.get() != m_currentIndex)
            index->MarkStale();
}

// ---- notifications from the data source ------------------------------------------------------------------

void TPVXTable::onRecordAdded(int mapPos)
{
    const int filterPos = m_filter.AddIfAccepted(mapPos);
    if (filterPos >= 0) {
        if (m_currentIndex)
            m_currentIndex->InsertEntry(filterPos);
        markOtherIndexesStale();
    }
    if (OrderCount() > 0)
        recomputeEnds();
    if (m_link)
        m_link->DataChanged();
}

void TPVXTable::onRecordRemoving(int32_t recId)
{
    const bool wasCurrent = recId == m_currentId && m_filter.ContainsId(recId);
    const int noted = wasCurrent ? Position() : 0;
    const bool wasBof = m_bof, wasEof = m_eof;
    if (m_filter.ContainsId(recId)) {
        m_filter.RemoveId(recId);
        if (m_currentIndex)
            m_currentIndex->RemoveEntry(recId);
        markOtherIndexesStale();
    }
    if (wasCurrent) {
        int target = noted;
        if (wasBof && wasEof)
            target = 0;
        else if (wasEof)
            target = noted - 1;
        MoveTo(target);
    } else if (OrderCount() > 0) {
        recomputeEnds();
    }
    if (m_link)
        m_link->DataChanged();
}

void TPVXTable::onRecordsRemoved(const std::vector<uint32_t>& sortedRecNos)
{
    const int noted = Position();
    // The records that stay keep their values, so dropping the removed ones gives the rebuilt list.
    m_filter.RemoveRecNos(sortedRecNos);
    if (m_currentIndex)
        m_currentIndex->RemoveRecNos(sortedRecNos);
    markOtherIndexesStale();
    const int count = OrderCount();
    if (count > 0) {
        if (!m_filter.ContainsId(m_currentId))
            MoveTo(noted < count ? noted : count - 1);
        else
            recomputeEnds();
    }
    if (m_link)
        m_link->DataChanged();
}

void TPVXTable::onRecordRewritten(int32_t recId)
{
    if (!m_filter.ContainsId(recId)) {
        const int mapPos = m_ds->RecordMap().FindId(recId);
        if (mapPos >= 0)
            onRecordAdded(mapPos);
        return;
    }
    const uint32_t recNo = m_ds->RecordMap().RecNoOfId(recId);
    if (m_filter.Accepts(recNo)) {
        if (m_currentIndex)
            m_currentIndex->UpdateEntry(recNo);
        markOtherIndexesStale();
        if (recId == m_currentId) {
            // Another cursor may have written it: the current image follows the file.
            m_ds->ReadRecord(recNo, m_buffer.data());
        }
        if (OrderCount() > 0)
            recomputeEnds();
    } else {
        onRecordRemoving(recId);
    }
    if (m_link)
        m_link->RecordChanged();
}
