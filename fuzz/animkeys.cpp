// The channel decoder and the block decoder over untrusted bits: reads stay
// inside the bytes, outputs inside their arrays.
#include "animation/AnimationCompressor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 16)
        return 0;
    // Head: value count, frames, bone count, then five bits of flags a bone
    // taken from the bytes' low bits.
    const int     count  = data[0] % 70;
    const int     frames = 1 + data[1] % 64;
    const int     bones  = 1 + data[2] % 8;
    unsigned char flags[8];
    int           translated = 0;
    for (int b = 0; b < bones; ++b)
    {
        flags[b] = (unsigned char)(data[3] >> (b % 4)) & 0x1F;
        translated += (flags[b] & 0x4) != 0;
    }
    const unsigned char* bits = data + 4;
    const int            n    = (int)size - 4;
    short                out[70];
    CBitInStream         in(bits, n * 8);
    AnimationCompressor::DecompressS16(in, count, out);
    static quaternion rotations[64 * 8];
    static vector3    translations[64 * 8];
    CBitInStream      block(bits, n * 8);
    AnimationCompressor::DecompressBlock(block, bones, translated, frames, 1.0f / 16384, 1.0f / 256, flags, rotations,
                                         translations);
    return 0;
}
