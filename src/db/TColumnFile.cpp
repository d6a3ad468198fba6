#include "db/TColumnFile.h"

#include "db/TTableFields.h"
#include "kernel/FdIo.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'S', 'V', 'X', 'C', 'O', 'L', '0', '1'};
constexpr uint32_t kMinCapacity = 1024;
constexpr uint32_t kChunkEntries = 8192; // entries per column gathered before one write while building

template <typename T> void put(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}
int64_t mtimeNs(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

uint32_t fnv(uint32_t h, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 16777619u;
    }
    return h;
}

} // namespace

QString TColumnFile::PathFor(const QString& tablePath)
{
    const QString suffix = QFileInfo(tablePath).suffix();
    return tablePath.left(tablePath.size() - suffix.size()) + QStringLiteral("cdc");
}

TColumnFile::~TColumnFile()
{
    close();
}

uint64_t TColumnFile::columnStart(size_t column, uint32_t capacity) const
{
    if (column == 0)
        return kHeaderSize;
    uint64_t pos = kHeaderSize + uint64_t(capacity); // after the status column
    for (size_t i = 0; i + 1 < column; ++i)
        pos += uint64_t(capacity) * FieldTypeSize(layout_[i].type);
    return pos;
}

uint64_t TColumnFile::fileSizeFor(uint32_t capacity) const
{
    uint64_t width = 1;
    for (const Layout& l : layout_)
        width += FieldTypeSize(l.type);
    return kHeaderSize + uint64_t(capacity) * width;
}

void TColumnFile::close()
{
    file_.Unmap();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    usable_ = false;
    layout_.clear();
    columnOfField_.clear();
}

