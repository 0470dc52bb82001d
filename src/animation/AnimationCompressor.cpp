/*
 * Unpacks delta-coded skeleton keys from a bit stream into rotation and translation arrays.
 * DecompressBlock walks the bones in order and pulls their channels through DecompressS16, which
 * draws its fields from the same CBitInStream. Nothing indexes the data: a channel starts where
 * the one before it stopped, so the order of the reads is part of the format.
 */
#include "animation/AnimationCompressor.h"

CBitInStream::CBitInStream(const unsigned char* data, int bitCount)
    : m_bitsRemaining(bitCount > 0 ? bitCount : 0), m_byteCount((m_bitsRemaining + 7) / 8), m_pCurrent(data),
      m_pStart(data)
{
}

u32 CBitInStream::Peek(int width) const
{
    if (width <= 0 || width > m_bitsRemaining || !m_pCurrent)
        return 0;
    // Only the bytes the field touches: the console loaded one more, which
    // is why its buffers carry spare bytes.
    const int bytes = (int)(m_bitOffset + width + 7) / 8;
    u32       v     = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (u32)m_pCurrent[i] << (8 * i);
    // At offset 6 a field of width 4 spans two bytes, shifted down by 6 and masked with 15. The
    // widest field read here, 16 bits at offset 7, needs 23 bits of v.
    return (v >> m_bitOffset) & ((1u << width) - 1);
}

u32 CBitInStream::Read(int width)
{
    if (width <= 0)
        return 0;
    if (width > m_bitsRemaining)
    {
        // Dropping the leftover bits makes later reads fail too, so decoding cannot resume on a
        // misaligned tail.
        m_exhausted     = true;
        m_bitsRemaining = 0;
        return 0;
    }
    const u32 v = Peek(width);
    m_pCurrent += (m_bitOffset + width) / 8;
    m_bitOffset = (m_bitOffset + width) % 8;
    m_bitsRemaining -= width;
    return v;
}

namespace AnimationCompressor
{
int DecompressS16(CBitInStream& in, int count, short* out)
{
    // The starting value is not output itself: from 10, differences of 2 and -1 make the velocity
    // 2, then 1, and the output 12, 13.
    s16 v        = (s16)in.Read(16);
    s16 velocity = 0;
    int produced = 0;
    // A zero width selects plain 16-bit differences. Peek also gives 0 with fewer than 4 bits
    // left; the Read below then marks the stream exhausted and the output is filled with v.
    if (in.Peek(4) == 0)
    {
        in.Read(4);
        for (; produced < count && !in.Exhausted(); ++produced)
        {
            const s16 d = (s16)in.Read(16);
            if (in.Exhausted())
                break;
            velocity      = (s16)(velocity + d);
            v             = (s16)(v + velocity);
            out[produced] = v;
        }
    }
    else if (count > 0)
    {
        while (produced < count && !in.Exhausted())
        {
            // The first width is the nonzero field looked at; a later 0 ends
            // the channel.
            const int w = (int)in.Read(4);
            if (w == 0 || in.Exhausted())
                break;
            // For width 3 the sign bit is 4 and the mask 3: a field of 6 decodes to -2, while 4, a
            // negative zero, is the escape that ends the run.
            const u32 sign = 1u << (w - 1);
            const u32 mask = sign - 1;
            for (;;)
            {
                const u32 k = in.Read(w);
                if (in.Exhausted() || k == sign)
                    break;
                const s16 d = (k & sign) ? (s16) - (s16)(k & mask) : (s16)k;
                // A run that overshoots the count is read to its escape and
                // the surplus dropped, so the next channel starts in place.
                if (produced >= count)
                    continue;
                velocity        = (s16)(velocity + d);
                v               = (s16)(v + velocity);
                out[produced++] = v;
            }
        }
    }
    for (; produced < count; ++produced)
        out[produced] = v;
    return 1;
}

void DecompressBlock(CBitInStream& in, int boneCount, int translatedBoneCount, int frames, float rotationScale,
                     float translationScale, const unsigned char* dofFlags, quaternion* rotations,
                     vector3* translations)
{
    if (frames > kMaxFramesPerBlock)
        frames = kMaxFramesPerBlock;
    if (frames <= 0)
        return;
    short p[kMaxFramesPerBlock], q[kMaxFramesPerBlock], r[kMaxFramesPerBlock];
    u8    selectors[kMaxFramesPerBlock];
    int   t = 0;
    for (int b = 0; b < boneCount; ++b)
    {
        if (dofFlags[b] & 0x2)
        {
            for (int f = 0; f < frames; ++f)
                selectors[f] = (u8)in.Read(3);
            DecompressS16(in, frames, p);
            DecompressS16(in, frames, q);
            DecompressS16(in, frames, r);
            for (int f = 0; f < frames; ++f)
            {
                // The low two bits place the component left out, which is rebuilt from unit
                // length; bit 2 is its sign. Three values of 0.5 leave sqrt(0.25) = 0.5, and
                // selector 5 puts it second as -0.5.
                const int   s = selectors[f];
                const float a = p[f] * rotationScale, c = q[f] * rotationScale, e = r[f] * rotationScale;
                const float m = x_sqrt(1.0f - a * a - c * c - e * e) * ((s & 4) ? -1.0f : 1.0f);
                quaternion& o = rotations[f * boneCount + b];
                switch (s & 3)
                {
                case 3:
                    o.Set(a, c, e, m);
                    break;
                case 2:
                    o.Set(a, c, m, e);
                    break;
                case 1:
                    o.Set(a, m, c, e);
                    break;
                default:
                    o.Set(m, a, c, e);
                    break;
                }
            }
        }
        if (dofFlags[b] & 0x4)
        {
            DecompressS16(in, frames, p);
            DecompressS16(in, frames, q);
            DecompressS16(in, frames, r);
            // The channels are read even without a free slot, to keep the next bone aligned. Slots
            // count flagged bones only: if bones 0 and 2 are flagged, bone 2 uses slot 1.
            if (t < translatedBoneCount)
                for (int f = 0; f < frames; ++f)
                    translations[f * translatedBoneCount + t].Set(p[f] * translationScale, q[f] * translationScale,
                                                                  r[f] * translationScale);
            t += 1;
        }
    }
}
} // namespace AnimationCompressor
