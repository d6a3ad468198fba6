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

// Only a name with no suffix at all gets the extension: "orders" becomes "orders.cds", while
// "orders.old" stays as it is.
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
    DataLock lock(mutex_);
    try {
        closeTable();
    } catch (...) {
    }
    const auto cursors = cursors_;
    for (TPVXTable* c : cursors)
        c->onDataSourceDestroying();
    cursors_.clear();
}

template <typename F> void TPVXDataSource::forEachActiveCursor(F f)
{
    const auto cursors = cursors_; // a handler may detach a cursor
    for (TPVXTable* c : cursors)
        if (c->Active())
            f(c);
}

QString TPVXDataSource::DatabaseName() const
{
    DataLock lock(mutex_);
    return databaseName_;
}

void TPVXDataSource::SetDatabaseName(const QString& folder)
{
    DataLock lock(mutex_);
    if (active_)
        throw EPropertyAssignError(
            QStringLiteral("Can't assign value to DatabaseName property while DataSource is active."));
    databaseName_ = folder;
}

QString TPVXDataSource::TableName() const
{
    DataLock lock(mutex_);
    return tableName_;
}

void TPVXDataSource::SetTableName(const QString& name)
{
    DataLock lock(mutex_);
    if (name == tableName_)
        return;
    const bool wasActive = active_;
    SetActive(false);
    tableName_ = name;
    if (wasActive)
        SetActive(true);
}

void TPVXDataSource::SetDefFields(const TTableFields& fields)
{
    DataLock lock(mutex_);
    defFields_.Assign(fields);
}

bool TPVXDataSource::ReadOnly() const
{
    DataLock lock(mutex_);
    return readOnly_ || fallbackReadOnly_;
}

void TPVXDataSource::SetReadOnly(bool readOnly)
{
    DataLock lock(mutex_);
    readOnly_ = readOnly;
}

bool TPVXDataSource::ReadOnlyFallback() const
{
    DataLock lock(mutex_);
    return fallbackReadOnly_;
}

bool TPVXDataSource::Active() const
{
    DataLock lock(mutex_);
    return active_;
}

TTableHeader TPVXDataSource::Header() const
{
    DataLock lock(mutex_);
    return header_;
}

uint32_t TPVXDataSource::RecordCount() const
{
    DataLock lock(mutex_);
    return header_.RecordCount;
}

uint32_t TPVXDataSource::RecordLength() const
{
    DataLock lock(mutex_);
    return header_.RecordLength;
}

QString TPVXDataSource::FullPath() const
{
    DataLock lock(mutex_);
    return databaseName_ + withExtension(tableName_);
}

// Swaps the suffix of the table path and keeps the dot: "/data/orders.cds" loses its last three
// characters and becomes "/data/orders.dnx". FullPath has already supplied a suffix where the name
// had none, so there is one to cut off.
QString TPVXDataSource::MapPath() const
{
    const QString path = FullPath();
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return path.left(path.size() - suffix.size()) + QStringLiteral("dnx");
}

bool TPVXDataSource::ChangedSinceOpen() const
{
    DataLock lock(mutex_);
    return fd_ >= 0 && !(openStamps_ == std::make_pair(FileStampOf(FullPath()), FileStampOf(MapPath())));
}

