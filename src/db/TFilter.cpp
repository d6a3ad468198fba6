/*
 * Decides which records a table cursor shows and keeps them as a list in record map order. SetText
 * parses the conditions and calls Rebuild, which fills the list from column data when every test
 * can be answered there and otherwise runs AcceptsImage on each record. Later changes go through
 * AddIfAccepted and the remove methods, which keep the order. The lookups are binary searches, so
 * they depend on record numbers and ids both ascending through the list.
 */
#include "db/TFilter.h"

#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <algorithm>
#include <cstring>

void TFilter::SetText(const QString& text)
{
    text_ = text;
    conditions_.clear();
    errors_.clear();
    // With the switch off or no data source the text is kept but no conditions exist, so the text
    // has to be set again after either changes. A piece that fails to parse is reported, and the
    // remaining conditions still apply.
    if (table_->Filtered() && table_->DataSource()) {
        conditions_ = TFilterQuery::Parse(text, table_->DataSource()->StoredFields(), &errors_);
        for (const QString& e : errors_)
            table_->reportFilterError(e);
    }
    Rebuild();
}

// All tests must pass, and the first failure ends the check: the handler, then the conditions,
// then FieldCheck, then BoundCheck. With the filter on, the table must have a data source.
bool TFilter::AcceptsImage(const uint8_t* image)
{
    if (!table_->Filtered())
        return true;
    TTableFields& fields = table_->Fields();
    if (table_->OnFilterRecord && fields.Buffer) {
        // The handler sees the candidate through the cursor's fields; the current record comes back after.
        std::vector<uint8_t> saved(fields.Buffer, fields.Buffer + fields.BufferSize);
        // Copies BufferSize bytes, so the image must be at least that long.
        std::memcpy(fields.Buffer, image, fields.BufferSize);
        bool accept = true;
        try {
            table_->OnFilterRecord(table_, accept);
        } catch (...) {
            // The current record is put back before the exception travels on; otherwise the
            // cursor's fields would go on showing the candidate.
            std::memcpy(fields.Buffer, saved.data(), saved.size());
            throw;
        }
        std::memcpy(fields.Buffer, saved.data(), saved.size());
        if (!accept)
            return false;
    }
    const TTableFields& stored = table_->DataSource()->StoredFields();
    for (const auto& q : conditions_)
        if (!q.Holds(stored, image))
            return false;
    if (const auto& check = table_->FieldCheck; check.Passes) {
        // An unknown or text field rejects every record rather than switching the check off.
        const TField* f = stored.FieldByName(check.FieldName);
        if (!f || f->FieldType() == ftString || !check.Passes(f->NumberIn(image)))
            return false;
    }
    if (const auto& bound = table_->BoundCheck; !bound.Above.empty()) {
        const TField* k = stored.FieldByName(bound.KeyField);
        const TField* v = stored.FieldByName(bound.ValueField);
        if (!k || !v || k->FieldType() == ftString || v->FieldType() == ftString
            || !bound.Passes(k->NumberIn(image), v->NumberIn(image)))
            return false;
    }
    return true;
}

bool TFilter::Accepts(uint32_t recNo)
{
    if (!table_->Filtered())
        return true;
    TPVXDataSource* ds = table_->DataSource();
    const bool accepted = AcceptsImage(ds->RecordImages().At(recNo));
    ds->CheckIntact();
    return accepted;
}

void TFilter::Rebuild()
{
    // Cleared before the tests below, so a missing or inactive data source leaves an empty list.
    list_.clear();
    TPVXDataSource* ds = table_->DataSource();
    if (!ds || !ds->Active())
        return;
    const auto& entries = ds->RecordMap().Entries();
    if (!table_->Filtered()) {
        list_ = entries;
        return;
    }
    // When this returns false it has not touched the list, so the scan starts from an empty one
    // and adds entries in map order.
    if (!rebuildFromColumns(*ds)) {
        const TPVXDataSource::Images images = ds->RecordImages();
        for (const TMapEntry& e : entries)
            if (AcceptsImage(images.At(e.RecNo)))
                list_.push_back(e);
    }
    ds->CheckIntact();
}

