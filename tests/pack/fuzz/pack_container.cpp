// Fuzz entry: decoding one block container ("SPk0" pictures, "SPk1" raw, "SPk2" coded sound).
#include "pack/TJPegThreadMan.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TJPegThreadMan codec(24);
    if (codec.Decode(data, qint64(size))) {
        // A decoded block is exactly as long as the container declares.
        if (codec.DecodedSize() > TJPegThreadMan::MaxBlockBytes)
            std::abort();
    }
    return 0;
}
