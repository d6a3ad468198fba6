/*
 * Keeps the ascending list of a table's live records in memory and moves it to and from the map
 * file. Loading validates the bytes entry by entry and numbers the ids from 0. The lookups are
 * binary searches, so they depend on record numbers and ids both ascending. Adding an entry only
 * marks the list changed, while removing one also withdraws the claim that the file holds a prefix
 * of the list. Save uses that claim to choose between writing the tail and replacing the whole
 * file.
 */
#include "db/TDataSourceFilter.h"

#include "db/DbErrors.h"
#include "kernel/FdIo.h"
#include "kernel/MappedFile.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters.
static uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void put32(char* p, uint32_t v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
    p[2] = char(v >> 16);
    p[3] = char(v >> 24);
}

static QString indexError(const QString& path, const QString& reason)
{
    return QStringLiteral("Error on open of database index file '%1'. %2").arg(path, reason);
}

// Checks map file bytes and hands each listed record number, in order, to take(index, recNo).
template <typename Take>
static void parseMap(const uint8_t* p, size_t size, uint32_t recordCount, const QString& path, Take take)
{
    if (size < size_t(TDataSourceFilter::kHeaderSize))
        throw EOpenCreateError(indexError(path, QStringLiteral("Invalid file header")));
    const uint32_t wordA = get32(p), count = get32(p + 4), wordB = get32(p + 8), check = get32(p + 12);
    // The sum wraps modulo 2^32. With both words 0, a map of 3 entries needs the check value 3.
    if (uint32_t(wordA + count + wordB) != check)
        throw EOpenCreateError(indexError(path, QStringLiteral("Invalid file header")));
    if (count > recordCount)
        throw EOpenCreateError(
            indexError(path, QStringLiteral("It lists %1 records, the table holds %2").arg(count).arg(recordCount)));
    // The 64-bit product keeps a huge count from wrapping. A count of 3 needs 32 + 12 = 44 bytes;
    // bytes beyond the listed entries are ignored.
    if (uint64_t(size) < TDataSourceFilter::kHeaderSize + 4ull * count)
        throw EOpenCreateError(indexError(path, QStringLiteral("The file is shorter than its header says")));
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t r = get32(p + TDataSourceFilter::kHeaderSize + 4 * size_t(i));
        // Strict ascent also rejects duplicates. The first entry is exempt from the order test
        // because record 0 is valid and previous starts at 0.
        if (r >= recordCount || (i > 0 && r <= previous))
            throw EOpenCreateError(indexError(
                path, QStringLiteral("Entry %1 (record %2) lies outside the table or out of order").arg(i).arg(r)));
        take(i, r);
        previous = r;
    }
}

std::vector<uint32_t> TDataSourceFilter::Parse(const QByteArray& bytes, uint32_t recordCount, const QString& path)
{
    std::vector<uint32_t> recNos;
    parseMap(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), recordCount, path,
             [&](uint32_t, uint32_t r) { recNos.push_back(r); });
    return recNos;
}

static QByteArray encodeHeader(uint32_t count)
{
    QByteArray header(TDataSourceFilter::kHeaderSize, '\0');
    put32(header.data() + 4, count);
    put32(header.data() + 12, count); // word A and word B are 0
    return header;
}

// Ids are not stored, so after a reload an entry's id is its position in the file.
QByteArray TDataSourceFilter::Encode(const TMapList& entries)
{
    QByteArray out = encodeHeader(uint32_t(entries.size()));
    out.resize(kHeaderSize + 4 * qsizetype(entries.size()));
    char* p = out.data() + kHeaderSize;
    for (const auto& e : entries) {
        put32(p, e.RecNo);
        p += 4;
    }
    return out;
}