// Stops using the file for the rest of the opening. Closing the descriptor gives up the writer's lock, so
// a file left marked in use is trusted by nobody from here on.
void TColumnFile::disable()
{
    usable_ = false;
    file_.Unmap();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TColumnFile::Attach(const QString& path, const TTableFields& fields, const uint8_t* images, uint32_t slotSize,
                         uint32_t count, const struct stat& table, bool writable)
{
    close();
    path_ = path;
    writable_ = writable;
    slotSize_ = slotSize;
    fieldCount_ = uint32_t(fields.Count());
    count_ = count;
    layoutCheck_ = fnv(2166136261u, slotSize);
    columnOfField_.assign(size_t(fields.Count()), -1);
    for (int i = 0; i < fields.Count(); ++i) {
        const TField* f = fields[i];
        layoutCheck_ = fnv(fnv(fnv(layoutCheck_, f->FieldType()), uint32_t(f->Offset)), f->FieldSize);
        if (f->FieldType() == ftString || f->FieldSize != FieldTypeSize(f->FieldType()))
            continue;
        columnOfField_[size_t(i)] = int(layout_.size());
        layout_.push_back({i, uint32_t(f->Offset), f->FieldType()});
    }
    fd_ = OpenRegularFile(path, writable ? O_RDWR | O_NOFOLLOW : O_RDONLY);
    if (fd_ >= 0 && trusted(table, count, writable)) {
        usable_ = file_.Map(fd_, size_t(fileSizeFor(capacity_)));
        // A writer marks the file in use before the table changes, and holds its lock while it keeps it in
        // step.
        if (usable_ && writable && (::flock(fd_, LOCK_EX) != 0 || !writeHeader(fd_, false, nullptr)))
            disable();
        if (!usable_)
            close();
        return;
    }
    if (!writable) {
        close();
        return;
    }
    usable_ = build(images, count, std::max(kMinCapacity, count + count / 4));
    if (!usable_)
        close();
}

// Whether the file holds the table's values: a clean file stamped for the table as it is, or one in use by
// a writer that is still there (it holds the file's lock) and keeps it in step. A writer only takes a clean
// one.
bool TColumnFile::trusted(const struct stat& table, uint32_t count, bool writable)
{
    uint8_t h[kHeaderSize];
    struct stat own {};
    if (!ReadAllAt(fd_, h, kHeaderSize, 0) || ::fstat(fd_, &own) != 0)
        return false;
    capacity_ = LoadLE<uint32_t>(h + 16);
    const bool fits = std::memcmp(h, kMagic, 8) == 0 && capacity_ >= count && LoadLE<uint32_t>(h + 20) == slotSize_
        && LoadLE<uint32_t>(h + 24) == fieldCount_ && LoadLE<uint32_t>(h + 28) == layoutCheck_
        && uint64_t(own.st_size) >= fileSizeFor(capacity_);
    if (!fits)
        return false;
    if (LoadLE<uint32_t>(h + 8) == 1)
        return LoadLE<uint32_t>(h + 12) == count && LoadLE<uint64_t>(h + 32) == uint64_t(table.st_size)
            && LoadLE<int64_t>(h + 40) == mtimeNs(table) && LoadLE<uint64_t>(h + 48) == uint64_t(table.st_ino)
            && LoadLE<uint64_t>(h + 56) == uint64_t(table.st_dev);
    if (writable)
        return false;
    // In use: trusted only while its writer holds the lock (a crashed writer's lock is gone).
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd_, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

bool TColumnFile::writeHeader(int fd, bool clean, const struct stat* table)
{
    uint8_t h[kHeaderSize] = {};
    std::memcpy(h, kMagic, 8);
    put<uint32_t>(h + 8, clean ? 1 : 0);
    put<uint32_t>(h + 12, count_);
    put<uint32_t>(h + 16, capacity_);
    put<uint32_t>(h + 20, slotSize_);
    put<uint32_t>(h + 24, fieldCount_);
    put<uint32_t>(h + 28, layoutCheck_);
    if (table) {
        put<uint64_t>(h + 32, uint64_t(table->st_size));
        put<int64_t>(h + 40, mtimeNs(*table));
        put<uint64_t>(h + 48, uint64_t(table->st_ino));
        put<uint64_t>(h + 56, uint64_t(table->st_dev));
    }
    return WriteAllAt(fd, h, kHeaderSize, 0);
}

// Writes a complete file of the given room, marked in use, under a temporary name and renames it over the
// old one: a reader that still maps the old file keeps it, and no reader ever sees a half-written one.
// fill(fd, column, start, width) writes one column's entries. On success the new file replaces the
// present one in this object.
template <typename Fill> bool TColumnFile::replaceFile(uint32_t capacity, Fill fill)
{
    const uint32_t oldCapacity = capacity_;
    capacity_ = capacity;
    const QByteArray temp = QFile::encodeName(path_ + QStringLiteral(".tmp"));
    const int fd = OpenRegularFile(QFile::decodeName(temp), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
    bool ok = fd >= 0 && ::ftruncate(fd, off_t(fileSizeFor(capacity))) == 0 && writeHeader(fd, false, nullptr);
    for (size_t column = 0; ok && column <= layout_.size(); ++column)
        ok =
            fill(fd, column, columnStart(column, capacity), column == 0 ? 1u : FieldTypeSize(layout_[column - 1].type));
    ok = ok && ::flock(fd, LOCK_EX) == 0 && ::rename(temp.constData(), QFile::encodeName(path_).constData()) == 0;
    if (!ok) {
        if (fd >= 0) {
            ::unlink(temp.constData());
            ::close(fd);
        }
        capacity_ = oldCapacity;
        return false;
    }
    file_.Unmap();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return file_.Map(fd_, size_t(fileSizeFor(capacity)));
}

bool TColumnFile::build(const uint8_t* images, uint32_t count, uint32_t capacity)
{
    count_ = count;
    std::vector<uint8_t> chunk;
    return replaceFile(capacity, [&](int fd, size_t column, uint64_t start, uint32_t width) {
        const uint32_t offset = column == 0 ? 0 : layout_[column - 1].imageOffset;
        chunk.resize(size_t(kChunkEntries) * width);
        for (uint32_t first = 0; first < count; first += kChunkEntries) {
            const uint32_t n = std::min(kChunkEntries, count - first);
            for (uint32_t r = 0; r < n; ++r)
                std::memcpy(chunk.data() + size_t(r) * width, images + size_t(first + r) * slotSize_ + offset, width);
            if (!WriteAllAt(fd, chunk.data(), size_t(n) * width, int64_t(start + uint64_t(first) * width)))
                return false;
        }
        return true;
    });
}

bool TColumnFile::grow(uint32_t needed)
{
    const uint32_t oldCapacity = capacity_;
    const uint32_t capacity =
        uint32_t(std::min<uint64_t>(UINT32_MAX, std::max<uint64_t>(needed, uint64_t(oldCapacity) * 2)));
    return replaceFile(capacity, [&](int fd, size_t column, uint64_t start, uint32_t width) {
        return WriteAllAt(fd, file_.Data() + columnStart(column, oldCapacity), size_t(count_) * width, int64_t(start));
    });
}

bool TColumnFile::writeCell(uint64_t pos, const void* bytes, size_t size)
{
    if (std::memcmp(file_.Data() + pos, bytes, size) == 0)
        return true;
    return WriteAllAt(fd_, bytes, size, int64_t(pos));
}

void TColumnFile::RecordWritten(uint32_t recNo, const uint8_t* image)
{
    if (!usable_ || !writable_)
        return;
    if (recNo >= capacity_ && !grow(recNo + 1)) {
        disable();
        return;
    }
    bool ok = writeCell(kHeaderSize + uint64_t(recNo), image, 1);
    for (size_t i = 0; ok && i < layout_.size(); ++i) {
        const uint32_t width = FieldTypeSize(layout_[i].type);
        ok = writeCell(columnStart(i + 1, capacity_) + uint64_t(recNo) * width, image + layout_[i].imageOffset, width);
    }
    if (!ok)
        disable();
}

void TColumnFile::StatusWritten(uint32_t recNo, uint8_t status)
{
    if (!usable_ || !writable_ || recNo >= capacity_)
        return;
    if (!writeCell(kHeaderSize + uint64_t(recNo), &status, 1))
        disable();
}

void TColumnFile::CountChanged(uint32_t count)
{
    count_ = count;
}

bool TColumnFile::ColumnOf(int fieldPos, Column& column) const
{
    if (!usable_ || fieldPos < 0 || size_t(fieldPos) >= columnOfField_.size() || columnOfField_[size_t(fieldPos)] < 0)
        return false;
    const size_t index = size_t(columnOfField_[size_t(fieldPos)]);
    const uint64_t start = columnStart(index + 1, capacity_);
    column.base = file_.Data() + start;
    column.type = layout_[index].type;
    file_.Prefetch(size_t(start), size_t(count_) * FieldTypeSize(column.type));
    return true;
}

void TColumnFile::Detach(const struct stat* tableNow)
{
    if (usable_ && writable_ && tableNow)
        writeHeader(fd_, true, tableNow);
    close();
}

const uint8_t* TColumnFile::Statuses() const
{
    if (!usable_)
        return nullptr;
    file_.Prefetch(kHeaderSize, count_);
    return file_.Data() + kHeaderSize;
}
