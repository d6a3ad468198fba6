#include "db/TIndex.h"

#include "db/TColumnFile.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// A text field's bytes in a record image, up to its first zero byte.
std::string_view textIn(const uint8_t* image, int offset, uint32_t size)
{
    const auto* p = reinterpret_cast<const char*>(image + offset);
    const void* zero = std::memchr(p, 0, size);
    return {p, zero ? size_t(static_cast<const char*>(zero) - p) : size_t(size)};
}

// Byte order of two texts, the shorter first when one begins the other (an empty text comes first).
int compareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareNumber(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

class TIndex::Less {
public:
    Less(const TPVXDataSource* ds, const TField* field, bool text)
        : images_(ds->RecordImages())
        , offset_(field->Offset)
        , size_(field->FieldSize)
        , text_(text)
    {
    }
    std::string_view Text(uint32_t recNo) const { return textIn(images_.At(recNo), offset_, size_); }
    bool operator()(const TUnit& a, const TUnit& b) const
    {
        int cmp = text_ ? compareText(Text(a.RecNo), Text(b.RecNo)) : compareNumber(a.Number, b.Number);
        if (cmp == 0)
            cmp = a.RecNo < b.RecNo ? -1 : (a.RecNo > b.RecNo ? 1 : 0);
        return cmp < 0;
    }

private:
    TPVXDataSource::Images images_;
    int offset_;
    uint32_t size_;
    bool text_;
};

TIndex::Less TIndex::less() const
{
    const TPVXDataSource* ds = table_->DataSource();
    return Less(ds, ds->StoredFields()[fieldPos_], isText());
}

bool TIndex::isText() const
{
    const TTableFields& fields = table_->DataSource()->StoredFields();
    return fieldPos_ < fields.Count() && fields[fieldPos_]->FieldType() == ftString;
}

TUnit TIndex::unitOf(uint32_t recNo, int32_t recId) const
{
    TPVXDataSource* ds = table_->DataSource();
    TUnit unit;
    unit.RecNo = recNo;
    unit.RecId = recId;
    if (!isText()) {
        unit.Number = ds->StoredFields()[fieldPos_]->NumberIn(ds->RecordImages().At(recNo));
        ds->CheckIntact();
    }
    return unit;
}

void TIndex::Clear()
{
    list_.clear();
    stale_ = true;
}

// The list is always kept in ascending order; a descending index reads it from the back (the descending
// order is the exact reverse). So records appended in key order land at the end in either direction.
void TIndex::sort()
{
    std::sort(list_.begin(), list_.end(), less());
    stale_ = false;
}

size_t TIndex::indexOf(int pos) const
{
    return dir_ == sdAscending ? size_t(pos) : list_.size() - 1 - size_t(pos);
}

int TIndex::positionOf(size_t index) const
{
    return int(dir_ == sdAscending ? index : list_.size() - 1 - index);
}

size_t TIndex::lowerBound(const TUnit& unit) const
{
    return size_t(std::lower_bound(list_.begin(), list_.end(), unit, less()) - list_.begin());
}

namespace {

// A text key's first eight bytes, big-endian (zero-padded), and the key's place in the filtered list: most
// comparisons of a sort are settled by the prefix without going back to the record.
struct TextSortEntry {
    uint64_t prefix;
    uint32_t pos;
};

// A double's bits as an unsigned number in the same order (negative numbers reversed below the positive ones).
uint64_t orderedBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

// Sorts by a 64-bit key and keeps the present order of equal keys: LSD radix, sixteen bits a pass, a pass
// skipped when every key has the same digit there (small channel numbers need one pass, not four).
template <typename T, typename KeyOf> void radixSort(std::vector<T>& v, KeyOf keyOf)
{
    std::vector<T> out(v.size());
    std::vector<size_t> count(65537);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const T& e : v)
            ++count[((keyOf(e) >> shift) & 0xffff) + 1];
        if (std::any_of(count.begin() + 1, count.end(), [&](size_t c) { return c == v.size(); }))
            continue;
        for (size_t b = 0; b < 65536; ++b)
            count[b + 1] += count[b];
        for (const T& e : v)
            out[count[(keyOf(e) >> shift) & 0xffff]++] = e;
        v.swap(out);
    }
}

