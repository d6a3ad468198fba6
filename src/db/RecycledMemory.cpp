#include "db/RecycledMemory.h"

#include <cstdlib>
#include <mutex>

namespace {

constexpr size_t kSmall = size_t(64) << 10;
constexpr size_t kPoolLimit = size_t(64) << 20;

struct Block {
    void* data;
    size_t bytes;
};

struct Pool {
    std::mutex mutex;
    std::vector<Block> blocks; // kept blocks, at most kPoolLimit bytes together
    size_t kept = 0;

    ~Pool()
    {
        for (const Block& b : blocks)
            std::free(b.data);
    }
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

} // namespace

namespace RecycledMemory {

// The kept block that fits best (at least `bytes`, at most twice as large), else fresh memory.
void* Take(size_t bytes)
{
    if (bytes >= kSmall) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        size_t best = p.blocks.size();
        for (size_t i = 0; i < p.blocks.size(); ++i) {
            const size_t size = p.blocks[i].bytes;
            if (size >= bytes && size / 2 <= bytes && (best == p.blocks.size() || size < p.blocks[best].bytes))
                best = i;
        }
        if (best < p.blocks.size()) {
            void* data = p.blocks[best].data;
            p.kept -= p.blocks[best].bytes;
            p.blocks.erase(p.blocks.begin() + std::ptrdiff_t(best));
            return data;
        }
    }
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data)
        throw std::bad_alloc();
    return data;
}

// A block's size is what the caller asked for; a block taken from the pool may be larger, but the pool
// only ever hands out blocks of at least the size they are given back with, so the bytes kept are exact
// or understated.
void Give(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes >= kSmall) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.kept + bytes <= kPoolLimit) {
            p.blocks.push_back({block, bytes});
            p.kept += bytes;
            return;
        }
    }
    std::free(block);
}

} // namespace RecycledMemory