namespace {

// The entries whose value in a column passes test, for one value type.
template <typename T, typename Test>
void collect(const uint8_t* column, const TMapList& entries, Test test, TMapList& out)
{
    const size_t n = entries.size();
    if (n > 0 && entries.back().RecNo == n - 1 && entries.front().RecId == 0
        && entries.back().RecId == int32_t(n - 1)) {
        // Record numbers and ids both run 0, 1, 2, ... (both ascend, and n entries span 0..n-1): entry i is
        // {i, i}, so only the column is read.
        for (size_t i = 0; i < n; ++i)
            if (test(double(LoadLE<T>(column + i * sizeof(T)))))
                out.push_back({uint32_t(i), int32_t(i)});
        return;
    }
    // With gaps in the numbering each value is found by record number: record 5 of a two-byte
    // column starts at byte 10.
    for (const TMapEntry& e : entries)
        if (test(double(LoadLE<T>(column + size_t(e.RecNo) * sizeof(T)))))
            out.push_back(e);
}

template <typename Test>
void collectTyped(const TColumnFile::Column& c, const TMapList& entries, Test test, TMapList& out)
{
    // The type is chosen once per column, outside the loop. Text columns must be kept out by the
    // callers, since the default branch reads eight-byte doubles.
    switch (c.type) {
    case ftByte: collect<uint8_t>(c.base, entries, test, out); break;
    case ftWord: collect<uint16_t>(c.base, entries, test, out); break;
    case ftDWORD: collect<uint32_t>(c.base, entries, test, out); break;
    case ftInteger: collect<int32_t>(c.base, entries, test, out); break;
    default: collect<double>(c.base, entries, test, out); break;
    }
}

// Keeps the entries of the list whose value in the column passes the test (a typed loop, no call per entry).
template <typename Test> void narrow(const TColumnFile::Column& c, TMapList& list, Test test)
{
    // A second list is needed because collect appends to its output while it is still reading the
    // entries.
    TMapList kept;
    collectTyped(c, list, test, kept);
    list.swap(kept);
}

// Keeps the entries that pass a bound check; two whole-number columns of four bytes (channel and position)
// are read directly, with the bound looked up by the key.
void narrowBound(const TPVXTable::TBoundCheck& bound, const TColumnFile::Column& key, const TColumnFile::Column& value,
                 TMapList& list)
{
    // Works in place: k never runs ahead of the entry being read, so only entries already examined
    // are overwritten.
    size_t k = 0;
    if (key.type == ftInteger && value.type == ftInteger) {
        const int64_t* above = bound.Above.data();
        const uint32_t count = uint32_t(bound.Above.size());
        for (const TMapEntry& e : list) {
            // A negative key turns into a large unsigned number (-1 gives 4294967295) and fails
            // the count test, so one comparison covers both ends. The value must lie strictly
            // above the bound: with a bound of 100, 101 passes and 100 does not.
            const uint32_t ch = uint32_t(LoadLE<int32_t>(key.base + size_t(e.RecNo) * 4));
            if (ch < count && int64_t(LoadLE<int32_t>(value.base + size_t(e.RecNo) * 4)) > above[ch])
                list[k++] = e;
        }
    } else {
        for (const TMapEntry& e : list)
            if (bound.Passes(key.NumberAt(e.RecNo), value.NumberAt(e.RecNo)))
                list[k++] = e;
    }
    list.resize(k);
}

bool numericColumn(const TPVXDataSource& ds, const QString& name, TColumnFile::Column& column)
{
    const TTableFields& stored = ds.StoredFields();
    const int pos = stored.IndexOf(name);
    // False also for an unknown or text field. The caller then falls back to the scan, where
    // AcceptsImage rejects every record for such a field.
    return pos >= 0 && stored[pos]->FieldType() != ftString && ds.Columns().ColumnOf(pos, column);
}

} // namespace

