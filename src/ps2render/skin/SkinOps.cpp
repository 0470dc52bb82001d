/*
 * Skins one op inside its scratch buffer: morph deltas are added to the input vertices first, then
 * each block's header and vertices are written back from the start of the same buffer. Morphing
 * finds its blocks by their input offsets, so it has to finish before the first output byte is
 * written. The bones come from one palette shared by the whole process and filled through
 * LoadBone; it must hold an op's bones before UpdateSkinOp runs on that op.
 */
#include "ps2render/skin/SkinOps.h"

#include "animation/MorphTable.h"
#include "ps2render/meshes/MorphTargets.h"

#include <cstring>

namespace
{
alignas(64) float s_Palette[SkinOps::kPaletteQuadwords * 4];

// Row R of the bone at quadword address ADDRESS; the memory wraps as the
// unit's does, so no address byte reads outside it.
inline const float* BoneRow(unsigned address, unsigned r)
{
    // Address 254 with row 3 gives 257 % 256 = 1, so that row is floats 4 to 7.
    return s_Palette + ((address + r) % SkinOps::kPaletteQuadwords) * 4;
}

// R3 + R0 x + R1 y + R2 z, accumulated in the unit's order.
inline void TransformByBone(unsigned address, float x, float y, float z, float out[3])
{
    const float *r0 = BoneRow(address, 0), *r1 = BoneRow(address, 1), *r2 = BoneRow(address, 2),
                *r3 = BoneRow(address, 3);
    for (int i = 0; i < 3; ++i)
        out[i] = ((r3[i] + r0[i] * x) + r1[i] * y) + r2[i] * z;
}

// R0 nx + R1 ny + R2 nz: a direction, no translation.
inline void Rotate(unsigned address, float x, float y, float z, float out[3])
{
    const float *r0 = BoneRow(address, 0), *r1 = BoneRow(address, 1), *r2 = BoneRow(address, 2);
    for (int i = 0; i < 3; ++i)
        out[i] = (r0[i] * x + r1[i] * y) + r2[i] * z;
}

struct Vertex
{
    u32   w[8];
    float F(int i) const
    {
        float f;
        std::memcpy(&f, &w[i], 4);
        return f;
    }
};

void Store(u8* out, const float normal[3], u32 word4, const float position[3], u32 last)
{
    u32 o[8];
    std::memcpy(o, normal, 12);
    o[3] = word4;
    std::memcpy(o + 4, position, 12);
    o[7] = last;
    std::memcpy(out, o, 32);
}

// A three-bone vertex has its position in words 1 to 3 and its delta in y, z, w (shifted); a
// one-bone vertex has them in words 0 to 2 and x, y, z.
void AddDeltas(u8* vertices, int count, int firstWord, const vector4* deltas, float weight, bool shifted)
{
    for (int v = 0; v < count; ++v)
    {
        float p[3];
        u8*   at = vertices + v * 32 + firstWord * 4;
        std::memcpy(p, at, 12);
        const vector4& d = deltas[v];
        p[0] += weight * (shifted ? d.y : d.x);
        p[1] += weight * (shifted ? d.z : d.y);
        p[2] += weight * (shifted ? d.w : d.z);
        std::memcpy(at, p, 12);
    }
}

void MorphPass(u8* op, const t_SkinOpHdr& h, const CMorphTargets& targets, const Morph::CMorphTable& table)
{
    if (!targets.m_pEntries || !targets.m_pDeltas)
        return;
    for (int b = 0; b < h.blockCount; ++b)
    {
        const size_t item = (size_t)h.firstMorphItem + (size_t)b;
        // Item numbers rise with b, so once one is past the table's end the later blocks have none
        // either.
        if (item >= table.m_items.size())
            return;
        const Morph::CMorphTableItem& it = table.m_items[item];
        for (int p = 0; p < 4; ++p)
        {
            const int id = it.m_ids[p];
            if (id < 0 || id >= targets.m_entryCount)
                continue;
            // The block to change is found by the entry's byte offset from the op's start, not by
            // b. An offset inside the op header, or too near the buffer's end, skips this entry
            // alone.
            const CMorphOp& entry = targets.m_pEntries[id];
            if (entry.m_blockOffset < sizeof(t_SkinOpHdr) ||
                entry.m_blockOffset + sizeof(t_SkinBlockHdr) > SkinOps::kScratchBufferBytes)
                continue;
            t_SkinBlockHdr bh;
            std::memcpy(&bh, op + entry.m_blockOffset, sizeof bh);
            const int    n     = bh.oneBoneCount + bh.threeBoneCount;
            const size_t first = entry.m_blockOffset + sizeof bh;
            // The block's vertices inside the buffer, one delta each.
            if (first + (size_t)n * 32 > SkinOps::kScratchBufferBytes || targets.DeltasFrom(entry) < n)
                continue;
            const float w = it.m_weights[p];
            AddDeltas(op + first, bh.oneBoneCount, 0, entry.m_pFirstDelta, w, false);
            // Deltas lie in vertex order, so those of the three-bone vertices follow the first
            // oneBoneCount.
            AddDeltas(op + first + (size_t)bh.oneBoneCount * 32, bh.threeBoneCount, 1,
                      entry.m_pFirstDelta + bh.oneBoneCount, w, true);
        }
    }
}
} // namespace

