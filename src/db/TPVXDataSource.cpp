#include "db/TPVXDataSource.h"

#include "db/DbErrors.h"
#include "db/DbHandshake.h"
#include "db/TPVXTable.h"
#include "db/TColumnFile.h"
#include "db/TableTurn.h"
#include "kernel/FdIo.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace TableFormat;

namespace {

QString withExtension(const QString& name)
{
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".cds") : name;
}

QString heldText(const QString& path)
{
    return QStringLiteral("The table '%1' is held for writing by another program; nothing was written").arg(path);
}

// Takes the writer's lock, waiting until the deadline for another writer to give it up. While it waits it
// announces itself, so that a writer that keeps the table open gives it a turn. True when it is held.
bool lockForWriting(int fd, std::chrono::steady_clock::time_point deadline)
{
    bool announced = false, held = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (!announced)
            announced = TableTurn::Announce(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (announced)
        TableTurn::Withdraw(fd);
    return held;
}

std::chrono::steady_clock::time_point deadlineIn(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

// How long a reader goes on opening again while a writer keeps changing the table under it, and how long it
// waits between two openings.
constexpr int kReaderWaitMs = 5000;
constexpr int kReaderPauseMs = 1;

} // namespace

TPVXDataSource::TPVXDataSource() = default;

TPVXDataSource::~TPVXDataSource()
{
    DataLock lock(m_mutex);
    try {
        closeTable();
    } catch (...) {
    }
    const auto cursors = m_cursors;
    for (TPVXTable* c : cursors)
        c->onDataSourceDestroying();
    m_cursors.clear();
}

template <typename F> void TPVXDataSource::forEachActiveCursor(F f)
{
    const auto cursors = m_cursors; // a handler may detach a cursor
    for (TPVXTable* c : cursors)
        if (c->Active())
            f(c);
}

QString TPVXDataSource::DatabaseName() const
{
    DataLock lock(m_mutex);
    return m_databaseName;
}

void TPVXDataSource::SetDatabaseName(const QString& folder)
{
    DataLock lock(m_mutex);
    if (m_active)
        throw EPropertyAssignError(
            QStringLiteral("Can't assign value to DatabaseName property while DataSource is active."));
    m_databaseName = folder;
}

QString TPVXDataSource::TableName() const
{
    DataLock lock(m_mutex);
    return m_tableName;
}

void TPVXDataSource::SetTableName(const QString& name)
{
    DataLock lock(m_mutex);
    if (name == m_tableName)
        return;
    const bool wasActive = m_active;
    SetActive(false);
    m_tableName = name;
    if (wasActive)
        SetActive(true);
}

void TPVXDataSource::SetDefFields(const TTableFields& fields)
{
    DataLock lock(m_mutex);
    m_defFields.Assign(fields);
}

bool TPVXDataSource::ReadOnly() const
{
    DataLock lock(m_mutex);
    return m_readOnly || m_fallbackReadOnly;
}

void TPVXDataSource::SetReadOnly(bool readOnly)
{
    DataLock lock(m_mutex);
    m_readOnly = readOnly;
}

bool TPVXDataSource::ReadOnlyFallback() const
{
    DataLock lock(m_mutex);
    return m_fallbackReadOnly;
}

bool TPVXDataSource::Active() const
{
    DataLock lock(m_mutex);
    return m_active;
}

TTableHeader TPVXDataSource::Header() const
{
    DataLock lock(m_mutex);
    return m_header;
}

uint32_t TPVXDataSource::RecordCount() const
{
    DataLock lock(m_mutex);
    return m_header.RecordCount;
}

uint32_t TPVXDataSource::RecordLength() const
{
    DataLock lock(m_mutex);
    return m_header.RecordLength;
}

QString TPVXDataSource::FullPath() const
{
    DataLock lock(m_mutex);
    return m_databaseName + withExtension(m_tableName);
}

QString TPVXDataSource::MapPath() const
{
    const QString path = FullPath();
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return path.left(path.size() - suffix.size()) + QStringLiteral("dnx");
}

bool TPVXDataSource::ChangedSinceOpen() const
{
    DataLock lock(m_mutex);
    return m_fd >= 0 && !(m_openStamps == std::make_pair(FileStampOf(FullPath()), FileStampOf(MapPath())));
}

bool TPVXDataSource::HeldByWriter() const
{
    DataLock lock(m_mutex);
    if (m_fd < 0 || !ReadOnly())
        return false;
    if (::flock(m_fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(m_fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void TPVXDataSource::notifyState()
{
    const auto cursors = m_cursors;
    for (TPVXTable* c : cursors)
        c->onDataSourceState();
}

void TPVXDataSource::SetActive(bool active)
{
    DataLock lock(m_mutex);
    if (active != m_active) {
        try {
            if (active)
                openTable();
            else
                closeTable();
        } catch (...) {
            notifyState();
            throw;
        }
    }
    notifyState();
}

// ---- open, create, close -------------------------------------------------------------------------------

void TPVXDataSource::createTable()
{
    const QString path = FullPath();
    if (m_defFields.Count() == 0)
        throw EOpenCreateError(QStringLiteral("Fields structure is not defined."));
    for (int i = 0; i < m_defFields.Count(); ++i)
        if (m_defFields[i]->FieldSize == 0)
            throw EOpenCreateError(QStringLiteral("Field '%1' has no size.").arg(m_defFields[i]->FieldName));
    if (!m_databaseName.isEmpty() && !QDir(m_databaseName).exists() && !QDir().mkpath(m_databaseName))
        throw EOpenCreateError(QStringLiteral("Can't create the folder '%1'").arg(m_databaseName));

    const QByteArray area = EncodeDescriptors(m_defFields);
    TTableHeader h;
    h.DataOffset = kHeaderSize + uint32_t(area.size());
    h.RecordCount = h.CountCopy = 0;
    h.RecordLength = m_defFields.RecordLength();
    h.FieldCount = uint32_t(m_defFields.Count());
    Checksum(h, area, h.Checksum);
    QByteArray bytes(kHeaderSize, '\0');
    EncodeHeader(h, reinterpret_cast<uint8_t*>(bytes.data()));
    bytes += area;

    // The map first, then the table: each file appears complete or not at all, and a failed create leaves
    // neither behind (a map without its table is taken for nothing and overwritten by the next create).
    TDataSourceFilter emptyMap;
    emptyMap.SetPath(MapPath());
    try {
        emptyMap.Save();
    } catch (const EDbError& e) {
        throw EOpenCreateError(QStringLiteral("Can't create the table '%1': %2").arg(path, e.Message()));
    }
    QString error;
    if (!TReplaceFile::WriteWhole(path, bytes, TReplaceFile::LinkRule::ReplaceLink, &error)) {
        QFile::remove(MapPath());
        throw EOpenCreateError(QStringLiteral("Can't create the table '%1': %2").arg(path, error));
    }
}

void TPVXDataSource::openTable()
{
    if (QFileInfo(m_tableName).suffix().isEmpty())
        m_tableName = withExtension(m_tableName);
    const QString path = FullPath();
    // A table opened for reading only is never made.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !m_readOnly)
        createTable();
    if (!QFileInfo::exists(path))
        throw EOpenCreateError(QStringLiteral("The table '%1' not exists").arg(path));
    // What a reader sees (another writer may change the table all the time): the table as one moment left it.
    // The writer puts a record's slot into the file before a header counts it, and saves the map only after a
    // header that counts the map's records; the reader reads the other way round (the map, then the header,
    // then the file's size), so each part it reads covers the one before, and an opening that passes its checks
    // is consistent however busy the writer is. Only what that order cannot cover (a map saved before the header
    // of its appends, the file shortened under the reader) fails an opening: the reader then opens again, for as
    // long as the files keep changing, up to kReaderWaitMs; a failure that stays is the table's own. The wait for
    // the writer's lock is one wait for the whole opening, however often it opens again.
    const auto lockDeadline = deadlineIn(m_lockWaitMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaderWaitMs);
    for (;;) {
        const TFileStamp table = FileStampOf(path), map = FileStampOf(MapPath());
        m_openStamps = {table, map};
        try {
            openFile(path, lockDeadline);
            return;
        } catch (const EDbError&) {
            const bool moved = !(FileStampOf(path) == table && FileStampOf(MapPath()) == map);
            if (!moved || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kReaderPauseMs));
    }
}

// Opens the table file, reads and checks its header and descriptors, maps it and loads the record map.
void TPVXDataSource::openFile(const QString& path, std::chrono::steady_clock::time_point lockDeadline)
{
    QString why;
    m_fallbackReadOnly = false;
    if (!m_readOnly) {
        // Tables are the program's own files: written only when the name is a regular file, not a link.
        m_fd = OpenRegularFile(path, O_RDWR | O_NOFOLLOW, &why);
        if (m_fd < 0 && (errno == ENXIO || errno == EISDIR || errno == ELOOP))
            throw EOpenCreateError(OpenErrorText(path, why));
        if (m_fd >= 0 && !lockForWriting(m_fd, lockDeadline)) {
            ::close(m_fd); // another writer holds the table
            m_fd = -1;
        }
        if (m_fd < 0)
            m_fallbackReadOnly = true;
    }
    if (m_fd < 0)
        m_fd = OpenRegularFile(path, O_RDONLY, &why);
    if (m_fd < 0)
        throw EOpenCreateError(OpenErrorText(path, why));

    try {
        // A reader takes the map before the header (the writer saves a map only after a header that counts its
        // records), and the header before the size (a slot is in the file before a header counts it).
        std::optional<TDataSourceFilter> readerMap;
        if (ReadOnly() && QFileInfo::exists(MapPath())) {
            readerMap.emplace();
            readerMap->SetPath(MapPath());
            readerMap->Load(UINT32_MAX); // bounded by the map file's own size
        }
        uint8_t raw[kHeaderSize];
        if (!ReadAllAt(m_fd, raw, kHeaderSize, 0))
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid file header")));
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            throw EOpenCreateError(OpenErrorText(path, ErrnoText(errno)));
        const uint64_t fileSize = uint64_t(st.st_size);
        const TTableHeader h = DecodeHeader(raw);
        uint32_t sum = 0;
        if (h.RecordCount != h.CountCopy || h.DataOffset < kHeaderSize
            || h.DataOffset - kHeaderSize > kMaxDescriptorArea)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid file header")));
        if (fileSize < h.DataOffset)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("The file is shorter than its header says")));
        QByteArray area(qsizetype(h.DataOffset - kHeaderSize), '\0');
        if (!area.isEmpty() && !ReadAllAt(m_fd, area.data(), size_t(area.size()), kHeaderSize))
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("The file is shorter than its header says")));
        if (!Checksum(h, area, sum) || sum != h.Checksum)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid file header")));
        DecodeDescriptors(area, h, m_storedFields, path);
        if (fileSize < uint64_t(h.DataOffset) + uint64_t(h.RecordCount) * (uint64_t(h.RecordLength) + 1))
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("The file is shorter than its header says")));

        m_header = h;
        m_descriptorArea = area;
        if (!m_file.Map(m_fd, size_t(slotPos(h.RecordCount))))
            throw EOpenCreateError(OpenErrorText(path, ErrnoText(errno)));
        m_recordBuffer.assign(slotSize(), 0);
        m_blankRecord.assign(slotSize(), 0);
        m_storedFields.Bind(m_recordBuffer.data(), slotSize());
        m_storedFields.AutoWrite = true;
        m_storedFields.DataSource = this;
        m_storedFields.RecNo = -1;
        m_columns.Attach(TColumnFile::PathFor(path), m_storedFields, m_file.Data() + h.DataOffset, slotSize(),
                         h.RecordCount, st, !ReadOnly());
        loadMap(readerMap ? &*readerMap : nullptr);
    } catch (...) {
        releaseFile();
        throw;
    }
    m_active = true;
}

