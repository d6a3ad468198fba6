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
        pos += uint64_t(capacity) * FieldTypeSize(m_layout[i].type);
    return pos;
}

uint64_t TColumnFile::fileSizeFor(uint32_t capacity) const
{
    uint64_t width = 1;
    for (const Layout& l : m_layout)
        width += FieldTypeSize(l.type);
    return kHeaderSize + uint64_t(capacity) * width;
}

void TColumnFile::close()
{
    m_file.Unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_usable = false;
    m_layout.clear();
    m_columnOfField.clear();
}

// Stops using the file for the rest of the opening. Closing the descriptor gives up the writer's lock, so
// a file left marked in use is trusted by nobody from here on.
void TColumnFile::disable()
{
    m_usable = false;
    m_file.Unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TColumnFile::Attach(const QString& path, const TTableFields& fields, const uint8_t* images, uint32_t slotSize,
                         uint32_t count, const struct stat& table, bool writable)
{
    close();
    m_path = path;
    m_writable = writable;
    m_slotSize = slotSize;
    m_fieldCount = uint32_t(fields.Count());
    m_count = count;
    m_layoutCheck = fnv(2166136261u, slotSize);
    m_columnOfField.assign(size_t(fields.Count()), -1);
    for (int i = 0; i < fields.Count(); ++i) {
        const TField* f = fields[i];
        m_layoutCheck = fnv(fnv(fnv(m_layoutCheck, f->FieldType()), uint32_t(f->Offset)), f->FieldSize);
        if (f->FieldType() == ftString || f->FieldSize != FieldTypeSize(f->FieldType()))
            continue;
        m_columnOfField[size_t(i)] = int(m_layout.size());
        m_layout.push_back({i, uint32_t(f->Offset), f->FieldType()});
    }
    m_fd = OpenRegularFile(path, writable ? O_RDWR | O_NOFOLLOW : O_RDONLY);
    if (m_fd >= 0 && trusted(table, count, writable)) {
        m_usable = m_file.Map(m_fd, size_t(fileSizeFor(m_capacity)));
        // A writer marks the file in use before the table changes, and holds its lock while it keeps it in
        // step.
        if (m_usable && writable && (::flock(m_fd, LOCK_EX) != 0 || !writeHeader(m_fd, false, nullptr)))
            disable();
        if (!m_usable)
            close();
        return;
    }
    if (!writable) {
        close();
        return;
    }
    m_usable = build(images, count, std::max(kMinCapacity, count + count / 4));
    if (!m_usable)
        close();
}

// Whether the file holds the table's values: a clean file stamped for the table as it is, or one in use by
// a writer that is still there (it holds the file's lock) and keeps it in step. A writer only takes a clean
// one.
bool TColumnFile::trusted(const struct stat& table, uint32_t count, bool writable)
{
    uint8_t h[kHeaderSize];
    struct stat own {};
    if (!ReadAllAt(m_fd, h, kHeaderSize, 0) || ::fstat(m_fd, &own) != 0)
        return false;
    m_capacity = LoadLE<uint32_t>(h + 16);
    const bool fits = std::memcmp(h, kMagic, 8) == 0 && m_capacity >= count && LoadLE<uint32_t>(h + 20) == m_slotSize
        && LoadLE<uint32_t>(h + 24) == m_fieldCount && LoadLE<uint32_t>(h + 28) == m_layoutCheck
        && uint64_t(own.st_size) >= fileSizeFor(m_capacity);
    if (!fits)
        return false;
    if (LoadLE<uint32_t>(h + 8) == 1)
        return LoadLE<uint32_t>(h + 12) == count && LoadLE<uint64_t>(h + 32) == uint64_t(table.st_size)
            && LoadLE<int64_t>(h + 40) == mtimeNs(table) && LoadLE<uint64_t>(h + 48) == uint64_t(table.st_ino)
            && LoadLE<uint64_t>(h + 56) == uint64_t(table.st_dev);
    if (writable)
        return false;
    // In use: trusted only while its writer holds the lock (a crashed writer's lock is gone).
    if (::flock(m_fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(m_fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

bool TColumnFile::writeHeader(int fd, bool clean, const struct stat* table)
{
    uint8_t h[kHeaderSize] = {};
    std::memcpy(h, kMagic, 8);
    put<uint32_t>(h + 8, clean ? 1 : 0);
    put<uint32_t>(h + 12, m_count);
    put<uint32_t>(h + 16, m_capacity);
    put<uint32_t>(h + 20, m_slotSize);
    put<uint32_t>(h + 24, m_fieldCount);
    put<uint32_t>(h + 28, m_layoutCheck);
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
    const uint32_t oldCapacity = m_capacity;
    m_capacity = capacity;
    const QByteArray temp = QFile::encodeName(m_path + QStringLiteral(".tmp"));
    const int fd = OpenRegularFile(QFile::decodeName(temp), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
    bool ok = fd >= 0 && ::ftruncate(fd, off_t(fileSizeFor(capacity))) == 0 && writeHeader(fd, false, nullptr);
    for (size_t column = 0; ok && column <= m_layout.size(); ++column)
        ok = fill(fd, column, columnStart(column, capacity),
                  column == 0 ? 1u : FieldTypeSize(m_layout[column - 1].type));
    ok = ok && ::flock(fd, LOCK_EX) == 0 && ::rename(temp.constData(), QFile::encodeName(m_path).constData()) == 0;
    if (!ok) {
        if (fd >= 0) {
            ::unlink(temp.constData());
            ::close(fd);
        }
        m_capacity = oldCapacity;
        return false;
    }
    m_file.Unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return m_file.Map(m_fd, size_t(fileSizeFor(capacity)));
}

bool TColumnFile::build(const uint8_t* images, uint32_t count, uint32_t capacity)
{
    m_count = count;
    std::vector<uint8_t> chunk;
    return replaceFile(capacity, [&](int fd, size_t column, uint64_t start, uint32_t width) {
        const uint32_t offset = column == 0 ? 0 : m_layout[column - 1].imageOffset;
        chunk.resize(size_t(kChunkEntries) * width);
        for (uint32_t first = 0; first < count; first += kChunkEntries) {
            const uint32_t n = std::min(kChunkEntries, count - first);
            for (uint32_t r = 0; r < n; ++r)
                std::memcpy(chunk.data() + size_t(r) * width, images + size_t(first + r) * m_slotSize + offset, width);
            if (!WriteAllAt(fd, chunk.data(), size_t(n) * width, int64_t(start + uint64_t(first) * width)))
                return false;
        }
        return true;
    });
}

bool TColumnFile::grow(uint32_t needed)
{
    const uint32_t oldCapacity = m_capacity;
    const uint32_t capacity =
        uint32_t(std::min<uint64_t>(UINT32_MAX, std::max<uint64_t>(needed, uint64_t(oldCapacity) * 2)));
    return replaceFile(capacity, [&](int fd, size_t column, uint64_t start, uint32_t width) {
        return WriteAllAt(fd, m_file.Data() + columnStart(column, oldCapacity), size_t(m_count) * width,
                          int64_t(start));
    });
}

bool TColumnFile::writeCell(uint64_t pos, const void* bytes, size_t size)
{
    if (std::memcmp(m_file.Data() + pos, bytes, size) == 0)
        return true;
    return WriteAllAt(m_fd, bytes, size, int64_t(pos));
}

void TColumnFile::RecordWritten(uint32_t recNo, const uint8_t* image)
{
    if (!m_usable || !m_writable)
        return;
    if (recNo >= m_capacity && !grow(recNo + 1)) {
        disable();
        return;
    }
    bool ok = writeCell(kHeaderSize + uint64_t(recNo), image, 1);
    for (size_t i = 0; ok && i < m_layout.size(); ++i) {
        const uint32_t width = FieldTypeSize(m_layout[i].type);
        ok =
            writeCell(columnStart(i + 1, m_capacity) + uint64_t(recNo) * width, image + m_layout[i].imageOffset, width);
    }
    if (!ok)
        disable();
}

void TColumnFile::StatusWritten(uint32_t recNo, uint8_t status)
{
    if (!m_usable || !m_writable || recNo >= m_capacity)
        return;
    if (!writeCell(kHeaderSize + uint64_t(recNo), &status, 1))
        disable();
}

void TColumnFile::CountChanged(uint32_t count)
{
    m_count = count;
}

bool TColumnFile::ColumnOf(int fieldPos, Column& column) const
{
    if (!m_usable || fieldPos < 0 || size_t(fieldPos) >= m_columnOfField.size()
        || m_columnOfField[size_t(fieldPos)] < 0)
        return false;
    const size_t index = size_t(m_columnOfField[size_t(fieldPos)]);
    const uint64_t start = columnStart(index + 1, m_capacity);
    column.base = m_file.Data() + start;
    column.type = m_layout[index].type;
    m_file.Prefetch(size_t(start), size_t(m_count) * FieldTypeSize(column.type));
    return true;
}

void TColumnFile::Detach(const struct stat* tableNow)
{
    if (m_usable && m_writable && tableNow)
        writeHeader(m_fd, true, tableNow);
    close();
}

const uint8_t* TColumnFile::Statuses() const
{
    if (!m_usable)
        return nullptr;
    m_file.Prefetch(kHeaderSize, m_count);
    return m_file.Data() + kHeaderSize;
}
