#include "db/TFilter.h"

#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <algorithm>
#include <cstring>

void TFilter::SetText(const QString& text)
{
    m_text = text;
    m_conditions.clear();
    m_errors.clear();
    if (m_table->Filtered() && m_table->DataSource()) {
        m_conditions = TFilterQuery::Parse(text, m_table->DataSource()->StoredFields(), &m_errors);
        for (const QString& e : m_errors)
            m_table->reportFilterError(e);
    }
    Rebuild();
}

bool TFilter::AcceptsImage(const uint8_t* image)
{
    if (!m_table->Filtered())
        return true;
    TTableFields& fields = m_table->Fields();
    if (m_table->OnFilterRecord && fields.Buffer) {
        // The handler sees the candidate through the cursor's fields; the current record comes back after.
        std::vector<uint8_t> saved(fields.Buffer, fields.Buffer + fields.BufferSize);
        std::memcpy(fields.Buffer, image, fields.BufferSize);
        bool accept = true;
        try {
            m_table->OnFilterRecord(m_table, accept);
        } catch (...) {
            std::memcpy(fields.Buffer, saved.data(), saved.size());
            throw;
        }
        std::memcpy(fields.Buffer, saved.data(), saved.size());
        if (!accept)
            return false;
    }
    const TTableFields& stored = m_table->DataSource()->StoredFields();
    for (const auto& q : m_conditions)
        if (!q.Holds(stored, image))
            return false;
    return true;
}

bool TFilter::Accepts(uint32_t recNo)
{
    if (!m_table->Filtered())
        return true;
    TPVXDataSource* ds = m_table->DataSource();
    std::vector<uint8_t> image(ds->RecordLength() + 1);
    ds->ReadRecord(recNo, image.data());
    return AcceptsImage(image.data());
}

void TFilter::Rebuild()
{
    m_list.clear();
    TPVXDataSource* ds = m_table->DataSource();
    if (!ds || !ds->Active())
        return;
    const auto& entries = ds->RecordMap().Entries();
    if (!m_table->Filtered()) {
        m_list = entries;
        return;
    }
    TPVXDataSource::Scanner scanner(*ds);
    for (const TMapEntry& e : entries)
        if (AcceptsImage(scanner.Get(e.RecNo)))
            m_list.push_back(e);
}

int TFilter::AddIfAccepted(int mapPos)
{
    TPVXDataSource* ds = m_table->DataSource();
    if (mapPos < 0 || mapPos >= ds->RecordMap().Count())
        return -1;
    const TMapEntry e = ds->RecordMap().At(mapPos);
    if (!Accepts(e.RecNo))
        return -1;
    auto it = std::lower_bound(m_list.begin(), m_list.end(), e.RecNo,
                               [](const TMapEntry& a, uint32_t r) { return a.RecNo < r; });
    if (it != m_list.end() && it->RecNo == e.RecNo)
        return int(it - m_list.begin());
    it = m_list.insert(it, e);
    return int(it - m_list.begin());
}

int TFilter::FindId(int32_t recId) const
{
    auto it = std::lower_bound(m_list.begin(), m_list.end(), uint32_t(recId),
                               [](const TMapEntry& e, uint32_t id) { return uint32_t(e.RecId) < id; });
    return it != m_list.end() && it->RecId == recId ? int(it - m_list.begin()) : -1;
}

void TFilter::RemoveId(int32_t recId)
{
    const int pos = FindId(recId);
    if (pos >= 0)
        m_list.erase(m_list.begin() + pos);
}

void TFilter::RemoveRecNos(const std::vector<uint32_t>& sorted)
{
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                [&](const TMapEntry& e) {
                                    return std::binary_search(sorted.begin(), sorted.end(), e.RecNo);
                                }),
                 m_list.end());
}

int TFilter::PositionOfId(int32_t recId) const { return std::max(FindId(recId), 0); }

int32_t TFilter::IdOfPosition(int pos) const
{
    return pos >= 0 && pos < Count() ? m_list[size_t(pos)].RecId : 0;
}

uint32_t TFilter::RecNoOfPosition(int pos) const
{
    return pos >= 0 && pos < Count() ? m_list[size_t(pos)].RecNo : 0;
}