void TPVXDataSource::loadMap(TDataSourceFilter* readBefore)
{
    m_map.Clear();
    m_map.SetPath(MapPath());
    if (readBefore) {
        m_map = std::move(*readBefore);
        const int count = m_map.Count();
        if (count > 0 && m_map.At(count - 1).RecNo >= m_header.RecordCount)
            throw EOpenCreateError(QStringLiteral("Error on open of database index file '%1'. It lists record %2, "
                                                  "the table holds %3")
                                       .arg(m_map.Path())
                                       .arg(m_map.At(count - 1).RecNo)
                                       .arg(m_header.RecordCount));
    } else if (!QFileInfo::exists(m_map.Path())) {
        rebuildMap();
        if (!ReadOnly())
            m_map.Save();
        return;
    } else {
        m_map.Load(m_header.RecordCount);
    }
    // Records appended after the map was last saved (the header reached the disk, the map did not) are
    // live records past the map's last entry: take them in.
    const int64_t from = m_map.Count() ? int64_t(m_map.At(m_map.Count() - 1).RecNo) + 1 : 0;
    addLiveRecords(uint32_t(from));
    m_nextRecId = m_map.Count();
}

// Adds every live record from a record number on to the map, reading the status column when there is one.
void TPVXDataSource::addLiveRecords(uint32_t from)
{
    if (from < m_header.RecordCount)
        m_map.Reserve(size_t(m_map.Count()) + (m_header.RecordCount - from));
    if (const uint8_t* statuses = m_columns.Statuses()) {
        for (uint32_t r = from; r < m_header.RecordCount; ++r)
            if (statuses[r] != 1)
                m_map.AddEntry(r, int32_t(m_map.Count()));
    } else {
        const Images images = RecordImages();
        for (uint32_t r = from; r < m_header.RecordCount; ++r)
            if (*images.At(r) != 1)
                m_map.AddEntry(r, int32_t(m_map.Count()));
    }
    CheckIntact();
}

