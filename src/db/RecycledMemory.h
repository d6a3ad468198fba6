#pragma once
// Memory for the large per-table lists (record map, filtered lists, field indexes), kept for reuse when a
// table closes: opening a table again or the next day needs the same sizes, and reusing memory the process
// already touched spares a page fault per page, which is most of the cost of opening a large table.
// Blocks below 64 KiB come from the heap as usual; at most 64 MiB are kept.

#include <cstddef>
#include <new>
#include <vector>

namespace RecycledMemory {
void* Take(size_t bytes);
void Give(void* block, size_t bytes);
} // namespace RecycledMemory

template <typename T> struct TRecycling {
    using value_type = T;
    TRecycling() = default;
    template <typename U> TRecycling(const TRecycling<U>&) {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(RecycledMemory::Take(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { RecycledMemory::Give(p, n * sizeof(T)); }
    template <typename U> bool operator==(const TRecycling<U>&) const { return true; }
};

// A vector whose storage is recycled.
template <typename T> using TRecycledVector = std::vector<T, TRecycling<T>>;
