#include "db/TIndex.h"

#include "db/TColumnFile.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <algorithm>

bool TIndex::Before(const TUnit& a, const TUnit& b, TSortDirections dir, bool text)
{
    int cmp;
    if (text)
        cmp = TVariant::Compare(a.Key, b.Key);
    else
        cmp = a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
    if (cmp == 0)
        cmp = a.RecNo < b.RecNo ? -1 : (a.RecNo > b.RecNo ? 1 : 0);
    return dir == sdAscending ? cmp < 0 : cmp > 0;
}

bool TIndex::isText() const
{
    const TTableFields& fields = m_table->DataSource()->StoredFields();
    return m_fieldPos < fields.Count() && fields[m_fieldPos]->FieldType() == ftString;
}

TUnit TIndex::unitOf(uint32_t recNo, int32_t recId) const
{
    TPVXDataSource* ds = m_table->DataSource();
    const TField* field = ds->StoredFields()[m_fieldPos];
    const uint8_t* image = ds->RecordImages().At(recNo);
    TUnit unit;
    unit.RecNo = recNo;
    unit.RecId = recId;
    if (isText())
        unit.Key = field->ValueIn(image);
    else
        unit.Number = field->NumberIn(image);
    ds->CheckIntact();
    return unit;
}

void TIndex::Clear()
{
    m_list.clear();
    m_byId.clear();
    m_byIdValid = false;
    m_stale = true;
}

// The list is always kept in ascending order; a descending index reads it from the back (the descending
// order is the exact reverse). So records appended in key order land at the end in either direction.
void TIndex::sort()
{
    const bool text = isText();
    std::sort(m_list.begin(), m_list.end(),
              [text](const TUnit& a, const TUnit& b) { return Before(a, b, sdAscending, text); });
    m_stale = false;
}

size_t TIndex::indexOf(int pos) const
{
    return m_dir == sdAscending ? size_t(pos) : m_list.size() - 1 - size_t(pos);
}

int TIndex::positionOf(size_t index) const
{
    return int(m_dir == sdAscending ? index : m_list.size() - 1 - index);
}

size_t TIndex::lowerBound(const TUnit& unit) const
{
    const bool text = isText();
    return size_t(std::lower_bound(m_list.begin(), m_list.end(), unit,
                                   [text](const TUnit& a, const TUnit& b) { return Before(a, b, sdAscending, text); })
                  - m_list.begin());
}

void TIndex::Build()
{
    Clear();
    TPVXDataSource* ds = m_table->DataSource();
    const TField* field = ds->StoredFields()[m_fieldPos];
    const auto& filtered = m_table->Filter().List();
    m_list.resize(filtered.size());
    TColumnFile::Column column;
    if (isText()) {
        const TPVXDataSource::Images images = ds->RecordImages();
        for (size_t i = 0; i < filtered.size(); ++i)
            m_list[i].Key = field->ValueIn(images.At(filtered[i].RecNo));
    } else if (ds->Columns().ColumnOf(m_fieldPos, column)) {
        for (size_t i = 0; i < filtered.size(); ++i)
            m_list[i].Number = column.NumberAt(filtered[i].RecNo);
    } else {
        const TPVXDataSource::Images images = ds->RecordImages();
        for (size_t i = 0; i < filtered.size(); ++i)
            m_list[i].Number = field->NumberIn(images.At(filtered[i].RecNo));
    }
    for (size_t i = 0; i < filtered.size(); ++i) {
        m_list[i].RecNo = filtered[i].RecNo;
        m_list[i].RecId = filtered[i].RecId;
    }
    ds->CheckIntact();
    m_dir = m_table->SortDirection();
    sort();
}

void TIndex::SetDirection(TSortDirections direction)
{
    m_dir = direction;
    if (m_stale)
        sort();
}

void TIndex::ensureById() const
{
    if (m_byIdValid)
        return;
    m_byId.clear();
    m_byId.reserve(m_list.size());
    for (const TUnit& u : m_list)
        m_byId.emplace(u.RecId, u);
    m_byIdValid = true;
}

int TIndex::findIndex(int32_t recId) const
{
    ensureById();
    auto it = m_byId.find(recId);
    if (it == m_byId.end())
        return -1;
    const size_t at = lowerBound(it->second);
    return at < m_list.size() && m_list[at].RecId == recId ? int(at) : -1;
}

int TIndex::FindId(int32_t recId) const
{
    const int at = findIndex(recId);
    return at < 0 ? -1 : positionOf(size_t(at));
}

int TIndex::insertSorted(TUnit unit)
{
    const size_t at = lowerBound(unit);
    if (m_byIdValid)
        m_byId[unit.RecId] = unit;
    m_list.insert(m_list.begin() + std::ptrdiff_t(at), std::move(unit));
    return positionOf(at);
}

int TIndex::InsertEntry(int filterPos)
{
    const TFilter& filter = m_table->Filter();
    if (filterPos < 0 || filterPos >= filter.Count())
        return -1;
    const TMapEntry e = filter.List()[size_t(filterPos)];
    if (FindId(e.RecId) >= 0)
        return FindId(e.RecId);
    if (m_stale) {
        m_list.push_back(unitOf(e.RecNo, e.RecId));
        m_byIdValid = false;
        sort();
        return FindId(e.RecId);
    }
    return insertSorted(unitOf(e.RecNo, e.RecId));
}

int TIndex::UpdateEntry(uint32_t recNo)
{
    TPVXDataSource* ds = m_table->DataSource();
    const int32_t id = ds->RecordMap().IdOfRecNo(recNo);
    const int at = findIndex(id);
    if (at < 0)
        return -1;
    m_list.erase(m_list.begin() + at);
    m_dir = m_table->SortDirection();
    return insertSorted(unitOf(recNo, id));
}

void TIndex::RemoveEntry(int32_t recId)
{
    const int at = findIndex(recId);
    if (at < 0)
        return;
    m_list.erase(m_list.begin() + at);
    m_byId.erase(recId);
}

void TIndex::RemoveRecNos(const std::vector<uint32_t>& sorted)
{
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                [&](const TUnit& u) { return std::binary_search(sorted.begin(), sorted.end(), u.RecNo); }),
                 m_list.end());
    m_byId.clear();
    m_byIdValid = false;
}

// The entry at a position; positions outside the list are brought to its ends.
const TUnit& TIndex::at(int pos) const
{
    return m_list[indexOf(std::clamp(pos, 0, Count() - 1))];
}

int32_t TIndex::IdOfPosition(int pos) const
{
    return m_list.empty() ? 0 : at(pos).RecId;
}

uint32_t TIndex::RecNoOfPosition(int pos) const
{
    return m_list.empty() ? 0 : at(pos).RecNo;
}