uint64_t prefixOf(std::string_view text)
{
    if (text.size() >= 8) {
        uint64_t p;
        std::memcpy(&p, text.data(), 8);
        return __builtin_bswap64(p); // the first byte highest
    }
    uint64_t p = 0;
    for (size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < text.size() ? uint8_t(text[i]) : 0);
    return p;
}

} // namespace

void TIndex::Build()
{
    Clear();
    TPVXDataSource* ds = table_->DataSource();
    const TField* field = ds->StoredFields()[fieldPos_];
    const auto& filtered = table_->Filter().List();
    const size_t n = filtered.size();
    list_.resize(n);
    dir_ = table_->SortDirection();
    TColumnFile::Column column;
    if (isText()) {
        // Empty keys first, in record number order (most calls carry no number and no comment); the others
        // sorted on prefixes, and equal prefixes of long keys by the rest of their keys in the records.
        const Less full = less();
        std::vector<TextSortEntry> keys;
        keys.reserve(n);
        size_t empties = 0;
        for (size_t i = 0; i < n; ++i) {
            const std::string_view text = full.Text(filtered[i].RecNo);
            if (text.empty())
                list_[empties++] = {0, filtered[i].RecNo, filtered[i].RecId};
            else
                keys.push_back({prefixOf(text), uint32_t(i)});
        }
        const auto textOf = [&](const TextSortEntry& e) { return full.Text(filtered[e.pos].RecNo); };
        // The filtered list is in record number order and the radix sort keeps it among equal prefixes. Equal
        // prefixes with a key of eight bytes or less are equal keys (a key holds no zero byte); runs of longer
        // keys are put in order by the rest of their keys.
        radixSort(keys, [](const TextSortEntry& e) { return e.prefix; });
        const size_t m = keys.size();
        for (size_t i = 0; i < m;) {
            size_t j = i + 1;
            while (j < m && keys[j].prefix == keys[i].prefix)
                ++j;
            if (j - i > 1) {
                const std::string_view first = textOf(keys[i]);
                // A run of one repeated key (the same comment many times) is in record number order already.
                if (first.size() > 8
                    && !std::all_of(keys.begin() + std::ptrdiff_t(i + 1), keys.begin() + std::ptrdiff_t(j),
                                    [&](const TextSortEntry& e) { return textOf(e) == first; }))
                    std::sort(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(j),
                              [&](const TextSortEntry& a, const TextSortEntry& b) {
                                  const int cmp = compareText(textOf(a).substr(8), textOf(b).substr(8));
                                  return cmp != 0 ? cmp < 0 : a.pos < b.pos;
                              });
            }
            i = j;
        }
        for (size_t i = 0; i < m; ++i)
            list_[empties + i] = {0, filtered[keys[i].pos].RecNo, filtered[keys[i].pos].RecId};
        ds->CheckIntact();
        stale_ = false;
        return;
    }
    if (ds->Columns().ColumnOf(fieldPos_, column)) {
        for (size_t i = 0; i < n; ++i)
            list_[i] = {column.NumberAt(filtered[i].RecNo), filtered[i].RecNo, filtered[i].RecId};
    } else {
        const TPVXDataSource::Images images = ds->RecordImages();
        for (size_t i = 0; i < n; ++i)
            list_[i] = {field->NumberIn(images.At(filtered[i].RecNo)), filtered[i].RecNo, filtered[i].RecId};
    }
    ds->CheckIntact();
    // In record number order already: a stable sort by key gives the index order. Start times are mostly
    // in order already (calls are listed as they end), which one look finds.
    const auto keyOf = [](const TUnit& u) { return orderedBits(u.Number); };
    if (!std::is_sorted(list_.begin(), list_.end(),
                        [&keyOf](const TUnit& a, const TUnit& b) { return keyOf(a) < keyOf(b); }))
        radixSort(list_, keyOf);
    stale_ = false;
}