bool TPVXDataSource::HeldByWriter() const
{
    DataLock lock(mutex_);
    if (fd_ < 0 || !ReadOnly())
        return false;
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd_, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void TPVXDataSource::notifyState()
{
    const auto cursors = cursors_;
    for (TPVXTable* c : cursors)
        c->onDataSourceState();
}

void TPVXDataSource::SetActive(bool active)
{
    DataLock lock(mutex_);
    if (active != active_) {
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
    if (defFields_.Count() == 0)
        throw EOpenCreateError(QStringLiteral("Fields structure is not defined."));
    for (int i = 0; i < defFields_.Count(); ++i)
        if (defFields_[i]->FieldSize == 0)
            throw EOpenCreateError(QStringLiteral("Field '%1' has no size.").arg(defFields_[i]->FieldName));
    if (!databaseName_.isEmpty() && !QDir(databaseName_).exists() && !QDir().mkpath(databaseName_))
        throw EOpenCreateError(QStringLiteral("Can't create the folder '%1'").arg(databaseName_));

    const QByteArray area = EncodeDescriptors(defFields_);
    TTableHeader h;
    h.DataOffset = kHeaderSize + uint32_t(area.size());
    h.RecordCount = h.CountCopy = 0;
    h.RecordLength = defFields_.RecordLength();
    h.FieldCount = uint32_t(defFields_.Count());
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
    if (QFileInfo(tableName_).suffix().isEmpty())
        tableName_ = withExtension(tableName_);
    const QString path = FullPath();
    // A table opened for reading only is never made.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !readOnly_)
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
    const auto lockDeadline = deadlineIn(lockWaitMs_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaderWaitMs);
    for (;;) {
        const TFileStamp table = FileStampOf(path), map = FileStampOf(MapPath());
        openStamps_ = {table, map};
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
    fallbackReadOnly_ = false;
    if (!readOnly_) {
        // Tables are the program's own files: written only when the name is a regular file, not a link.
        fd_ = OpenRegularFile(path, O_RDWR | O_NOFOLLOW, &why);
        if (fd_ < 0 && (errno == ENXIO || errno == EISDIR || errno == ELOOP))
            throw EOpenCreateError(OpenErrorText(path, why));
        if (fd_ >= 0 && !lockForWriting(fd_, lockDeadline)) {
            ::close(fd_); // another writer holds the table
            fd_ = -1;
        }
        if (fd_ < 0)
            fallbackReadOnly_ = true;
    }
    if (fd_ < 0)
        fd_ = OpenRegularFile(path, O_RDONLY, &why);
    if (fd_ < 0)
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
        if (!ReadAllAt(fd_, raw, kHeaderSize, 0))
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid file header")));
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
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
        if (!area.isEmpty() && !ReadAllAt(fd_, area.data(), size_t(area.size()), kHeaderSize))
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("The file is shorter than its header says")));
        if (!Checksum(h, area, sum) || sum != h.Checksum)
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("Invalid file header")));
        DecodeDescriptors(area, h, storedFields_, path);
        if (fileSize < uint64_t(h.DataOffset) + uint64_t(h.RecordCount) * (uint64_t(h.RecordLength) + 1))
            throw EOpenCreateError(OpenErrorText(path, QStringLiteral("The file is shorter than its header says")));

        header_ = h;
        descriptorArea_ = area;
        if (!file_.Map(fd_, size_t(slotPos(h.RecordCount))))
            throw EOpenCreateError(OpenErrorText(path, ErrnoText(errno)));
        recordBuffer_.assign(slotSize(), 0);
        blankRecord_.assign(slotSize(), 0);
        storedFields_.Bind(recordBuffer_.data(), slotSize());
        storedFields_.AutoWrite = true;
        storedFields_.DataSource = this;
        storedFields_.RecNo = -1;
        columns_.Attach(TColumnFile::PathFor(path), storedFields_, file_.Data() + h.DataOffset, slotSize(),
                        h.RecordCount, st, !ReadOnly());
        loadMap(readerMap ? &*readerMap : nullptr);
    } catch (...) {
        releaseFile();
        throw;
    }
    active_ = true;
}

void TPVXDataSource::loadMap(TDataSourceFilter* readBefore)
{
    map_.Clear();
    map_.SetPath(MapPath());
    if (readBefore) {
        map_ = std::move(*readBefore);
        const int count = map_.Count();
        if (count > 0 && map_.At(count - 1).RecNo >= header_.RecordCount)
            throw EOpenCreateError(QStringLiteral("Error on open of database index file '%1'. It lists record %2, "
                                                  "the table holds %3")
                                       .arg(map_.Path())
                                       .arg(map_.At(count - 1).RecNo)
                                       .arg(header_.RecordCount));
    } else if (!QFileInfo::exists(map_.Path())) {
        rebuildMap();
        if (!ReadOnly())
            map_.Save();
        return;
    } else {
        map_.Load(header_.RecordCount);
    }
    // Records appended after the map was last saved (the header reached the disk, the map did not) are
    // live records past the map's last entry: take them in.
    const int64_t from = map_.Count() ? int64_t(map_.At(map_.Count() - 1).RecNo) + 1 : 0;
    addLiveRecords(uint32_t(from));
    nextRecId_ = map_.Count();
}

