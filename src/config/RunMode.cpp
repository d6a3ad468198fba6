#include "config/RunMode.h"

namespace {

// The publication: a pointer to an immutable snapshot, swapped under a lock that only guards the pointer (a
// reader copies it and lets go; the snapshot itself is never written once published). A standard mutex, so
// ThreadSanitizer sees the order of a publication and the reads that follow it.
struct TPublished {
    std::mutex lock;
    std::shared_ptr<const TRunFolders> folders = std::make_shared<const TRunFolders>();
};

TPublished& published()
{
    static TPublished p;
    return p;
}

} // namespace

std::shared_ptr<const TRunFolders> RunFolders()
{
    TPublished& p = published();
    std::lock_guard<std::mutex> locked(p.lock);
    return p.folders;
}

void SetRunFolders(TRunFolders folders)
{
    auto next = std::make_shared<const TRunFolders>(std::move(folders));
    TPublished& p = published();
    std::lock_guard<std::mutex> locked(p.lock);
    p.folders.swap(next); // the old snapshot is freed outside the lock, by its last holder
}

std::mutex& RunFoldersEditLock()
{
    static std::mutex lock;
    return lock;
}
