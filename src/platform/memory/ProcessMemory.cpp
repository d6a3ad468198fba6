#include "platform/memory/ProcessMemory.h"

#include <malloc.h>

void KeepFreedMemoryForReuse()
{
    // Called early in main(), before any thread starts (see the header).
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20); // NOLINT(concurrency-mt-unsafe)
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20); // NOLINT(concurrency-mt-unsafe)
}
