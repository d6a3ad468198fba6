#pragma once
// One open table: the ".cds" table file (header, field descriptors, fixed-length record slots) and its
// ".dnx" record map. Reads and writes record images by record number, appends zeroed records, marks records
// deleted and keeps the header and the map up to date. Attached cursors hear of every append, rewrite and
// delete.
//
// Records are read in place through a shared mapping of the table file (no copies, no read calls); writes
// go through the descriptor and the mapping sees them at once.
//
// Threads: every operation takes the data source's lock (Mutex()); a caller that needs several operations to
// stay together (append, fill, post) holds it across them with a DataLock. Whoever also takes the append/delete
// handshake (BeginAppend, DbHandshake) takes it before this lock.

#include "db/TColumnFile.h"
#include "db/TDataSourceFilter.h"
#include "kernel/MappedFile.h"
#include "db/TTableFields.h"
#include "db/TableFormat.h"
#include "platform/files/SafeFile.h"

#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class TPVXTable;

class TPVXDataSource {
public:
    using TDataNotifyEvent = std::function<void(TPVXDataSource*)>;

    TPVXDataSource();
    ~TPVXDataSource();
    TPVXDataSource(const TPVXDataSource&) = delete;
    TPVXDataSource& operator=(const TPVXDataSource&) = delete;

    // Folder of the table file, ending with a separator. EPropertyAssignError while active.
    QString DatabaseName() const;
    void SetDatabaseName(const QString& folder);
    // File name of the table inside DatabaseName (".cds" is put on a name without extension at open). A
    // different name closes the table, stores the name and reopens when it was open.
    QString TableName() const;
    void SetTableName(const QString& name);
    // Field definitions used when the table file has to be created.
    TTableFields& DefFields() { return defFields_; }
    void SetDefFields(const TTableFields& fields);
    // The fields as stored in the open table, bound to RecordBuffer with write-through.
    TTableFields& StoredFields() { return storedFields_; }
    const TTableFields& StoredFields() const { return storedFields_; }

    // Every write path does nothing while read-only: set by the caller, or for one opening when another
    // writer holds the file (ReadOnlyFallback; cleared at close so the next open tries to write again).
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool ReadOnlyFallback() const;
    // Whether another opening holds the open table for writing (a reader may then see the map file behind or
    // ahead of the table for a moment).
    bool HeldByWriter() const;
    // Whether the table file or its map changed since they were read at open (another process wrote them): a
    // reader that compares what it read with the files now opens again instead of reporting a difference.
    bool ChangedSinceOpen() const;
    // How long an opening for writing waits for another writer to close the table before it falls back to
    // reading (milliseconds; 5 s unless set).
    void SetLockWait(int ms) { lockWaitMs_ = ms; }
    int LockWait() const { return lockWaitMs_; }

    bool Active() const;
    // Opens (creating the file from DefFields when it is missing, unless read-only) or closes. On failure Active keeps its
    // value and the exception reaches the caller; every attached cursor is told the state either way.
    // A name that is no regular file (a FIFO, a device, a directory; a link when opened for writing) is
    // refused with an error naming it. Opened for reading, a table that another process changes meanwhile
    // is opened again until header and map are of one moment (at most about a second).
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // Header values of the open table.
    TTableHeader Header() const;
    uint32_t RecordCount() const;
    uint32_t RecordLength() const;
    QString FullPath() const;
    QString MapPath() const;

    int FieldIndex(const QString& name) const;
    // The record image last loaded or appended (record length + 1 bytes).
    uint8_t* RecordBuffer();
    // Reads a slot into RecordBuffer. EDataReadError for a record outside the table or a short file.
    void LoadRecord(int64_t recNo);
    // Reads a slot into the caller's buffer (record length + 1 bytes); returns the bytes read.
    int ReadRecord(int64_t recNo, uint8_t* buffer);
    // Writes a whole image (status byte included) into a slot and tells the cursors. EDataWriteError when
    // the record lies outside the table or the write fails.
    void WriteRecord(int64_t recNo, const uint8_t* image);
    // Appends a zeroed record; returns its record map position (0 and nothing done while read-only).
    int AppendBlank();
    // Marks a record deleted and drops it from the map; the last live record gone empties the file.
    void DeleteRecord(int64_t recNo);
    // Deletes several records, then tells the cursors once and flushes.
    void DeleteRecords(const std::vector<int64_t>& recNos);
    // Brings the header (with a fresh checksum) and the record map file up to date.
    void Flush();
    bool IsDeleted(int64_t recNo);
    // Highest live record number, -1 when there is none.
    int64_t LastLiveRecord();
    // Gives the table to a writer of another opening that waits for it (TableTurn), if there is one: writes
    // the header and the map, closes, waits up to LockWait for that writer to be done and opens again; the
    // cursors then read the table as the other writer left it. An opening that fell back to reading because
    // another writer held the table tries (without waiting) to take it for writing again. EDataWriteError
    // when the table cannot be taken back: it is then open for reading, nothing is written, and the next call
    // tries again. Nothing happens for a reader or when nobody waits. Called by a writer that keeps the table
    // open, between its changes (the packing thread before each row and once a cycle); a writer that opens
    // the table for one change never yields it (the cursors' fields would change under that change). It also
    // looks whether the table is still at its place: a
    // table deleted by another program is written again from this opening (Notice tells so), one shortened
    // is closed with EDataWriteError (the next opening recovers it from its copies).
    void YieldTurn();
    // The append side of the handshake around append, fill and post. EDataWriteError when the opening fell
    // back to reading and the other writer still holds the table (the append would write nothing).
    void BeginAppend();
    void EndAppend();