// Adds every live record from a record number on to the map, reading the status column when there is one.
void TPVXDataSource::addLiveRecords(uint32_t from)
{
    if (from < header_.RecordCount)
        map_.Reserve(size_t(map_.Count()) + (header_.RecordCount - from));
    if (const uint8_t* statuses = columns_.Statuses()) {
        for (uint32_t r = from; r < header_.RecordCount; ++r)
            if (statuses[r] != 1)
                map_.AddEntry(r, int32_t(map_.Count()));
    } else {
        const Images images = RecordImages();
        for (uint32_t r = from; r < header_.RecordCount; ++r)
            if (*images.At(r) != 1)
                map_.AddEntry(r, int32_t(map_.Count()));
    }
    CheckIntact();
}

void TPVXDataSource::rebuildMap()
{
    map_.Clear();
    addLiveRecords(0);
    map_.MarkChanged();
    nextRecId_ = map_.Count();
}

void TPVXDataSource::releaseFile()
{
    if (fd_ >= 0)
        ::close(fd_); // also gives up the writer's lock
    fd_ = -1;
    storedFields_.Bind(nullptr, 0);
    storedFields_.RecNo = -1;
    recordBuffer_.clear();
    blankRecord_.clear();
    map_.Clear();
    columns_.Detach(nullptr);
    file_.Unmap();
    fallbackReadOnly_ = false;
}

void TPVXDataSource::closeTable()
{
    if (!active_)
        return;
    // The header first: a map that lags behind is completed at the next open, one that runs ahead is not.
    QString failure;
    if (!ReadOnly()) {
        try {
            writeHeader();
            if (map_.Changed())
                map_.Save();
            // The column file is in step with the table as it is now: mark it so.
            struct stat st {};
            if (::fstat(fd_, &st) == 0)
                columns_.Detach(&st);
        } catch (const EDbError& e) {
            failure = e.Message();
        }
    }
    releaseFile();
    active_ = false;
    if (!failure.isEmpty())
        throw EDataWriteError(failure);
}

void TPVXDataSource::writeHeader()
{
    if (ReadOnly() || fd_ < 0)
        return;
    header_.CountCopy = header_.RecordCount;
    Checksum(header_, descriptorArea_, header_.Checksum);
    uint8_t raw[kHeaderSize];
    EncodeHeader(header_, raw);
    if (!WriteAllAt(fd_, raw, kHeaderSize, 0))
        throw EDataWriteError(QStringLiteral("Can't write the header of '%1': %2").arg(FullPath(), ErrnoText(errno)));
}

// ---- records -------------------------------------------------------------------------------------------

uint64_t TPVXDataSource::slotPos(uint32_t recNo) const
{
    return uint64_t(header_.DataOffset) + uint64_t(recNo) * slotSize();
}

void TPVXDataSource::requireActive() const
{
    if (!active_)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
}

void TPVXDataSource::requireReadable() const
{
    if (!active_ && fd_ < 0)
        throw EDataReadError(QStringLiteral("Can't data read. Data source is not active."));
}

// The stored slot of a record; whoever reads it calls CheckIntact after reading.
const uint8_t* TPVXDataSource::slot(int64_t recNo) const
{
    requireReadable();
    if (recNo < 0 || recNo >= int64_t(header_.RecordCount))
        throw EDataReadError(QStringLiteral("Record %1 lies outside the table '%2' (%3 records)")
                                 .arg(recNo)
                                 .arg(FullPath())
                                 .arg(header_.RecordCount));
    return file_.Data() + slotPos(uint32_t(recNo));
}

void TPVXDataSource::CheckIntact() const
{
    if (file_.Shortened() || columns_.Shortened())
        throw EDataReadError(
            QStringLiteral("The table '%1' was shortened by another program; open it again").arg(FullPath()));
}

void TPVXDataSource::readSlot(int64_t recNo, uint8_t* buffer)
{
    // Copies first and checks afterwards, because the file may be shortened during the copy. When
    // this throws, the buffer may already hold zeros and must not be used.
    std::memcpy(buffer, slot(recNo), slotSize());
    CheckIntact();
}

