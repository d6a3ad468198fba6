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
// Without a data source the returned lock owns nothing, so callers can take it before they test
// m_ds. The mutex has to be recursive because locked methods call one another: Next holds it while
// Position and MoveTo take it again.
std::unique_lock<std::recursive_mutex> lockOf(TPVXDataSource* ds)
{
    return ds ? std::unique_lock<std::recursive_mutex>(ds->Mutex()) : std::unique_lock<std::recursive_mutex>();
}
} // namespace

TPVXTable::TPVXTable()
    : filter_(this)
{
}

TPVXTable::~TPVXTable()
{
    if (link_)
        link_->TableDestroying();
    if (ds_) {
        auto lock = lockOf(ds_);
        ds_->DetachCursor(this);
        deactivate();
        ds_ = nullptr;
    }
    indexes_.clear();
}

void TPVXTable::SetDataSource(TPVXDataSource* ds)
{
    if (ds == ds_)
        return;
    const bool wasActive = active_;
    if (ds_) {
        auto lock = lockOf(ds_);
        ds_->DetachCursor(this);
        deactivate();
    }
    ds_ = ds;
    if (ds) {
        auto lock = lockOf(ds);
        ds->AttachCursor(this);
        if (wasActive && !ds->Active())
            ds->SetActive(true);
    }
}

void TPVXTable::SetActive(bool active)
{
    auto lock = lockOf(ds_);
    wanted_ = active;
    if (active != active_ && ds_ && ds_->Active()) {
        if (active)
            activate();
        else
            deactivate();
    }
}

void TPVXTable::onDataSourceState()
{
    const bool open = ds_ && ds_->Active();
    if (open && wanted_ && !active_)
        activate();
    else if (!open && active_)
        deactivate();
}

void TPVXTable::onDataSourceReloaded()
{
    if (!active_) {
        onDataSourceState();
        return;
    }
    const int64_t current = fields_.RecNo;
    deactivate();
    if (!(ds_ && ds_->Active()))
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
    ds_ = nullptr;
}

void TPVXTable::activate()
{
    const TTableFields& stored = ds_->StoredFields();
    const uint32_t size = ds_->RecordLength() + 1;
    buffer_.assign(size, 0);
    rowBuffer_.assign(size, 0);
    for (TTableFields* f : {&fields_, &rowFields_}) {
        f->Assign(stored);
        for (int i = 0; i < f->Count(); ++i)
            f->At(i)->Offset = stored[i]->Offset;
        f->AutoWrite = false;
        f->DataSource = ds_;
        f->RecNo = -1;
    }
    fields_.Bind(buffer_.data(), size);
    rowFields_.Bind(rowBuffer_.data(), size);
    active_ = true; // the filter's handler may read the fields from here on
    try {
        filter_.SetText(filterText_);
        indexes_.clear();
        // One index per field; each is built when it first becomes current.
        for (int i = 0; i < fields_.Count(); ++i)
            indexes_.push_back(std::make_unique<TIndex>(this, i));
        currentIndex_ = nullptr;
        selectIndex();
        currentId_ = 0;
        positionHint_ = 0;
        MoveTo(0);
    } catch (...) {
        deactivate();
        throw;
    }
    if (link_)
        link_->SetActive(true);
}

void TPVXTable::deactivate()
{
    const bool was = active_;
    fields_.Bind(nullptr, 0);
    rowFields_.Bind(nullptr, 0);
    fields_.Clear();
    rowFields_.Clear();
    buffer_.clear();
    rowBuffer_.clear();
    indexes_.clear();
    currentIndex_ = nullptr;
    filter_.Clear();
    active_ = false;
    bof_ = eof_ = true;
    if (was && link_)
        link_->SetActive(false);
}

void TPVXTable::selectIndex()
{
    currentIndex_ = nullptr;
    const int pos = fields_.IndexOf(indexName_);
    if (pos < 0 || indexName_.isEmpty() || pos >= int(indexes_.size()))
        return;
    TIndex* index = indexes_[size_t(pos)].get();
    if (index->Stale())
        index->Build();
    index->SetDirection(sortDirection_);
    currentIndex_ = index;
}

void TPVXTable::SetDataLink(TPVXDataLink* link)
{
    link_ = link;
    if (link) {
        link->SetTable(this);
        link->TableChanged();
    }
}

// ---- navigation -----------------------------------------------------------------------------------------

int TPVXTable::OrderCount() const
{
    return currentIndex_ ? currentIndex_->Count() : filter_.Count();
}

int32_t TPVXTable::IdOfPosition(int position) const
{
    return currentIndex_ ? currentIndex_->IdOfPosition(position) : filter_.IdOfPosition(position);
}

uint32_t TPVXTable::RecNoOfPosition(int position) const
{
    return currentIndex_ ? currentIndex_->RecNoOfPosition(position) : filter_.RecNoOfPosition(position);
}