    TDataSourceFilter& RecordMap() { return map_; }
    const TDataSourceFilter& RecordMap() const { return map_; }
    int32_t NextRecordId() const { return nextRecId_; }

    // The stored record images (status byte first) for scans without copying. Valid while the caller holds
    // the lock and nothing is appended; At raises EDataReadError outside the table.
    class Images {
    public:
        const uint8_t* At(uint32_t recNo) const
        {
            if (recNo >= count_)
                ds_->slot(recNo); // raises the error naming the table
            return base_ + size_t(recNo) * slotSize_;
        }

    private:
        friend class TPVXDataSource;
        const TPVXDataSource* ds_ = nullptr;
        const uint8_t* base_ = nullptr;
        uint32_t slotSize_ = 0;
        uint32_t count_ = 0;
    };
    Images RecordImages() const;
    // The column file of the table (numeric fields column by column), when it is usable.
    const TColumnFile& Columns() const { return columns_; }
    // EDataReadError when another program shortened the table file since it was opened (what was read
    // past the new end is zeros). Scans call it once they are through.
    void CheckIntact() const;

    std::recursive_mutex& Mutex() const { return mutex_; }

    // Told what the data source mended on its own (a table deleted under it written again), for the journal.
    std::function<void(const QString&)> Notice;

    TDataNotifyEvent BeforePost;
    TDataNotifyEvent AfterPost;

    // Used by the cursors' DataSource property.
    void AttachCursor(TPVXTable* cursor);
    void DetachCursor(TPVXTable* cursor);

private:
    QString databaseName_;
    QString tableName_;
    TTableFields defFields_;
    TTableFields storedFields_;
    bool readOnly_ = false;
    bool fallbackReadOnly_ = false;
    int lockWaitMs_ = 5000;
    std::pair<TFileStamp, TFileStamp> openStamps_; // table and map as they were when the open began
    bool active_ = false;
    int fd_ = -1;
    TTableHeader header_;
    QByteArray descriptorArea_;
    std::vector<uint8_t> recordBuffer_;
    std::vector<uint8_t> blankRecord_;
    TMappedFile file_; // the table file, read in place
    TColumnFile columns_;
    TDataSourceFilter map_;
    int32_t nextRecId_ = 0;
    std::vector<TPVXTable*> cursors_;
    mutable std::recursive_mutex mutex_;
    int appendDepth_ = 0;

    void openTable();
    void openFile(const QString& path, std::chrono::steady_clock::time_point lockDeadline);
    void reopenForWriting(int waitMs);
    void checkPlace();
    void regainWriting();
    void createTable();
    void closeTable();
    void releaseFile();
    void writeHeader();
    void truncate();
    // readBefore: the map a reader took before the header (checked against it here); else it is read now.
    void loadMap(TDataSourceFilter* readBefore = nullptr);
    void rebuildMap();
    void addLiveRecords(uint32_t from);
    void notifyState();
    uint64_t slotPos(uint32_t recNo) const;
    // slotPos as a file offset for a positioned write: a 32-bit data offset plus 2^32 slots of at most
    // kMaxRecordLength + 1 bytes stays far below 2^63.
    int64_t slotOffset(uint32_t recNo) const { return int64_t(slotPos(recNo)); }
    uint32_t slotSize() const { return header_.RecordLength + 1; }
    // EDataReadError unless the table is open.
    void requireActive() const;
    // EDataReadError unless the table is open or its file is still held (reads during a close).
    void requireReadable() const;
    // True when the table is open for writing; the writers do nothing otherwise.
    bool writable() const { return active_ && !ReadOnly(); }
    const uint8_t* slot(int64_t recNo) const;
    void requireSlotForWrite(int64_t recNo) const;
    void readSlot(int64_t recNo, uint8_t* buffer);
    template <typename F> void forEachActiveCursor(F f);
};

// Holds a data source's lock for a scope.
using DataLock = std::lock_guard<std::recursive_mutex>;