TPVXDataSource::Images TPVXDataSource::RecordImages() const
{
    DataLock lock(mutex_);
    requireReadable();
    CheckIntact();
    Images images;
    images.ds_ = this;
    images.base_ = file_.Data() + header_.DataOffset;
    images.slotSize_ = slotSize();
    images.count_ = header_.RecordCount;
    return images;
}

int TPVXDataSource::FieldIndex(const QString& name) const
{
    DataLock lock(mutex_);
    return storedFields_.IndexOf(name);
}

uint8_t* TPVXDataSource::RecordBuffer()
{
    DataLock lock(mutex_);
    return recordBuffer_.empty() ? nullptr : recordBuffer_.data();
}

void TPVXDataSource::LoadRecord(int64_t recNo)
{
    DataLock lock(mutex_);
    requireActive();
    readSlot(recNo, recordBuffer_.data());
    storedFields_.RecNo = recNo;
}

int TPVXDataSource::ReadRecord(int64_t recNo, uint8_t* buffer)
{
    DataLock lock(mutex_);
    requireActive();
    readSlot(recNo, buffer);
    return int(slotSize());
}

void TPVXDataSource::requireSlotForWrite(int64_t recNo) const
{
    if (recNo < 0 || recNo >= int64_t(header_.RecordCount))
        throw EDataWriteError(QStringLiteral("Record %1 lies outside the table '%2' (%3 records)")
                                  .arg(recNo)
                                  .arg(FullPath())
                                  .arg(header_.RecordCount));
}

void TPVXDataSource::WriteRecord(int64_t recNo, const uint8_t* image)
{
    DataLock lock(mutex_);
    if (!writable())
        return;
    requireSlotForWrite(recNo);
    if (BeforePost)
        BeforePost(this);
    if (!WriteAllAt(fd_, image, slotSize(), slotOffset(uint32_t(recNo))))
        throw EDataWriteError(
            QStringLiteral("Can't write record %1 of '%2': %3").arg(recNo).arg(FullPath(), ErrnoText(errno)));
    columns_.RecordWritten(uint32_t(recNo), image);
    if (image != recordBuffer_.data() && storedFields_.RecNo == recNo)
        std::memcpy(recordBuffer_.data(), image, slotSize());
    // A record without a map entry (deleted) has no id: no cursor shows it.
    const int pos = map_.FindRecNo(uint32_t(recNo));
    if (pos >= 0) {
        const int32_t id = map_.At(pos).RecId;
        forEachActiveCursor([&](TPVXTable* c) { c->onRecordRewritten(id); });
    }
    if (AfterPost)
        AfterPost(this);
}

int TPVXDataSource::AppendBlank()
{
    DataLock lock(mutex_);
    if (!writable())
        return 0;
    if (BeforePost)
        BeforePost(this);
    const uint32_t recNo = header_.RecordCount;
    if (recNo == UINT32_MAX || slotPos(recNo) + slotSize() > uint64_t(INT64_MAX))
        throw EDataWriteError(QStringLiteral("The table '%1' is full").arg(FullPath()));
    if (!file_.Cover(size_t(slotPos(recNo) + slotSize())))
        throw EDataWriteError(QStringLiteral("Can't append to '%1': %2").arg(FullPath(), ErrnoText(errno)));
    if (!WriteAllAt(fd_, blankRecord_.data(), slotSize(), slotOffset(recNo)))
        throw EDataWriteError(QStringLiteral("Can't append to '%1': %2").arg(FullPath(), ErrnoText(errno)));
    columns_.RecordWritten(recNo, blankRecord_.data());
    columns_.CountChanged(recNo + 1);
    std::memcpy(recordBuffer_.data(), blankRecord_.data(), slotSize());
    storedFields_.RecNo = recNo;
    ++header_.RecordCount;
    map_.AddEntry(recNo, int32_t(recNo));
    ++nextRecId_;
    const int pos = map_.Count() - 1;
    forEachActiveCursor([&](TPVXTable* c) { c->onRecordAdded(pos); });
    if (AfterPost)
        AfterPost(this);
    return pos;
}