void TDataSourceFilter::Load(uint32_t recordCount)
{
    entries_.clear();
    QString why;
    const int fd = OpenRegularFile(path_, O_RDONLY, &why);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // The error text is taken before close, which could overwrite errno.
        const QString reason = fd < 0 ? why : ErrnoText(errno);
        if (fd >= 0)
            ::close(fd);
        throw EOpenCreateError(indexError(path_, reason));
    }
    // Read in place, and only what the header can claim: never more than the table's records.
    const size_t size = size_t(std::min<qint64>(st.st_size, kHeaderSize + 4 * qint64(recordCount)));
    TMappedFile file;
    QByteArray copy;
    const uint8_t* bytes = nullptr;
    // Number of bytes parseMap may look at. For a table of 100 records the size is capped at 32 +
    // 400 = 432, which is enough because a larger count is rejected before its entries are read.
    size_t available = size;
    if (file.Map(fd, size)) {
        file.Prefetch(0, size);
        bytes = file.Data();
    } else { // a file that cannot be mapped is read
        copy.resize(qsizetype(size));
        // A failed read leaves 0 bytes available, so parseMap rejects the header instead of
        // parsing a partly filled buffer.
        if (size > 0 && !ReadAllAt(fd, copy.data(), size, 0))
            available = 0;
        bytes = reinterpret_cast<const uint8_t*>(copy.constData());
    }
    try {
        // The mapped bytes may change under the reader (a writer appending to the map): the count parseMap reads
        // is the one that counts, this one only reserves.
        if (available >= size_t(kHeaderSize))
            entries_.reserve(std::min<size_t>({get32(bytes + 4), recordCount, (available - kHeaderSize) / 4}));
        // The position becomes the id: a file listing records 0, 2 and 5 gives them the ids 0, 1
        // and 2.
        parseMap(bytes, available, recordCount, path_, [this](uint32_t i, uint32_t r) {
            entries_.push_back({r, int32_t(i)});
        });
        // A shortening shows only once the bytes have been touched, so this test has to follow the
        // parsing.
        if (file.Shortened())
            throw EOpenCreateError(indexError(path_, QStringLiteral("The file was shortened while it was read")));
    } catch (...) {
        // parseMap hands out entries before it has checked the later ones, so a failure can leave
        // a partial list here.
        entries_.clear();
        ::close(fd);
        throw;
    }
    ::close(fd);
    changed_ = false;
    prefixOnDisk_ = true;
    savedCount_ = entries_.size();
}