void TPVXTable::OrderRecNos(std::vector<uint32_t>& out) const
{
    if (currentIndex_) {
        currentIndex_->RecNos(out);
        return;
    }
    out.resize(filter_.List().size());
    std::transform(filter_.List().begin(), filter_.List().end(), out.begin(),
                   [](const TMapEntry& e) { return e.RecNo; });
}

void TPVXTable::MoveTo(int position)
{
    if (!ds_)
        return;
    auto lock = lockOf(ds_);
    const int count = OrderCount();
    if (!active_ || count == 0) {
        bof_ = eof_ = true;
        return;
    }
    // Positions outside the order list are brought to its ends.
    position = std::clamp(position, 0, count - 1);
    const uint32_t recNo = RecNoOfPosition(position);
    ds_->ReadRecord(recNo, buffer_.data());
    fields_.RecNo = recNo;
    currentId_ = IdOfPosition(position);
    positionHint_ = position;
    eof_ = position + 1 == count;
    bof_ = position == 0;
}

void TPVXTable::Next()
{
    auto lock = lockOf(ds_);
    if (!eof_)
        MoveTo(Position() + 1);
}

void TPVXTable::Prior()
{
    auto lock = lockOf(ds_);
    if (!bof_)
        MoveTo(Position() - 1);
}

int TPVXTable::Position() const
{
    auto lock = lockOf(ds_);
    const int count = OrderCount();
    if (positionHint_ >= 0 && positionHint_ < count && IdOfPosition(positionHint_) == currentId_)
        return positionHint_;
    const int pos = currentIndex_ ? currentIndex_->PositionOfId(currentId_) : filter_.PositionOfId(currentId_);
    positionHint_ = pos;
    return pos;
}

void TPVXTable::recomputeEnds()
{
    const int count = OrderCount();
    if (count == 0) {
        bof_ = eof_ = true;
        return;
    }
    eof_ = IdOfPosition(count - 1) == currentId_;
    bof_ = IdOfPosition(0) == currentId_;
}

void TPVXTable::ReadRow(int position)
{
    auto lock = lockOf(ds_);
    if (!active_ || position < 0 || position >= OrderCount())
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
    const uint32_t recNo = RecNoOfPosition(position);
    ds_->ReadRecord(recNo, rowBuffer_.data());
    rowFields_.RecNo = recNo;
}

// ---- values and changes ---------------------------------------------------------------------------------

TVariant TPVXTable::FieldValue(const QString& name) const
{
    auto lock = lockOf(ds_);
    const TField* f = active_ ? fields_.FieldByName(name) : nullptr;
    if (!f)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
    return f->Value();
}

void TPVXTable::SetFieldValue(const QString& name, const TVariant& value)
{
    auto lock = lockOf(ds_);
    if (!active_)
        return;
    if (TField* f = fields_.FieldByName(name))
        f->SetValue(value);
}

void TPVXTable::Append()
{
    auto lock = lockOf(ds_);
    if (!active_ || ds_->ReadOnly())
        return;
    const int mapPos = ds_->AppendBlank();
    const TMapEntry added = ds_->RecordMap().At(mapPos);
    const int pos = currentIndex_ ? currentIndex_->FindId(added.RecId) : filter_.FindId(added.RecId);
    if (pos >= 0) {
        MoveTo(pos);
        return;
    }
    // The blank record is not in the view (a filter keeps it out): it is still the record the caller fills
    // and posts next, never the view's first record, which would be overwritten. Once posted it joins the
    // view when it passes.
    ds_->ReadRecord(added.RecNo, buffer_.data());
    fields_.RecNo = added.RecNo;
    currentId_ = added.RecId;
}

void TPVXTable::DoBeforePost()
{
    if (BeforePost)
        BeforePost(this);
}

void TPVXTable::Post()
{
    auto lock = lockOf(ds_);
    DoBeforePost();
    if (active_ && fields_.RecNo >= 0)
        ds_->WriteRecord(fields_.RecNo, buffer_.data());
    if (AfterPost)
        AfterPost(this);
}

void TPVXTable::Delete(int position)
{
    if (!ds_)
        return;
    DbHandshake::Guard handshake; // taken before the data source's lock, as every deleter does
    auto lock = lockOf(ds_);
    if (!active_ || position < 0 || position >= OrderCount())
        return;
    if (position == Position() && link_)
        link_->CurrentDeleting();
    ds_->DeleteRecord(RecNoOfPosition(position));
    if (link_)
        link_->DataChanged();
}

// ---- order and filter -----------------------------------------------------------------------------------

void TPVXTable::SetIndexName(const QString& name)
{
    auto lock = lockOf(ds_);
    if (!active_)
        return;
    indexName_ = name;
    selectIndex();
    if (link_)
        link_->OrderChanged();
}

void TPVXTable::SetSortDirection(TSortDirections direction)
{
    auto lock = lockOf(ds_);
    if (direction == sortDirection_)
        return;
    sortDirection_ = direction;
    for (auto& index : indexes_)
        if (index.get() != currentIndex_)
            index->MarkStale();
    if (currentIndex_)
        currentIndex_->SetDirection(direction);
    if (link_)
        link_->OrderChanged();
}