void TPVXDataSource::rebuildMap()
{
    m_map.Clear();
    addLiveRecords(0);
    m_map.MarkChanged();
    m_nextRecId = m_map.Count();
}

void TPVXDataSource::releaseFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // also gives up the writer's lock
    m_fd = -1;
    m_storedFields.Bind(nullptr, 0);
    m_storedFields.RecNo = -1;
    m_recordBuffer.clear();
    m_blankRecord.clear();
    m_map.Clear();
    m_columns.Detach(nullptr);
    m_file.Unmap();
    m_fallbackReadOnly = false;
}

void TPVXDataSource::closeTable()
{
    if (!m_active)
        return;
    // The header first: a map that lags behind is completed at the next open, one that runs ahead is not.
    QString failure;
    if (!ReadOnly()) {
        try {
            writeHeader();
            if (m_map.Changed())
                m_map.Save();
            // The column file is in step with the table as it is now: mark it so.
            struct stat st {};
            if (::fstat(m_fd, &st) == 0)
                m_columns.Detach(&st);
        } catch (const EDbError& e) {
            failure = e.Message();
        }
    }
    releaseFile();
    m_active = false;
    if (!failure.isEmpty())
        throw EDataWriteError(failure);
}

void TPVXDataSource::writeHeader()
{
    if (ReadOnly() || m_fd < 0)
        return;
    m_header.CountCopy = m_header.RecordCount;
    Checksum(m_header, m_descriptorArea, m_header.Checksum);
    uint8_t raw[kHeaderSize];
    EncodeHeader(m_header, raw);
    if (!WriteAllAt(m_fd, raw, kHeaderSize, 0))
        throw EDataWriteError(QStringLiteral("Can't write the header of '%1': %2").arg(FullPath(), ErrnoText(errno)));
}