void TPVXDataSource::truncate()
{
    // The empty map first: a map that names records the file no longer has would keep the table from opening,
    // while deleted records with an empty map are a consistent table.
    map_.Save();
    header_.RecordCount = 0;
    columns_.CountChanged(0);
    if (::ftruncate(fd_, off_t(header_.DataOffset)) != 0)
        throw EDataWriteError(QStringLiteral("Can't shorten '%1': %2").arg(FullPath(), ErrnoText(errno)));
    // The header follows at once: a header that names slots the file no longer has would not open.
    writeHeader();
}

void TPVXDataSource::DeleteRecord(int64_t recNo)
{
    DbHandshake::Guard handshake;
    DataLock lock(mutex_);
    if (!writable())
        return;
    requireSlotForWrite(recNo);
    const uint8_t deleted = 1;
    if (!WriteAllAt(fd_, &deleted, 1, slotOffset(uint32_t(recNo))))
        throw EDataWriteError(
            QStringLiteral("Can't delete record %1 of '%2': %3").arg(recNo).arg(FullPath(), ErrnoText(errno)));
    columns_.StatusWritten(uint32_t(recNo), deleted);
    const int pos = map_.FindRecNo(uint32_t(recNo));
    if (pos < 0)
        return; // already deleted: the other entries stay as they are
    const int32_t id = map_.At(pos).RecId;
    forEachActiveCursor([&](TPVXTable* c) { c->onRecordRemoving(id); });
    map_.RemoveEntry(uint32_t(recNo));
    if (map_.Count() == 0)
        truncate();
}

void TPVXDataSource::DeleteRecords(const std::vector<int64_t>& recNos)
{
    DbHandshake::Guard handshake;
    DataLock lock(mutex_);
    if (!writable())
        return;
    std::vector<uint32_t> sorted;
    sorted.reserve(recNos.size());
    for (int64_t r : recNos)
        if (r >= 0 && r < int64_t(header_.RecordCount))
            sorted.push_back(uint32_t(r));
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Status bytes first, then the map: when the map cannot be written (a full disk, an unwritable folder) the
    // status bytes are put back, so the table and its map stay as they were and agree.
    const TDataSourceFilter mapBefore = map_;
    std::vector<std::pair<uint32_t, uint8_t>> written;
    written.reserve(sorted.size());
    const uint8_t deleted = 1;
    try {
        for (uint32_t r : sorted) {
            const uint8_t old = *slot(r);
            if (!WriteAllAt(fd_, &deleted, 1, slotOffset(r)))
                throw EDataWriteError(
                    QStringLiteral("Can't delete record %1 of '%2': %3").arg(r).arg(FullPath(), ErrnoText(errno)));
            written.emplace_back(r, old);
            columns_.StatusWritten(r, deleted);
        }
        map_.RemoveSorted(sorted);
        if (map_.Count() > 0)
            map_.Save();
        else
            truncate(); // saves the empty map before the file is shortened
    } catch (...) {
        if (header_.RecordCount > 0) { // not shortened: every slot is still there
            for (const auto& [r, old] : written) {
                WriteAllAt(fd_, &old, 1, slotOffset(r)); // overwrites in place: needs no room on the disk
                columns_.StatusWritten(r, old);
            }
            map_ = mapBefore;
        }
        throw;
    }
    forEachActiveCursor([&](TPVXTable* c) { c->onRecordsRemoved(sorted); });
    Flush();
}

void TPVXDataSource::Flush()
{
    DataLock lock(mutex_);
    if (!writable())
        return;
    writeHeader();
    if (map_.Changed() || !QFileInfo::exists(map_.Path()))
        map_.Save();
}

bool TPVXDataSource::IsDeleted(int64_t recNo)
{
    DataLock lock(mutex_);
    requireActive();
    const bool deleted = *slot(recNo) == 1;
    CheckIntact();
    return deleted;
}