void TDataSourceFilter::Save()
{
    // Appends when the file still holds the first savedCount_ entries. With 3 saved and 5 present,
    // the 2 new numbers go to offset 32 + 12 = 44, the file is cut to 52 bytes, and the header
    // follows.
    if (prefixOnDisk_ && savedCount_ <= entries_.size()) {
        const int fd = OpenRegularFile(path_, O_RDWR | O_NOFOLLOW);
        struct stat st {};
        // A file too short for the saved entries cannot be extended, so it falls through to the
        // full rewrite below.
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= kHeaderSize + 4 * qint64(savedCount_)) {
            const size_t tail = entries_.size() - savedCount_;
            QByteArray bytes(4 * qsizetype(tail), '\0');
            for (size_t i = 0; i < tail; ++i)
                put32(bytes.data() + 4 * i, entries_[savedCount_ + i].RecNo);
            const QByteArray header = encodeHeader(uint32_t(entries_.size()));
            // The entries go first: until the header names them, a reader sees the old, consistent map.
            const bool ok =
                WriteAllAt(fd, bytes.constData(), size_t(bytes.size()), kHeaderSize + 4 * qint64(savedCount_))
                && ::ftruncate(fd, off_t(kHeaderSize + 4 * qint64(entries_.size()))) == 0
                && WriteAllAt(fd, header.constData(), size_t(header.size()), 0);
            const QString reason = ErrnoText(errno);
            const bool closed = ::close(fd) == 0;
            if (!ok || !closed)
                throw EDataWriteError(QStringLiteral("Can't write the index file '%1': %2").arg(path_, reason));
            // Reached only after every write succeeded. After a throw the old savedCount_ remains,
            // so another Save writes the same tail again.
            savedCount_ = entries_.size();
            changed_ = false;
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
    QString error;
    if (!TReplaceFile::WriteWhole(path_, Encode(entries_), TReplaceFile::LinkRule::ReplaceLink, &error))
        throw EDataWriteError(error); // names the file and the cause
    prefixOnDisk_ = true;
    savedCount_ = entries_.size();
    changed_ = false;
}

// Without a known prefix the next Save replaces the whole file rather than appending to it. The
// path is kept.
void TDataSourceFilter::Clear()
{
    entries_.clear();
    changed_ = false;
    prefixOnDisk_ = false;
    savedCount_ = 0;
}

// The caller must add record numbers and ids in ascending order; nothing here checks it. Out of
// order, the searches miss entries and parseMap would refuse the saved file. MarkChanged is not
// used because appending leaves the saved prefix intact.
void TDataSourceFilter::AddEntry(uint32_t recNo, int32_t recId)
{
    entries_.push_back({recNo, recId});
    changed_ = true;
}

bool TDataSourceFilter::RemoveEntry(uint32_t recNo)
{
    const int pos = FindRecNo(recNo);
    if (pos < 0)
        return false;
    entries_.erase(entries_.begin() + pos);
    // Later entries have moved down one position, so the file no longer matches the start of the
    // list. Their ids stay the same.
    MarkChanged();
    return true;
}

// The argument must be in ascending order, as each entry is looked up in it by binary search. The
// remaining entries keep their order, and numbers that are not in the map are ignored.
void TDataSourceFilter::RemoveSorted(const std::vector<uint32_t>& sorted)
{
    if (sorted.empty())
        return;
    const size_t before = entries_.size();
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(),
                       [&](const TMapEntry& e) { return std::binary_search(sorted.begin(), sorted.end(), e.RecNo); }),
        entries_.end());
    // If nothing matched, the prefix stays valid and the next Save can still append.
    if (entries_.size() != before)
        MarkChanged();
}

int TDataSourceFilter::FindRecNo(uint32_t recNo) const
{
    // Finds the first entry not below recNo, which must then be compared for equality: with
    // records 0, 2 and 5, a search for 3 stops at 5 and yields -1.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), recNo,
                               [](const TMapEntry& e, uint32_t r) { return e.RecNo < r; });
    return it != entries_.end() && it->RecNo == recNo ? int(it - entries_.begin()) : -1;
}

// A signed comparison would place ids above 2147483647, which are negative as int32_t, before 0
// and break the search.
int TDataSourceFilter::FindId(int32_t recId) const
{
    // Ids ascend as unsigned values, as the record numbers do.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), uint32_t(recId),
                               [](const TMapEntry& e, uint32_t id) { return uint32_t(e.RecId) < id; });
    return it != entries_.end() && it->RecId == recId ? int(it - entries_.begin()) : -1;
}

int TDataSourceFilter::PositionOfRecNo(uint32_t recNo) const
{
    // A miss gives the same 0 as a match on the first entry; FindRecNo tells the two apart.
    return std::max(FindRecNo(recNo), 0);
}

int32_t TDataSourceFilter::IdOfRecNo(uint32_t recNo) const
{
    const int p = FindRecNo(recNo);
    // 0 is also a real id, the one Load gives the first entry, so it does not prove that the
    // record is missing.
    return p < 0 ? 0 : entries_[size_t(p)].RecId;
}

uint32_t TDataSourceFilter::RecNoOfId(int32_t recId) const
{
    const int p = FindId(recId);
    // Record 0 can be a live record, so a caller that must detect an unknown id needs FindId.
    return p < 0 ? 0 : entries_[size_t(p)].RecNo;
}

int TDataSourceFilter::PositionOfId(int32_t recId) const
{
    // An unknown id falls back to the first position, which does not exist when the map is empty.
    return std::max(FindId(recId), 0);
}
