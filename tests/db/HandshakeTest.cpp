// The append/delete handshake between threads and processes.

#include "DbTestSupport.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Whether another process could take the lock file right now.
bool otherProcessCanLock(const QString& path)
{
    // The probe has to be a process with its own open of the file: flock belongs to an open file
    // description, so this fresh one conflicts with a lock held by the parent. LOCK_NB turns a
    // held lock into an immediate failure instead of a wait. The child ends with _exit, which
    // skips the test program's exit handlers and drops any lock it got.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool otherThreadCanAcquire()
{
    bool got = false;
    // A new thread is needed because the calling thread may already be inside its own append
    // sequence, where it is let through. A successful try is released on the same thread, so the
    // probe leaves the handshake as it found it.
    std::thread t([&] {
        got = DbHandshake::TryAcquire();
        if (got)
            DbHandshake::Release();
    });
    t.join();
    return got;
}
} // namespace

TEST_F(DbTest, AppendSequenceExcludesDeletesElsewhere)
{
    auto ds = source();
    ds->Open();
    const QString lock = DbHandshake::LockFilePath();
    EXPECT_TRUE(otherThreadCanAcquire());
    EXPECT_TRUE(otherProcessCanLock(lock));

    ds->BeginAppend();
    EXPECT_FALSE(otherThreadCanAcquire());
    EXPECT_FALSE(otherProcessCanLock(lock));
    // The same thread may delete inside its own sequence.
    ds->AppendBlank();
    ds->AppendBlank();
    ds->DeleteRecord(0);
    // The delete inside the sequence must not give the handshake up early; it stays held until
    // EndAppend.
    EXPECT_FALSE(otherThreadCanAcquire());
    ds->EndAppend();
    ds->EndAppend(); // unmatched: ignored
    EXPECT_TRUE(otherThreadCanAcquire());
    EXPECT_TRUE(otherProcessCanLock(lock));
}

TEST_F(DbTest, ThreadsSharingADataSourceKeepItConsistent)
{
    auto ds = source();
    ds->Open();
    TPVXTable packer, viewer;
    packer.SetDataSource(ds.get());
    packer.SetActive(true);
    viewer.SetDataSource(ds.get());
    viewer.SetActive(true);
    viewer.SetIndexName(QStringLiteral("StartTime"));
    viewer.SetSortDirection(sdDescending);
    std::thread pack([&] {
        for (int i = 0; i < 200; ++i) {
            // Both threads take the handshake first and the data source's mutex second. Reversing
            // the order in one of them could leave each waiting for the other. The inner block
            // frees the mutex before EndAppend.
            ds->BeginAppend();
            {
                DataLock lock(ds->Mutex());
                packer.Append();
                packer.SetFieldValue(QStringLiteral("Chanel"), int32_t(i % 4 + 1));
                packer.SetFieldValue(QStringLiteral("StartTime"), double(i));
                packer.Post();
                ds->Flush();
            }
            ds->EndAppend();
        }
    });
    int deleted = 0;
    while (deleted < 50) {
        // Both locks are scoped to one pass, so the packer gets a chance to append between
        // deletes, and a pass that finds no records simply tries again.
        DbHandshake::Guard handshake;
        DataLock lock(ds->Mutex());
        if (viewer.RecordCount() > 0) {
            // In descending StartTime order the last position holds the smallest StartTime, so the
            // earliest record still present goes first.
            viewer.Delete(viewer.OrderCount() - 1);
            ++deleted;
        }
    }
    pack.join();
    // 200 appended less 50 deleted leaves 150, in the cursor's count and in the shared map alike.
    EXPECT_EQ(viewer.RecordCount(), 150);
    EXPECT_EQ(ds->RecordMap().Count(), 150);
    packer.SetDataSource(nullptr);
    viewer.SetDataSource(nullptr);
}
