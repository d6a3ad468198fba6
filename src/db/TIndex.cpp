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

void TIndex::sort()
{
    const bool text = isText();
    const TSortDirections dir = m_dir;
    std::sort(m_list.begin(), m_list.end(),
              [dir, text](const TUnit& a, const TUnit& b) { return Before(a, b, dir, text); });
    m_stale = false;
    m_sorted = true;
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
    if (!m_stale && m_sorted && direction == m_dir)
        return;
    if (!m_stale && m_sorted) {
        // The opposite direction of a total order is its reverse.
        std::reverse(m_list.begin(), m_list.end());
        m_dir = direction;
        return;
    }
    m_dir = direction;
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

int TIndex::FindId(int32_t recId) const
{
    ensureById();
    auto it = m_byId.find(recId);
    if (it == m_byId.end())
        return -1;
    const TUnit& probe = it->second;
    const bool text = isText();
    const TSortDirections dir = m_dir;
    auto pos = std::lower_bound(m_list.begin(), m_list.end(), probe,
                                [dir, text](const TUnit& a, const TUnit& b) { return Before(a, b, dir, text); });
    return pos != m_list.end() && pos->RecId == recId ? int(pos - m_list.begin()) : -1;
}

int TIndex::insertSorted(TUnit unit)
{
    const bool text = isText();
    const TSortDirections dir = m_dir;
    auto pos = std::lower_bound(m_list.begin(), m_list.end(), unit,
                                [dir, text](const TUnit& a, const TUnit& b) { return Before(a, b, dir, text); });
    if (m_byIdValid)
        m_byId[unit.RecId] = unit;
    pos = m_list.insert(pos, std::move(unit));
    return int(pos - m_list.begin());
}

int TIndex::InsertEntry(int filterPos)
{
    const TFilter& filter = m_table->Filter();
    if (filterPos < 0 || filterPos >= filter.Count())
        return -1;
    const TMapEntry e = filter.List()[size_t(filterPos)];
    if (FindId(e.RecId) >= 0)
        return FindId(e.RecId);
    if (m_stale || !m_sorted) {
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
    const int at = FindId(id);
    if (at < 0)
        return -1;
    m_list.erase(m_list.begin() + at);
    if (m_table->SortDirection() != m_dir) {
        m_dir = m_table->SortDirection();
        m_byIdValid = false;
        m_list.push_back(unitOf(recNo, id));
        sort();
        return FindId(id);
    }
    return insertSorted(unitOf(recNo, id));
}

void TIndex::RemoveEntry(int32_t recId)
{
    const int at = FindId(recId);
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

int32_t TIndex::IdOfPosition(int pos) const
{
    if (m_list.empty())
        return 0;
    if (pos < 0)
        pos = 0;
    if (pos >= Count())
        return m_list.back().RecId;
    return m_list[size_t(pos)].RecId;
}

uint32_t TIndex::RecNoOfPosition(int pos) const
{
    if (m_list.empty())
        return 0;
    if (pos < 0)
        pos = 0;
    if (pos >= Count())
        return m_list.back().RecNo;
    return m_list[size_t(pos)].RecNo;
}
