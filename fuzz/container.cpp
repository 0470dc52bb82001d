// Compressed containers of any method from untrusted bytes: unpacking must
// fail or succeed inside the given buffers.
#include "base/AHuff.h"
#include "base/CommonCompression.h"
#include "base/LZW.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The output buffer is what the container declares, within reason: a
    // larger claim gets a smaller buffer, which the unpacker must respect.
    // Not cleared: each input would spend most of its time clearing it.
    u32 room = size >= 8 ? CommonCompression::ReadU32(data + 4) : 0;
    if (room > 1 << 16)
        room = 1 << 16;
    std::unique_ptr<u8[]> out(new u8[room ? room : 1]);
    CommonCompression::Decompress(data, (u32)size, out.get(), room);

    // The bare streams too, into a small buffer.
    u8 small[256];
    ahuff_decompress(small, sizeof(small), data, (u32)size);
    lzw_decompress(small, sizeof(small), data, (u32)size);
    u32 produced = sizeof(small);
    zuncompress(small, &produced, data, (u32)size);
    return 0;
}