// ---- records -------------------------------------------------------------------------------------------

uint64_t TPVXDataSource::slotPos(uint32_t recNo) const
{
    return uint64_t(m_header.DataOffset) + uint64_t(recNo) * slotSize();
}

void TPVXDataSource::requireActive() const
{
    if (!m_active)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
}

void TPVXDataSource::requireReadable() const
{
    if (!m_active && m_fd < 0)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
}

// The stored slot of a record; whoever reads it calls CheckIntact after reading.
const uint8_t* TPVXDataSource::slot(int64_t recNo) const
{
    requireReadable();
    if (recNo < 0 || recNo >= int64_t(m_header.RecordCount))
        throw EDataReadError(QStringLiteral("Record %1 lies outside the table '%2' (%3 records)")
                                 .arg(recNo)
                                 .arg(FullPath())
                                 .arg(m_header.RecordCount));
    return m_file.Data() + slotPos(uint32_t(recNo));
}

void TPVXDataSource::CheckIntact() const
{
    if (m_file.Shortened() || m_columns.Shortened())
        throw EDataReadError(
            QStringLiteral("The table '%1' was shortened by another program; open it again").arg(FullPath()));
}

void TPVXDataSource::readSlot(int64_t recNo, uint8_t* buffer)
{
    std::memcpy(buffer, slot(recNo), slotSize());
    CheckIntact();
}

TPVXDataSource::Images TPVXDataSource::RecordImages() const
{
    DataLock lock(m_mutex);
    requireReadable();
    CheckIntact();
    Images images;
    images.m_ds = this;
    images.m_base = m_file.Data() + m_header.DataOffset;
    images.m_slotSize = slotSize();
    images.m_count = m_header.RecordCount;
    return images;
}