void TIndex::SetDirection(TSortDirections direction)
{
    dir_ = direction;
    if (stale_)
        sort();
}

int TIndex::findIndex(int32_t recId, bool scan) const
{
    const TDataSourceFilter& map = table_->DataSource()->RecordMap();
    if (map.FindId(recId) >= 0) {
        // The record's key as stored now finds its entry...
        const size_t at = lowerBound(unitOf(map.RecNoOfId(recId), recId));
        if (at < list_.size() && list_[at].RecId == recId)
            return int(at);
    }
    // ...unless the record was rewritten with another key since it was placed (it is moved right after).
    if (scan)
        for (size_t i = 0; i < list_.size(); ++i)
            if (list_[i].RecId == recId)
                return int(i);
    return -1;
}

int TIndex::FindId(int32_t recId) const
{
    // Only a record of the filtered list can have an entry: others are not looked for through the list.
    const int at = findIndex(recId, table_->Filter().ContainsId(recId));
    return at < 0 ? -1 : positionOf(size_t(at));
}

int TIndex::insertSorted(TUnit unit)
{
    const size_t at = lowerBound(unit);
    list_.insert(list_.begin() + std::ptrdiff_t(at), unit);
    return positionOf(at);
}

int TIndex::InsertEntry(int filterPos)
{
    const TFilter& filter = table_->Filter();
    if (filterPos < 0 || filterPos >= filter.Count())
        return -1;
    const TMapEntry e = filter.List()[size_t(filterPos)];
    if (const int at = findIndex(e.RecId, false); at >= 0)
        return positionOf(size_t(at));
    if (stale_) {
        list_.push_back(unitOf(e.RecNo, e.RecId));
        sort();
        return FindId(e.RecId);
    }
    return insertSorted(unitOf(e.RecNo, e.RecId));
}

int TIndex::UpdateEntry(uint32_t recNo)
{
    TPVXDataSource* ds = table_->DataSource();
    const int32_t id = ds->RecordMap().IdOfRecNo(recNo);
    const int at = findIndex(id, true);
    if (at < 0)
        return -1;
    list_.erase(list_.begin() + at);
    dir_ = table_->SortDirection();
    return insertSorted(unitOf(recNo, id));
}

void TIndex::RemoveEntry(int32_t recId)
{
    const int at = findIndex(recId, true);
    if (at < 0)
        return;
    list_.erase(list_.begin() + at);
}

void TIndex::RemoveRecNos(const std::vector<uint32_t>& sorted)
{
    list_.erase(
        std::remove_if(list_.begin(), list_.end(),
                       [&](const TUnit& u) { return std::binary_search(sorted.begin(), sorted.end(), u.RecNo); }),
        list_.end());
}

// The entry at a position; positions outside the list are brought to its ends.
const TUnit& TIndex::at(int pos) const
{
    return list_[indexOf(std::clamp(pos, 0, Count() - 1))];
}

int32_t TIndex::IdOfPosition(int pos) const
{
    return list_.empty() ? 0 : at(pos).RecId;
}

uint32_t TIndex::RecNoOfPosition(int pos) const
{
    return list_.empty() ? 0 : at(pos).RecNo;
}

void TIndex::RecNos(std::vector<uint32_t>& out) const
{
    out.resize(list_.size());
    if (dir_ == sdAscending)
        std::transform(list_.begin(), list_.end(), out.begin(), [](const TUnit& u) { return u.RecNo; });
    else
        std::transform(list_.rbegin(), list_.rend(), out.begin(), [](const TUnit& u) { return u.RecNo; });
}
