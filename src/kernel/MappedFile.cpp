/*
 * Maps a file with spare room behind its length and lists the address range in a process-wide
 * table that a SIGBUS handler searches. Map and Cover enter the range through claimSlot or
 * moveSlot, and Unmap gives the slot back. A fault inside a listed range is answered with a page
 * of zeros and sets the slot's flag, which Shortened reads; other faults go to passOn. The
 * descriptor given to Map is kept but neither duplicated nor closed, so it must stay open as long
 * as Cover may be called.
 */
#include "kernel/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The mappings the handler may repair. A slot is claimed under the mutex; the handler only reads the atomics.
struct GuardSlot {
    // Zero makes the handler skip the slot, so a nonzero begin is stored last, after the end it
    // belongs to.
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> shortened{false};
    bool used = false;
};

constexpr int kSlots = 256;
GuardSlot g_slots[kSlots];
std::mutex g_slotMutex;
struct sigaction g_previous {};
bool g_installed = false;

size_t pageSize()
{
    static const size_t size = size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

void passOn(int sig, siginfo_t* info, void* context)
{
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    // Default action: die of the signal as if no handler had been there.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onBusError(int sig, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire))
            continue;
        // A page of the mapping that the file no longer has: put zeros there and let the read go on.
        void* page = static_cast<char*>(info->si_addr) - (address & uintptr_t(pageSize() - 1));
        // MAP_FIXED swaps the page in place, so the interrupted read runs again on return and
        // finds zeros. With 4096-byte pages an address ending in 0x123 is lowered by 0x123 to its
        // page start.
        if (::mmap(page, pageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        slot.shortened.store(true, std::memory_order_release);
        return;
    }
    passOn(sig, info, context);
}

// Claims a slot for a range; -1 when the table is full (the mapping then goes unguarded and is not made).
int claimSlot(uintptr_t begin, uintptr_t end)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    if (!g_installed) {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        // SA_NODEFER leaves SIGBUS unblocked inside the handler, so the raise in passOn takes
        // effect at once.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &g_previous) != 0)
            return -1;
        g_installed = true;
    }
    for (int i = 0; i < kSlots; ++i) {
        GuardSlot& slot = g_slots[i];
        if (slot.used)
            continue;
        slot.used = true;
        slot.shortened.store(false, std::memory_order_relaxed);
        slot.end.store(end, std::memory_order_release);
        slot.begin.store(begin, std::memory_order_release);
        return i;
    }
    return -1;
}

void moveSlot(int i, uintptr_t begin, uintptr_t end)
{
    GuardSlot& slot = g_slots[i];
    // A search that starts now skips the slot until both bounds are new. The shortened flag is
    // left alone, so damage seen before the move stays reported.
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(end, std::memory_order_release);
    slot.begin.store(begin, std::memory_order_release);
}

void releaseSlot(int i)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    g_slots[i].begin.store(0, std::memory_order_release);
    g_slots[i].end.store(0, std::memory_order_release);
    g_slots[i].used = false;
}

// Room reserved beyond what is asked, so that a growing file seldom needs a new mapping.
size_t reservedFor(size_t length)
{
    const size_t page = pageSize();
    // With 4096-byte pages a length of 1000000 becomes 2548576 here and 2551808 after rounding up
    // to 623 pages.
    const size_t wanted = length + length / 2 + (size_t(1) << 20);
    return (wanted + page - 1) / page * page;
}

} // namespace

TMappedFile::~TMappedFile()
{
    Unmap();
}

bool TMappedFile::Map(int fd, size_t length)
{
    Unmap();
    // Kept for an empty length too, so that a later Cover can map the file once it has grown.
    fd_ = fd;
    if (length == 0)
        return true;
    return Cover(length);
}

bool TMappedFile::Cover(size_t length)
{
    // The reserved room already reaches this far: only the readable length moves, and it never
    // shrinks.
    if (length <= mapped_) {
        length_ = std::max(length_, length);
        return true;
    }
    const size_t size = reservedFor(length);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
        return false;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    if (slot_ < 0) {
        slot_ = claimSlot(begin, begin + size);
        if (slot_ < 0) {
            ::munmap(p, size);
            errno = ENOMEM;
            return false;
        }
    } else {
        moveSlot(slot_, begin, begin + size);
    }
    if (data_)
        ::munmap(data_, mapped_);
    // Pointers taken from Data() before the mapping was replaced are invalid from here on; callers
    // must fetch it again.
    data_ = static_cast<uint8_t*>(p);
    mapped_ = size;
    length_ = length;
    return true;
}

void TMappedFile::Unmap()
{
    // The slot goes first: once unmapped, the addresses may be reused, and the handler would put
    // zero pages into a foreign mapping.
    if (slot_ >= 0)
        releaseSlot(slot_);
    slot_ = -1;
    if (data_)
        ::munmap(data_, mapped_);
    data_ = nullptr;
    mapped_ = 0;
    length_ = 0;
}

void TMappedFile::Prefetch(size_t offset, size_t length) const
{
#ifdef MADV_POPULATE_READ
    if (!data_ || offset >= length_)
        return;
    length = std::min(length, length_ - offset);
    // madvise needs a page-aligned start: with 4096-byte pages, offset 5000 and length 100 become
    // offset 4096 and length 1004.
    const size_t first = offset / pageSize() * pageSize();
    ::madvise(data_ + first, length + (offset - first), MADV_POPULATE_READ);
#else
    (void)offset;
    (void)length;
#endif
}

bool TMappedFile::Shortened() const
{
    // The flag belongs to the slot, so it has to be asked for before Unmap.
    return slot_ >= 0 && g_slots[slot_].shortened.load(std::memory_order_acquire);
}