int TPVXDataSource::FieldIndex(const QString& name) const
{
    DataLock lock(m_mutex);
    return m_storedFields.IndexOf(name);
}

uint8_t* TPVXDataSource::RecordBuffer()
{
    DataLock lock(m_mutex);
    return m_recordBuffer.empty() ? nullptr : m_recordBuffer.data();
}

void TPVXDataSource::LoadRecord(int64_t recNo)
{
    DataLock lock(m_mutex);
    requireActive();
    readSlot(recNo, m_recordBuffer.data());
    m_storedFields.RecNo = recNo;
}

int TPVXDataSource::ReadRecord(int64_t recNo, uint8_t* buffer)
{
    DataLock lock(m_mutex);
    requireActive();
    readSlot(recNo, buffer);
    return int(slotSize());
}

void TPVXDataSource::requireSlotForWrite(int64_t recNo) const
{
    if (recNo < 0 || recNo >= int64_t(m_header.RecordCount))
        throw EDataWriteError(QStringLiteral("Record %1 lies outside the table '%2' (%3 records)")
                                  .arg(recNo)
                                  .arg(FullPath())
                                  .arg(m_header.RecordCount));
}

void TPVXDataSource::WriteRecord(int64_t recNo, const uint8_t* image)
{
    DataLock lock(m_mutex);
    if (!writable())
        return;
    requireSlotForWrite(recNo);
    if (BeforePost)
        BeforePost(this);
    if (!WriteAllAt(m_fd, image, slotSize(), slotOffset(uint32_t(recNo))))
        throw EDataWriteError(
            QStringLiteral("Can't write record %1 of '%2': %3").arg(recNo).arg(FullPath(), ErrnoText(errno)));
    m_columns.RecordWritten(uint32_t(recNo), image);
    if (image != m_recordBuffer.data() && m_storedFields.RecNo == recNo)
        std::memcpy(m_recordBuffer.data(), image, slotSize());
    // A record without a map entry (deleted) has no id: no cursor shows it.
    const int pos = m_map.FindRecNo(uint32_t(recNo));
    if (pos >= 0) {
        const int32_t id = m_map.At(pos).RecId;
        forEachActiveCursor([&](TPVXTable* c) { c->onRecordRewritten(id); });
    }
    if (AfterPost)
        AfterPost(this);
}

int TPVXDataSource::AppendBlank()
{
    DataLock lock(m_mutex);
    if (!writable())
        return 0;
    if (BeforePost)
        BeforePost(this);
    const uint32_t recNo = m_header.RecordCount;
    if (recNo == UINT32_MAX || slotPos(recNo) + slotSize() > uint64_t(INT64_MAX))
        throw EDataWriteError(QStringLiteral("The table '%1' is full").arg(FullPath()));
    if (!m_file.Cover(size_t(slotPos(recNo) + slotSize())))
        throw EDataWriteError(QStringLiteral("Can't append to '%1': %2").arg(FullPath(), ErrnoText(errno)));
    if (!WriteAllAt(m_fd, m_blankRecord.data(), slotSize(), slotOffset(recNo)))
        throw EDataWriteError(QStringLiteral("Can't append to '%1': %2").arg(FullPath(), ErrnoText(errno)));
    m_columns.RecordWritten(recNo, m_blankRecord.data());
    m_columns.CountChanged(recNo + 1);
    std::memcpy(m_recordBuffer.data(), m_blankRecord.data(), slotSize());
    m_storedFields.RecNo = recNo;
    ++m_header.RecordCount;
    m_map.AddEntry(recNo, int32_t(recNo));
    ++m_nextRecId;
    const int pos = m_map.Count() - 1;
    forEachActiveCursor([&](TPVXTable* c) { c->onRecordAdded(pos); });
    if (AfterPost)
        AfterPost(this);
    return pos;
}

void TPVXDataSource::truncate()
{
    // The empty map first: a map that names records the file no longer has would keep the table from opening,
    // while deleted records with an empty map are a consistent table.
    m_map.Save();
    m_header.RecordCount = 0;
    m_columns.CountChanged(0);
    if (::ftruncate(m_fd, off_t(m_header.DataOffset)) != 0)
        throw EDataWriteError(QStringLiteral("Can't shorten '%1': %2").arg(FullPath(), ErrnoText(errno)));
    // The header follows at once: a header that names slots the file no longer has would not open.
    writeHeader();
}

