// Skinning through the skin ops and the scratch buffers: three-bone and
// one-bone vertices, with and without morph deltas, and a 60-bone character
// a frame (items are vertices).
#include "animation/MorphTable.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/MorphTargets.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
// Times CDynamicMesh::RunSkinOps on op buffers packed by hand. MakeOps fills each buffer with a
// four-word header and blocks of made-up vertices; Skin collects pointers to the buffers, makes a
// bone palette and, if asked, one morph entry, then uploads the bones and runs the ops in each
// iteration. The buffers are arrays of 32-bit words that mix integers and floats, so floats go in
// as raw bit patterns through Bits. The pointer table refers into the buffers, which must stay
// unchanged while it is used.
u32 Bits(float f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Ops of blocks of 40 vertices (as many blocks as fit a scratch buffer),
// bones from a palette of BONES.
std::vector<std::vector<u32>> MakeOps(int vertices, bool threeBones, int bones)
{
    std::vector<std::vector<u32>> ops;
    int                           made = 0;
    while (made < vertices)
    {
        // Four words are held back for the header, which is filled in once the totals are known.
        std::vector<u32> w(4, 0);
        u32              out = 0, blocks = 0;
        // Room is checked for a full block: 16 bytes of block header and 40 vertices of 32 bytes,
        // 1,296 in all. A shorter last block is held to the same limit.
        while (made < vertices && w.size() * 4 + 16 + 40 * 32 <= SkinOps::kScratchBufferBytes)
        {
            const int n = vertices - made < 40 ? vertices - made : 40;
            // The vertex count goes in the third word for one-bone blocks and in the fourth for
            // three-bone blocks.
            w.insert(w.end(), {0x6C000000u, 16u, threeBones ? 0u : (u32)n, threeBones ? (u32)n : 0u});
            for (int v = 0; v < n; ++v, ++made)
            {
                // Bones count in steps of four: with 60 bones, vertex 61 uses bone 1 and b is 4.
                // Each index is packed into one byte, so a palette may hold at most 64 bones (63 *
                // 4 = 252).
                const u32   b = (u32)(made % bones) * 4;
                const float x = (float)(made % 7), y = (float)(made % 5), z = 1.0f;
                // A three-bone vertex names its bone, the next one (the last wraps round to 0) and
                // its own again, with weights 128 + 100 + 27 = 255.
                if (threeBones)
                    w.insert(w.end(), {b << 8 | ((b + 4) % (u32)(bones * 4)) << 16 | b << 24, Bits(x), Bits(y), Bits(z),
                                       128u << 8 | 100u << 16 | 27u << 24, Bits(0), Bits(0), Bits(1)});
                else
                    w.insert(w.end(), {Bits(x), Bits(y), Bits(z), 0, b << 16, Bits(0), Bits(0), Bits(1)});
            }
            out += 16 + 32 * (u32)n;
            ++blocks;
        }
        // The header holds the block count, the buffer's length in 16-byte units, and the output
        // size in those units and in bytes. One full block gives 1, 82, 81 and 1,296.
        w[0] = blocks;
        w[1] = (u32)(w.size() / 4);
        w[2] = out / 16;
        w[3] = out;
        ops.push_back(w);
    }
    return ops;
}

void Skin(benchmark::State& state, bool threeBones, int vertices, int bones, bool morph)
{
    std::vector<std::vector<u32>> ops = MakeOps(vertices, threeBones, bones);
    std::vector<t_SkinOpHdr*>     table;
    size_t                        outBytes = 0;
    for (auto& op : ops)
    {
        table.push_back(reinterpret_cast<t_SkinOpHdr*>(op.data()));
        // Word 3 is the output size in bytes that MakeOps stored.
        outBytes += op[3];
    }
    std::vector<matrix4> palette((size_t)bones);
    for (int b = 0; b < bones; ++b)
    {
        // Bone b only shifts by b along x; the shift sits in the fourth row.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (float)b, 0, 0, 1};
        std::memcpy(&palette[(size_t)b], m, 64);
    }
    // Morphing: every block's item has one entry of deltas over the block.
    CMorphTargets        targets;
    Morph::CMorphTable   morphs(morph ? 4096 : 0);
    // One delta for each vertex of a full block.
    std::vector<vector4> deltas(40, vector4(0.01f, 0.02f, 0.03f, 0.04f));
    CMorphOp             entry;
    entry.m_blockOffset = 16;
    entry.m_pFirstDelta = deltas.data();
    if (morph)
    {
        targets.m_pDeltas    = deltas.data();
        targets.m_deltaCount = 40;
        targets.m_pEntries   = &entry;
        targets.m_entryCount = 1;
        for (auto& item : morphs.m_items)
        {
            item.m_count      = 1;
            item.m_ids[0]     = 0;
            item.m_weights[0] = 0.5f;
        }
    }
    // 64 bytes more than the ops' own output sizes add up to.
    std::vector<u8> output(outBytes + 64);
    for (auto _ : state)
    {
        CDynamicMesh::UploadBones(palette.data(), bones);
        // Each pass starts again at the front of the output.
        u8* at = output.data();
        CDynamicMesh::RunSkinOps(table.data(), (int)table.size(), at, output.data() + output.size(),
                                 morph ? &targets : nullptr, morphs);
        benchmark::DoNotOptimize(output.data());
    }
    // The targets do not own the bench's arrays.
    targets.m_pDeltas  = nullptr;
    // This one points at entry, a local on the stack.
    targets.m_pEntries = nullptr;
    state.SetItemsProcessed((int64_t)state.iterations() * vertices);
}

void BM_ThreeBoneVertices(benchmark::State& s) { Skin(s, true, 4000, 3, false); }
void BM_OneBoneVertices(benchmark::State& s) { Skin(s, false, 4000, 3, false); }
void BM_ThreeBoneMorphed(benchmark::State& s) { Skin(s, true, 4000, 3, true); }
void BM_Character60Bones(benchmark::State& s) { Skin(s, true, 3000, 60, false); }
} // namespace

BENCHMARK(BM_ThreeBoneVertices);
BENCHMARK(BM_OneBoneVertices);
BENCHMARK(BM_ThreeBoneMorphed);
BENCHMARK(BM_Character60Bones);
