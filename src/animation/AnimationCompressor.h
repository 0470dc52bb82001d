// Key decompression: the bit reader, the channel coder (second differences
// in sign-magnitude runs) and the block layout of delta-compressed skeleton
// streams.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

// Least significant bit first. Reads never leave the bytes it was given:
// past them a read yields 0 and marks the stream exhausted.
class CBitInStream
{
public:
    CBitInStream(const unsigned char* data, int bitCount);

    u32  Read(int width);
    u32  Peek(int width) const;
    bool Exhausted() const { return m_exhausted; }
    int  BitsRemaining() const { return m_bitsRemaining; }

    u32                  m_bitOffset     = 0;
    int                  m_bitsRemaining = 0;
    int                  m_byteCount     = 0;
    const unsigned char* m_pCurrent      = nullptr;
    const unsigned char* m_pStart        = nullptr;
    bool                 m_exhausted     = false;
};

namespace AnimationCompressor
{
// The most frames of a block: the decoder's working arrays.
constexpr int kMaxFramesPerBlock = 64;

// One channel of COUNT values. Stops at COUNT values and at the end of the
// data (the rest then holds the last value); a run width of 0 after the
// first run ends the channel. Always 1.
int DecompressS16(CBitInStream& in, int count, short* out);
// One skeleton block; rotations[f * boneCount + b], translations
// [f * translatedBoneCount + t]. Rotation slots of bones without flag 0x2
// are left alone.
void DecompressBlock(CBitInStream& in, int boneCount, int translatedBoneCount, int frames, float rotationScale,
                     float translationScale, const unsigned char* dofFlags, quaternion* rotations,
                     vector3* translations);
} // namespace AnimationCompressor