void TPVXDataSource::DeleteRecord(int64_t recNo)
{
    DbHandshake::Guard handshake;
    DataLock lock(m_mutex);
    if (!writable())
        return;
    requireSlotForWrite(recNo);
    const uint8_t deleted = 1;
    if (!WriteAllAt(m_fd, &deleted, 1, slotOffset(uint32_t(recNo))))
        throw EDataWriteError(
            QStringLiteral("Can't delete record %1 of '%2': %3").arg(recNo).arg(FullPath(), ErrnoText(errno)));
    m_columns.StatusWritten(uint32_t(recNo), deleted);
    const int pos = m_map.FindRecNo(uint32_t(recNo));
    if (pos < 0)
        return; // already deleted: the other entries stay as they are
    const int32_t id = m_map.At(pos).RecId;
    forEachActiveCursor([&](TPVXTable* c) { c->onRecordRemoving(id); });
    m_map.RemoveEntry(uint32_t(recNo));
    if (m_map.Count() == 0)
        truncate();
}

void TPVXDataSource::DeleteRecords(const std::vector<int64_t>& recNos)
{
    DbHandshake::Guard handshake;
    DataLock lock(m_mutex);
    if (!writable())
        return;
    std::vector<uint32_t> sorted;
    sorted.reserve(recNos.size());
    for (int64_t r : recNos)
        if (r >= 0 && r < int64_t(m_header.RecordCount))
            sorted.push_back(uint32_t(r));
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Status bytes first, then the map: when the map cannot be written (a full disk, an unwritable folder) the
    // status bytes are put back, so the table and its map stay as they were and agree.
    const TDataSourceFilter mapBefore = m_map;
    std::vector<std::pair<uint32_t, uint8_t>> written;
    written.reserve(sorted.size());
    const uint8_t deleted = 1;
    try {
        for (uint32_t r : sorted) {
            const uint8_t old = *slot(r);
            if (!WriteAllAt(m_fd, &deleted, 1, slotOffset(r)))
                throw EDataWriteError(
                    QStringLiteral("Can't delete record %1 of '%2': %3").arg(r).arg(FullPath(), ErrnoText(errno)));
            written.emplace_back(r, old);
            m_columns.StatusWritten(r, deleted);
        }
        m_map.RemoveSorted(sorted);
        if (m_map.Count() > 0)
            m_map.Save();
        else
            truncate(); // saves the empty map before the file is shortened
    } catch (...) {
        if (m_header.RecordCount > 0) { // not shortened: every slot is still there
            for (const auto& [r, old] : written) {
                WriteAllAt(m_fd, &old, 1, slotOffset(r)); // overwrites in place: needs no room on the disk
                m_columns.StatusWritten(r, old);
            }
            m_map = mapBefore;
        }
        throw;
    }
    forEachActiveCursor([&](TPVXTable* c) { c->onRecordsRemoved(sorted); });
    Flush();
}

void TPVXDataSource::Flush()
{
    DataLock lock(m_mutex);
    if (!writable())
        return;
    writeHeader();
    if (m_map.Changed() || !QFileInfo::exists(m_map.Path()))
        m_map.Save();
}

bool TPVXDataSource::IsDeleted(int64_t recNo)
{
    DataLock lock(m_mutex);
    requireActive();
    const bool deleted = *slot(recNo) == 1;
    CheckIntact();
    return deleted;
}

int64_t TPVXDataSource::LastLiveRecord()
{
    DataLock lock(m_mutex);
    if (m_fd < 0)
        return -1;
    const Images images = RecordImages();
    int64_t last = -1;
    for (uint32_t r = m_header.RecordCount; r-- > 0 && last < 0;)
        if (*images.At(r) != 1)
            last = r;
    CheckIntact();
    return last;
}

// ---- the writer's turn -----------------------------------------------------------------------------------