// Every condition on a numeric field with a column: the filter reads the columns only, never the records.
bool TFilter::rebuildFromColumns(const TPVXDataSource& ds)
{
    // A handler needs the whole record in the cursor's fields, which columns cannot supply.
    if (table_->OnFilterRecord)
        return false;
    std::vector<TColumnFile::Column> columns(conditions_.size());
    for (size_t i = 0; i < conditions_.size(); ++i)
        if (conditions_[i].FieldType == ftString || !ds.Columns().ColumnOf(conditions_[i].FieldPos, columns[i]))
            return false;
    const auto& check = table_->FieldCheck;
    TColumnFile::Column checkColumn;
    if (check.Passes && !numericColumn(ds, check.FieldName, checkColumn))
        return false;
    const auto& bound = table_->BoundCheck;
    const bool bounded = !bound.Above.empty();
    TColumnFile::Column keyColumn, valueColumn;
    if (bounded && (!numericColumn(ds, bound.KeyField, keyColumn) || !numericColumn(ds, bound.ValueField, valueColumn)))
        return false;
    const auto& entries = ds.RecordMap().Entries();
    // Date and time conditions are kept off the plain loops because HoldsNumber may first cut an
    // ftTimeDate value to its day or time of day. With no conditions at all the branch below
    // starts from the full map.
    const bool onlyOne = conditions_.size() == 1 && !IsDateTimeType(conditions_[0].FieldType);
    if (!onlyOne || check.Passes || bounded) {
        // One check after the other, each a pass over the entries that passed the ones before: the plain
        // conditions first (the channel leaves a sixteenth), the checks that call out last.
        list_ = entries;
        for (size_t i = 0; i < conditions_.size(); ++i)
            narrow(columns[i], list_, [&q = conditions_[i]](double v) { return q.HoldsNumber(v); });
        if (bounded)
            narrowBound(bound, keyColumn, valueColumn, list_);
        if (check.Passes)
            narrow(checkColumn, list_, check.Passes);
        return true;
    }
    // One plain comparison, the common case ("Chanel=3"): a tight loop per operator and type.
    const double w = conditions_[0].Number;
    // collectTyped appends, so this relies on Rebuild having emptied the list.
    switch (conditions_[0].Op) {
    case foEqual:
        collectTyped(
            columns[0], entries, [w](double v) { return v == w; }, list_);
        break;
    case foNotEqual:
        collectTyped(
            columns[0], entries, [w](double v) { return v != w; }, list_);
        break;
    case foGreater:
        collectTyped(
            columns[0], entries, [w](double v) { return v > w; }, list_);
        break;
    case foLess:
        collectTyped(
            columns[0], entries, [w](double v) { return v < w; }, list_);
        break;
    case foGreaterEqual:
        collectTyped(
            columns[0], entries, [w](double v) { return v >= w; }, list_);
        break;
    case foLessEqual:
        collectTyped(
            columns[0], entries, [w](double v) { return v <= w; }, list_);
        break;
    }
    return true;
}

int TFilter::AddIfAccepted(int mapPos)
{
    TPVXDataSource* ds = table_->DataSource();
    if (mapPos < 0 || mapPos >= ds->RecordMap().Count())
        return -1;
    const TMapEntry e = ds->RecordMap().At(mapPos);
    if (!Accepts(e.RecNo))
        return -1;
    // Finds the place by record number, which keeps the order: with records 2, 5 and 9 listed,
    // record 7 goes in at position 2. A record already present is not added twice; its existing
    // position is returned.
    auto it = std::lower_bound(list_.begin(), list_.end(), e.RecNo,
                               [](const TMapEntry& a, uint32_t r) { return a.RecNo < r; });
    if (it != list_.end() && it->RecNo == e.RecNo)
        return int(it - list_.begin());
    it = list_.insert(it, e);
    return int(it - list_.begin());
}

int TFilter::FindId(int32_t recId) const
{
    // Ids are compared as unsigned numbers, so a negative id would sort after all the positive
    // ones.
    auto it = std::lower_bound(list_.begin(), list_.end(), uint32_t(recId),
                               [](const TMapEntry& e, uint32_t id) { return uint32_t(e.RecId) < id; });
    return it != list_.end() && it->RecId == recId ? int(it - list_.begin()) : -1;
}

void TFilter::RemoveId(int32_t recId)
{
    const int pos = FindId(recId);
    if (pos >= 0)
        list_.erase(list_.begin() + pos);
}

void TFilter::RemoveRecNos(const std::vector<uint32_t>& sorted)
{
    // The numbers passed in must be ascending for the binary search. One pass removes them all and
    // leaves the remaining entries in order.
    list_.erase(
        std::remove_if(list_.begin(), list_.end(),
                       [&](const TMapEntry& e) { return std::binary_search(sorted.begin(), sorted.end(), e.RecNo); }),
        list_.end());
}

int TFilter::PositionOfId(int32_t recId) const
{
    // An id that is not listed gives 0, the same as the first entry; FindId or ContainsId tells
    // the two apart.
    return std::max(FindId(recId), 0);
}

int32_t TFilter::IdOfPosition(int pos) const
{
    // 0 stands for a position outside the list but can also be a real id, so callers that need the
    // difference must check the position against Count.
    return pos >= 0 && pos < Count() ? list_[size_t(pos)].RecId : 0;
}

uint32_t TFilter::RecNoOfPosition(int pos) const
{
    return pos >= 0 && pos < Count() ? list_[size_t(pos)].RecNo : 0;
}