void TPVXTable::SetFilterText(const QString& text)
{
    auto lock = lockOf(ds_);
    filterText_ = text;
    if (filtered_ && active_)
        refilter();
}

void TPVXTable::SetFiltered(bool filtered)
{
    auto lock = lockOf(ds_);
    filtered_ = filtered;
    if (active_)
        refilter();
}

void TPVXTable::FilterBy(const QString& text)
{
    auto lock = lockOf(ds_);
    filterText_ = text;
    filtered_ = true;
    if (active_)
        refilter();
}

void TPVXTable::reportFilterError(const QString& message)
{
    if (OnFilterError)
        OnFilterError(message);
}

void TPVXTable::refilter()
{
    filter_.SetText(filterText_);
    for (auto& index : indexes_)
        index->MarkStale();
    if (filter_.Count() > 0) {
        if (currentIndex_) {
            currentIndex_->Build();
            currentIndex_->SetDirection(sortDirection_);
        }
        if (!filter_.ContainsId(currentId_))
            MoveTo(0);
    } else {
        MoveTo(0);
    }
    recomputeEnds();
    if (link_) {
        link_->DataChanged();
        link_->FilterChanged();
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
    auto lock = lockOf(ds_);
    const TField* field = active_ ? fields_.FieldByName(fieldName) : nullptr;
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
    const TPVXDataSource::Images images = ds_->RecordImages();
    if (!currentIndex_ && forward) {
        // The order is the filtered list: record numbers ascend, the scan can stop at the first match.
        for (int pos = std::max(fromPos + 1, 0); pos < count; ++pos)
            if (holds(images.At(filter_.RecNoOfPosition(pos)))) {
                ds_->CheckIntact();
                return pos;
            }
        ds_->CheckIntact();
        return -1;
    }
    // Any other order: find the matching records in one pass over the table, then walk the order.
    std::vector<int32_t> matches;
    for (const TMapEntry& e : filter_.List())
        if (holds(images.At(e.RecNo)))
            matches.push_back(e.RecId);
    ds_->CheckIntact();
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
    auto lock = lockOf(ds_);
    if (active_)
        filter_.SetText(filterText_);
}

void TPVXTable::markOtherIndexesStale()
{
    for (auto& index : indexes_)
        if (index.get() != currentIndex_)
            index->MarkStale();
}

// ---- notifications from the data source ------------------------------------------------------------------

void TPVXTable::onRecordAdded(int mapPos)
{
    const int filterPos = filter_.AddIfAccepted(mapPos);
    if (filterPos >= 0) {
        if (currentIndex_)
            currentIndex_->InsertEntry(filterPos);
        markOtherIndexesStale();
    }
    if (OrderCount() > 0)
        recomputeEnds();
    if (link_)
        link_->DataChanged();
}

void TPVXTable::onRecordRemoving(int32_t recId)
{
    const bool wasCurrent = recId == currentId_ && filter_.ContainsId(recId);
    const int noted = wasCurrent ? Position() : 0;
    const bool wasBof = bof_, wasEof = eof_;
    if (filter_.ContainsId(recId)) {
        filter_.RemoveId(recId);
        if (currentIndex_)
            currentIndex_->RemoveEntry(recId);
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
    if (link_)
        link_->DataChanged();
}

void TPVXTable::onRecordsRemoved(const std::vector<uint32_t>& sortedRecNos)
{
    const int noted = Position();
    // The records that stay keep their values, so dropping the removed ones gives the rebuilt list.
    filter_.RemoveRecNos(sortedRecNos);
    if (currentIndex_)
        currentIndex_->RemoveRecNos(sortedRecNos);
    markOtherIndexesStale();
    const int count = OrderCount();
    if (count > 0) {
        if (!filter_.ContainsId(currentId_))
            MoveTo(noted < count ? noted : count - 1);
        else
            recomputeEnds();
    }
    if (link_)
        link_->DataChanged();
}

void TPVXTable::onRecordRewritten(int32_t recId)
{
    if (!filter_.ContainsId(recId)) {
        const int mapPos = ds_->RecordMap().FindId(recId);
        if (mapPos >= 0)
            onRecordAdded(mapPos);
        return;
    }
    const uint32_t recNo = ds_->RecordMap().RecNoOfId(recId);
    if (filter_.Accepts(recNo)) {
        if (currentIndex_)
            currentIndex_->UpdateEntry(recNo);
        markOtherIndexesStale();
        if (recId == currentId_) {
            // Another cursor may have written it: the current image follows the file.
            ds_->ReadRecord(recNo, buffer_.data());
        }
        if (OrderCount() > 0)
            recomputeEnds();
    } else {
        onRecordRemoving(recId);
    }
    if (link_)
        link_->RecordChanged();
}