// The table file at its path is still the one this opening writes, and still holds every record: a table
// deleted by another program is written again at its place from this opening's file (nothing is lost); one
// shortened is given up, so that the next opening recovers it from its copies.
void TPVXDataSource::checkPlace()
{
    struct stat own {
    }, atPath{};
    if (::fstat(m_fd, &own) != 0)
        return;
    const QString path = FullPath();
    const bool gone = ::stat(QFile::encodeName(path).constData(), &atPath) != 0 && errno == ENOENT;
    if (uint64_t(own.st_size) < slotPos(m_header.RecordCount)) {
        const QString text = QStringLiteral("The table '%1' was shortened by another program (%2 bytes, its %3 "
                                            "records need %4); it is opened again")
                                 .arg(path)
                                 .arg(own.st_size)
                                 .arg(m_header.RecordCount)
                                 .arg(slotPos(m_header.RecordCount));
        releaseFile(); // nothing more is written into the shortened file
        m_active = false;
        notifyState();
        throw EDataWriteError(text);
    }
    if (!gone)
        return;
    writeHeader();
    const QByteArray bytes(reinterpret_cast<const char*>(m_file.Data()), qsizetype(slotPos(m_header.RecordCount)));
    CheckIntact();
    QString error;
    if (!TReplaceFile::WriteWhole(path, bytes, TReplaceFile::LinkRule::ReplaceLink, &error))
        throw EDataWriteError(
            QStringLiteral("The table '%1' was deleted by another program and cannot be written again: %2")
                .arg(path, error));
    m_map.Save();
    reopenForWriting(0);
    if (Notice)
        Notice(QStringLiteral("The table '%1' was deleted by another program; it was written again with its %2 records")
                   .arg(path)
                   .arg(m_header.RecordCount));
}

void TPVXDataSource::YieldTurn()
{
    DataLock lock(m_mutex);
    if (!m_active || m_readOnly)
        return;
    if (!m_fallbackReadOnly && m_fd >= 0)
        checkPlace();
    if (m_fallbackReadOnly) {
        regainWriting();
        return;
    }
    if (m_fd < 0 || !TableTurn::Wanted(m_fd))
        return;
    const QString path = FullPath();
    // Opened before the table is given up: it tells when the waiting writer holds the table (it withdraws its
    // announcement then), so that this opening does not take the table back before the other one got it.
    const int probe = OpenRegularFile(path, O_RDWR | O_NOFOLLOW);
    try {
        closeTable();
    } catch (...) {
        if (probe >= 0)
            ::close(probe);
        notifyState();
        throw;
    }
    const auto handOver = deadlineIn(m_lockWaitMs);
    while (probe >= 0 && TableTurn::Wanted(probe) && std::chrono::steady_clock::now() < handOver)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (probe >= 0)
        ::close(probe);
    reopenForWriting(m_lockWaitMs);
}

// Opens the closed (or read-only) table again for writing, waiting up to waitMs for another writer, and
// brings the cursors to the table as it is now.
void TPVXDataSource::reopenForWriting(int waitMs)
{
    if (m_active) {
        releaseFile();
        m_active = false;
    }
    const int wait = m_lockWaitMs;
    m_lockWaitMs = waitMs;
    try {
        openTable();
    } catch (...) {
        m_lockWaitMs = wait;
        notifyState();
        throw;
    }
    m_lockWaitMs = wait;
    const auto cursors = m_cursors;
    for (TPVXTable* c : cursors)
        c->onDataSourceReloaded();
    if (m_fallbackReadOnly)
        throw EDataWriteError(heldText(FullPath()));
}

// An opening that fell back to reading because another writer held the table takes it for writing once it
// is free, and raises EDataWriteError while it is not.
void TPVXDataSource::regainWriting()
{
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        throw EDataWriteError(heldText(FullPath()));
    ::flock(m_fd, LOCK_UN);
    reopenForWriting(0);
}

void TPVXDataSource::BeginAppend()
{
    {
        // An append into an opening that fell back to reading would write nothing and look done.
        DataLock lock(m_mutex);
        if (m_active && !m_readOnly && m_fallbackReadOnly)
            regainWriting();
    }
    DbHandshake::Acquire();
    DataLock lock(m_mutex);
    ++m_appendDepth;
}

void TPVXDataSource::EndAppend()
{
    {
        DataLock lock(m_mutex);
        if (m_appendDepth <= 0 || !DbHandshake::HeldByThisThread())
            return;
        --m_appendDepth;
    }
    DbHandshake::Release();
}

void TPVXDataSource::AttachCursor(TPVXTable* cursor)
{
    DataLock lock(m_mutex);
    if (std::find(m_cursors.begin(), m_cursors.end(), cursor) == m_cursors.end())
        m_cursors.push_back(cursor);
    cursor->onDataSourceState();
}

void TPVXDataSource::DetachCursor(TPVXTable* cursor)
{
    DataLock lock(m_mutex);
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}