int64_t TPVXDataSource::LastLiveRecord()
{
    DataLock lock(mutex_);
    if (fd_ < 0)
        return -1;
    const Images images = RecordImages();
    int64_t last = -1;
    for (uint32_t r = header_.RecordCount; r-- > 0 && last < 0;)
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
    if (::fstat(fd_, &own) != 0)
        return;
    const QString path = FullPath();
    const bool gone = ::stat(QFile::encodeName(path).constData(), &atPath) != 0 && errno == ENOENT;
    if (uint64_t(own.st_size) < slotPos(header_.RecordCount)) {
        const QString text = QStringLiteral("The table '%1' was shortened by another program (%2 bytes, its %3 "
                                            "records need %4); it is opened again")
                                 .arg(path)
                                 .arg(own.st_size)
                                 .arg(header_.RecordCount)
                                 .arg(slotPos(header_.RecordCount));
        releaseFile(); // nothing more is written into the shortened file
        active_ = false;
        notifyState();
        throw EDataWriteError(text);
    }
    if (!gone)
        return;
    writeHeader();
    const QByteArray bytes(reinterpret_cast<const char*>(file_.Data()), qsizetype(slotPos(header_.RecordCount)));
    CheckIntact();
    QString error;
    if (!TReplaceFile::WriteWhole(path, bytes, TReplaceFile::LinkRule::ReplaceLink, &error))
        throw EDataWriteError(
            QStringLiteral("The table '%1' was deleted by another program and cannot be written again: %2")
                .arg(path, error));
    map_.Save();
    reopenForWriting(0);
    if (Notice)
        Notice(QStringLiteral("The table '%1' was deleted by another program; it was written again with its %2 records")
                   .arg(path)
                   .arg(header_.RecordCount));
}

void TPVXDataSource::YieldTurn()
{
    DataLock lock(mutex_);
    if (!active_ || readOnly_)
        return;
    if (!fallbackReadOnly_ && fd_ >= 0)
        checkPlace();
    if (fallbackReadOnly_) {
        regainWriting();
        return;
    }
    if (fd_ < 0 || !TableTurn::Wanted(fd_))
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
    const auto handOver = deadlineIn(lockWaitMs_);
    while (probe >= 0 && TableTurn::Wanted(probe) && std::chrono::steady_clock::now() < handOver)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (probe >= 0)
        ::close(probe);
    reopenForWriting(lockWaitMs_);
}

// Opens the closed (or read-only) table again for writing, waiting up to waitMs for another writer, and
// brings the cursors to the table as it is now.
void TPVXDataSource::reopenForWriting(int waitMs)
{
    if (active_) {
        releaseFile();
        active_ = false;
    }
    const int wait = lockWaitMs_;
    lockWaitMs_ = waitMs;
    try {
        openTable();
    } catch (...) {
        lockWaitMs_ = wait;
        notifyState();
        throw;
    }
    lockWaitMs_ = wait;
    const auto cursors = cursors_;
    for (TPVXTable* c : cursors)
        c->onDataSourceReloaded();
    if (fallbackReadOnly_)
        throw EDataWriteError(heldText(FullPath()));
}

// An opening that fell back to reading because another writer held the table takes it for writing once it
// is free, and raises EDataWriteError while it is not.
void TPVXDataSource::regainWriting()
{
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        throw EDataWriteError(heldText(FullPath()));
    ::flock(fd_, LOCK_UN);
    reopenForWriting(0);
}

void TPVXDataSource::BeginAppend()
{
    {
        // An append into an opening that fell back to reading would write nothing and look done.
        DataLock lock(mutex_);
        if (active_ && !readOnly_ && fallbackReadOnly_)
            regainWriting();
    }
    DbHandshake::Acquire();
    DataLock lock(mutex_);
    ++appendDepth_;
}

void TPVXDataSource::EndAppend()
{
    {
        DataLock lock(mutex_);
        if (appendDepth_ <= 0 || !DbHandshake::HeldByThisThread())
            return;
        --appendDepth_;
    }
    DbHandshake::Release();
}

void TPVXDataSource::AttachCursor(TPVXTable* cursor)
{
    DataLock lock(mutex_);
    if (std::find(cursors_.begin(), cursors_.end(), cursor) == cursors_.end())
        cursors_.push_back(cursor);
    cursor->onDataSourceState();
}

void TPVXDataSource::DetachCursor(TPVXTable* cursor)
{
    DataLock lock(mutex_);
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), cursor), cursors_.end());
}