namespace SkinOps
{
float* Palette() { return s_Palette; }

void LoadBone(int slot, const float* matrix)
{
    std::memcpy(s_Palette + (size_t)(slot % kMaxPaletteBones) * 16, matrix, 64);
}

void SkinOneBone(const u8* in, u8* out)
{
    Vertex v;
    std::memcpy(v.w, in, 32);
    // Byte 2 of word 4 is a quadword address: 20 names bone 5.
    const unsigned address = (v.w[4] >> 16) & 0xFF;
    float          position[3], normal[3];
    TransformByBone(address, v.F(0), v.F(1), v.F(2), position);
    Rotate(address, v.F(5), v.F(6), v.F(7), normal);
    Store(out, normal, v.w[4], position, v.w[3]);
}

void SkinThreeBones(const u8* in, u8* out)
{
    Vertex v;
    std::memcpy(v.w, in, 32);
    float       position[3] = {0.0f, 0.0f, 0.0f}, normal[3];
    const float x = v.F(1), y = v.F(2), z = v.F(3);
    for (int k = 1; k <= 3; ++k)
    {
        const unsigned address = (v.w[0] >> (8 * k)) & 0xFF;
        // A byte of 255 gives 255 / 4096 * 16.0588, about 0.9998. The three weights are not
        // normalised, so their sum scales the position.
        const float    weight  = ((float)((v.w[4] >> (8 * k)) & 0xFF) / 4096.0f) * kWeightScale;
        float          p[3];
        TransformByBone(address, x, y, z, p);
        for (int i = 0; i < 3; ++i)
            position[i] += weight * p[i];
    }
    Rotate((v.w[0] >> 8) & 0xFF, v.F(5), v.F(6), v.F(7), normal);
    Store(out, normal, v.w[4], position, v.w[0]);
}

void UpdateSkinOp(t_SkinOpHdr* op, const CMorphTargets* targets, const Morph::CMorphTable& table)
{
    u8*               base = reinterpret_cast<u8*>(op);
    // Copied because the first output quadword lands on the op's header.
    const t_SkinOpHdr h    = *op;
    if (targets)
        MorphPass(base, h, *targets, table);
    // Read leads write by 16 bytes at first, and each block changes that lead by 16 -
    // headerAdvance. The op's data must keep it from falling below zero, or output would cover
    // input not yet read.
    size_t read = sizeof(t_SkinOpHdr), write = 0;
    for (int b = 0; b < h.blockCount; ++b)
    {
        if (read + sizeof(t_SkinBlockHdr) > kScratchBufferBytes || write + 16 > kScratchBufferBytes)
            return;
        t_SkinBlockHdr bh;
        std::memcpy(&bh, base + read, sizeof bh);
        read += sizeof bh;
        const u32 header[4] = {0, 0, 0, bh.vifCode};
        std::memcpy(base + write, header, 16);
        write += bh.headerAdvance;
        const int n = bh.oneBoneCount + bh.threeBoneCount;
        for (int v = 0; v < n; ++v)
        {
            if (read + 32 > kScratchBufferBytes || write + 32 > kScratchBufferBytes)
                return;
            // With a lead of 16 bytes, source and destination overlap by half a vertex, so the
            // input is taken out first.
            u8 vertex[32];
            std::memcpy(vertex, base + read, 32);
            if (v < bh.oneBoneCount)
                SkinOneBone(vertex, base + write);
            else
                SkinThreeBones(vertex, base + write);
            read += 32;
            write += 32;
        }
    }
}
} // namespace SkinOps
