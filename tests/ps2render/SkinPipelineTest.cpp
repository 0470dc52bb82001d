// Skinning: the skin ops' arithmetic against hand-computed transforms of a
// three-bone rig, morph deltas added before skinning, the scratch-buffer
// pipeline, and the skin FIFO with its progress token.
#include "../support/ScopedGlobals.h"
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "base/CRollingBuffer.h"
#include "base/Iff.h"
#include "base/x_memory.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/SMEM.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "host/vif.h"
#include "lib/IffWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/MorphTargets.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
u32 Bits(float f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
float Float(u32 u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

struct Vtx
{
    u32 w[8];
};

// Position x y z, word 3 passed through, the bone slot's address in byte 2
// of word 4 (its other bytes pass through), the normal.
Vtx OneBone(float x, float y, float z, int slot, float nx, float ny, float nz)
{
    return {
        {Bits(x), Bits(y), Bits(z), 0xC0DE0003u, 0x7700AA11u | (u32)(slot * 4) << 16, Bits(nx), Bits(ny), Bits(nz)}};
}

// Three bone slots (addresses in bytes 1-3 of word 0) and weight bytes
// (bytes 1-3 of word 4); position in words 1-3.
Vtx ThreeBones(const int (&slots)[3], const u8 (&weights)[3], float x, float y, float z, float nx, float ny, float nz)
{
    const u32 w0 = 0x5Au | (u32)(slots[0] * 4) << 8 | (u32)(slots[1] * 4) << 16 | (u32)(slots[2] * 4) << 24;
    const u32 w4 = 0x33u | (u32)weights[0] << 8 | (u32)weights[1] << 16 | (u32)weights[2] << 24;
    return {{w0, Bits(x), Bits(y), Bits(z), w4, Bits(nx), Bits(ny), Bits(nz)}};
}

struct Block
{
    u32              vif;
    std::vector<Vtx> one, three;
};

// An op as the resource holds it: header, then each block's header and
// vertices; its output is each block's header quadword and vertices.
std::vector<u32> MakeOp(const std::vector<Block>& blocks, u16 firstItem = 0)
{
    std::vector<u32> w(4, 0);
    u32              out = 0;
    for (const Block& b : blocks)
    {
        const u32 n = (u32)(b.one.size() + b.three.size());
        w.insert(w.end(), {b.vif, 16u, (u32)b.one.size(), (u32)b.three.size()});
        for (const Vtx& v : b.one)
            w.insert(w.end(), v.w, v.w + 8);
        for (const Vtx& v : b.three)
            w.insert(w.end(), v.w, v.w + 8);
        out += 16 + 32 * n;
    }
    w[0] = (u32)blocks.size() | (u32)firstItem << 16;
    w[1] = (u32)(w.size() / 4);
    w[2] = out / 16;
    w[3] = out;
    return w;
}

// Rows, translation in the fourth: p' = R3 + R0 x + R1 y + R2 z.
const float kBones[3][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1},  // moved by (1, 0, 0)
    {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}, // 90 degrees about z, moved by (0, 2, 0)
    {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 3, 1},  // scaled by 2, moved by (0, 0, 3)
};
// Each bone's transform of (1, 2, 3), by hand.
const float kMoved[3][3] = {{2, 2, 3}, {-2, 3, 3}, {2, 4, 9}};

class Skinning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int k = 0; k < 3; ++k)
            SkinOps::LoadBone(k, kBones[k]);
        HOST_DmaResetAll();
    }
    void TearDown() override
    {
        CDynamicMesh::RemoveSkinFifo();
        HOST_DmaResetAll();
    }

    // Runs one op through UpdateSkinOp in a scratch-sized buffer.
    static std::vector<u32> Skin(const std::vector<u32>& op, const CMorphTargets* targets = nullptr,
                                 const Morph::CMorphTable& table = Morph::CMorphTable())
    {
        std::vector<u32> buffer(SkinOps::kScratchBufferBytes / 4, 0);
        std::memcpy(buffer.data(), op.data(), op.size() * 4);
        SkinOps::UpdateSkinOp(reinterpret_cast<t_SkinOpHdr*>(buffer.data()), targets, table);
        buffer.resize(op[2] * 4);
        return buffer;
    }
};

float Weight(u8 b) { return ((float)b / 4096.0f) * 16.058822631835938f; }

} // namespace

TEST_F(Skinning, VerticesAreTheWeightedTransformsOfTheirBones)
{
    const std::vector<u32> out = Skin(MakeOp({{0x6C018000u,
                                               {OneBone(1, 2, 3, 1, 1, 0, 0)},
                                               {ThreeBones({0, 1, 2}, {255, 0, 0}, 1, 2, 3, 0, 0, 1),
                                                ThreeBones({1, 0, 2}, {128, 64, 63}, 1, 2, 3, 1, 0, 0)}}}));
    // Block header quadword: three zero words and the VIF code.
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 0x6C018000u);

    // One bone: (normal', word 4), (position', word 3).
    const u32* v = &out[4];
    EXPECT_EQ(Float(v[0]), 0.0f);
    EXPECT_EQ(Float(v[1]), 1.0f);
    EXPECT_EQ(v[3], 0x7700AA11u | 4u << 16);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Float(v[4 + i]), kMoved[1][i]) << i;
    EXPECT_EQ(v[7], 0xC0DE0003u);

    // Weight bytes 255, 0, 0: 0.99976 of the first bone's position; the
    // normal by the first bone; (position', word 0) last.
    v = &out[12];
    EXPECT_NEAR(Weight(255), 0.99976f, 1e-5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Float(v[4 + i]), Weight(255) * kMoved[0][i]) << i;
    EXPECT_EQ(Float(v[2]), 1.0f);
    EXPECT_EQ(v[7] & 0xFF, 0x5Au);

    // Three weights; the normal turned by the first bone (bone 1) only.
    v = &out[20];
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Float(v[4 + i]), Weight(128) * kMoved[1][i] + Weight(64) * kMoved[0][i] + Weight(63) * kMoved[2][i],
                    1e-5f)
            << i;
    EXPECT_EQ(Float(v[0]), 0.0f);
    EXPECT_EQ(Float(v[1]), 1.0f);
    EXPECT_EQ(Float(v[2]), 0.0f);
    EXPECT_EQ(v[3] >> 8, 0x33u >> 8 | (u32)128 | 64u << 8 | 63u << 16);
}

namespace
{
class MorphedSkinning : public Skinning
{
protected:
    void SetUp() override
    {
        Skinning::SetUp();
        x_MemoryInit();
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
    }
    void TearDown() override
    {
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        SMEM_KillModule();
        x_MemoryKill();
        Skinning::TearDown();
    }
    // One target, one entry on item 0; TDAT as given.
    static int Load(CMorphTargets& t, const std::string& tdat)
    {
        TOOLS_IffFile file;
        std::string   error;
        EXPECT_TRUE(TOOLS_ParseIffText("form MORP\nchunk TGTS u32 1 1 u16 0 u32 1 s16 1 0 s16 0\nchunk TDAT " + tdat +
                                           "\nend\n",
                                       ".", file, error))
            << error;
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        EXPECT_TRUE(iff.open("targets", bytes.data(), (int)bytes.size()));
        EXPECT_TRUE(iff.seekForm("MORP", 0));
        return t.Load(iff);
    }
};
} // namespace

TEST_F(MorphedSkinning, DeltasMoveTheBindPoseBeforeSkinning)
{
    // Entry 0 changes the block at byte 16 from delta 1 on: one delta for the
    // one-bone vertex (x y z), one for the three-bone vertex (y z w).
    CMorphTargets t;
    ASSERT_EQ(Load(t, "f32 3.1 u16 3 f32 9 9 9 9 1 1 1 0 0 2 0 -4 u16 1 u16 0 16 u32 1 u16 0 0 u32 0"), 1);
    ASSERT_EQ(t.m_entryCount, 1);
    EXPECT_EQ(t.DeltasFrom(t.m_pEntries[0]), 2);
    Morph::CMorphTable     table(1);
    Morph::CMorphSubstream sub;
    sub.m_targetIndex = 0;
    table.Add(sub, t, 0.5f, 0);

    const std::vector<u32> op =
        MakeOp({{0, {OneBone(0.5f, 1.5f, 2.5f, 0, 0, 0, 1)}, {ThreeBones({2, 0, 0}, {255, 0, 0}, 0, 2, 5, 0, 0, 1)}}});
    const std::vector<u32> out = Skin(op, &t, table);
    // (0.5, 1.5, 2.5) + 0.5 (1, 1, 1) = (1, 2, 3) through bone 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Float(out[8 + i]), kMoved[0][i]) << i;
    // (0, 2, 5) + 0.5 (2, 0, -4) = (1, 2, 3) through bone 2, weighted.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Float(out[16 + i]), Weight(255) * kMoved[2][i]) << i;

    // Without the table's pair, or without targets, nothing moves.
    Morph::CMorphTable none(1);
    EXPECT_EQ(Skin(op, &t, none), Skin(op));
    EXPECT_NE(Skin(op, &t, table), Skin(op));
}

TEST_F(MorphedSkinning, TargetDataIsCheckedAgainstItsTables)
{
    struct
    {
        const char* tdat;
        int         result;
        const char* note;
    } cases[] = {
        {"f32 3.1 u16 0 u16 0 u16 0 0 u32 0", 1, "no deltas, no entries"},
        {"f32 3.1 u16 1 f32 1 2 3 4 u16 1 u16 0 16 u32 0 u16 0 0 u32 0", 1, "the last delta first"},
        {"f32 3.0 u16 0 u16 0 u16 0 0 u32 0", 0, "version 3.0"},
        {"f32 3.1 u16 1 f32 1 2 3 4 u16 1 u16 0 16 u32 1 u16 0 0 u32 0", 0, "a first delta past the deltas"},
        {"f32 3.1 u16 1 f32 1 2 3 4 u16 1 u16 0 16 u32 0 u16 0 0 u32 2", 0, "a first entry past the entries"},
        {"f32 3.1 u16 5 f32 1 2 3 4", 0, "deltas shorter than their count"},
    };
    for (const auto& c : cases)
    {
        CMorphTargets t;
        EXPECT_EQ(Load(t, c.tdat), c.result) << c.note;
        if (c.result)
            EXPECT_NE(t.m_pEntries, nullptr) << c.note;
        else
            EXPECT_EQ(t.m_pDeltas, nullptr) << c.note;
    }
    // The last delta first: exactly one delta is there to read.
    CMorphTargets t;
    ASSERT_EQ(Load(t, cases[1].tdat), 1);
    EXPECT_EQ(t.DeltasFrom(t.m_pEntries[0]), 1);
}

TEST_F(Skinning, OpsPassThroughTheScratchBuffersInOrder)
{
    std::vector<std::vector<u32>> ops;
    for (int k = 0; k < 5; ++k)
    {
        std::vector<Block> blocks(1 + k % 2, Block{0x100u + (u32)k, {OneBone((float)k, 1, 2, k % 3, 1, 0, 0)}, {}});
        blocks[0].three.push_back(ThreeBones({0, 1, 2}, {100, 100, 55}, 1, (float)k, 3, 0, 1, 0));
        ops.push_back(MakeOp(blocks));
    }
    for (int count : {0, 1, 2, 3, 5})
    {
        std::vector<std::vector<u32>> inMemory(ops.begin(), ops.begin() + count);
        std::vector<t_SkinOpHdr*>     table;
        std::vector<u32>              expected;
        for (int k = 0; k < count; ++k)
        {
            table.push_back(reinterpret_cast<t_SkinOpHdr*>(inMemory[(size_t)k].data()));
            const std::vector<u32> one = Skin(ops[(size_t)k]);
            expected.insert(expected.end(), one.begin(), one.end());
        }
        std::vector<u32>  output(expected.size() + 4, 0xEEEEEEEEu);
        u8*               at = reinterpret_cast<u8*>(output.data());
        ScopedGlobal<int> in(CDynamicMesh::s_CopiesIn, 0), out(CDynamicMesh::s_CopiesOut, 0);
        CDynamicMesh::RunSkinOps(table.data(), count, at, at + expected.size() * 4, nullptr, Morph::CMorphTable());
        EXPECT_EQ(CDynamicMesh::s_CopiesIn, count);
        EXPECT_EQ(CDynamicMesh::s_CopiesOut, count);
        EXPECT_EQ(at, reinterpret_cast<u8*>(output.data()) + expected.size() * 4) << count;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.begin())) << count;
        EXPECT_EQ(output.back(), 0xEEEEEEEEu) << "nothing past the end";
    }
}

TEST_F(Skinning, TheFifoIsCollectedOnceItsTokenHasPassed)
{
    CDynamicMesh::InstallSkinFifo(1024, 1228800);
    ScopedGlobal<s32> frame(s_Frame, 7);
    ScopedGlobal<int> uploads(CDynamicMesh::s_MicrocodeUploads, 0);
    u8*               a = CDynamicMesh::BeginSkinning(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    EXPECT_EQ(CDynamicMesh::s_CurrentDrawId, 0x8000);
    u8* b = CDynamicMesh::BeginSkinning(100);
    EXPECT_GE(b, a + 100);
    EXPECT_EQ(CDynamicMesh::s_CurrentDrawId, 0x8001);
    EXPECT_EQ(CDynamicMesh::s_MicrocodeUploads, 1) << "once a frame";
    EXPECT_EQ(CDynamicMesh::s_pSkinFifo->GetLiveAllocations(), 2u);

    // The token: a chained CNT tag of one quadword, then MARK with the id.
    DList.Init(0x1000);
    _sceDmaTag* previous = DList.m_LastTag;
    u8*         start    = DList.m_Cursor;
    CDynamicMesh::AddDrawTokenToDlist();
    EXPECT_EQ(DList.m_Cursor, start + 32);
    const _sceDmaTag* tag = reinterpret_cast<const _sceDmaTag*>(start);
    EXPECT_EQ(tag->id, DMA_TAG_CNT);
    EXPECT_EQ(tag->qwc, 1);
    EXPECT_EQ((_sceDmaTag*)tag->link, previous);
    EXPECT_EQ(DList.m_LastTag, tag);
    u32 codes[4];
    std::memcpy(codes, start + 16, 16);
    EXPECT_EQ(codes[0], 0x07008001u);

    // A progress value without its top bit collects nothing.
    const u32 low[4] = {0x07001234u, 0, 0, 0};
    HOST_Vif1Feed(low, 1);
    s_Frame = 8;
    ASSERT_NE(CDynamicMesh::BeginSkinning(16), nullptr);
    EXPECT_EQ(CDynamicMesh::s_pSkinFifo->GetLiveAllocations(), 3u);
    EXPECT_EQ(CDynamicMesh::s_MicrocodeUploads, 2);

    // Once VIF1 has passed the token, everything up to it is released.
    HOST_Vif1Feed(start + 16, 1);
    EXPECT_EQ(HOST_Vif1().mark, 0x8001u);
    ASSERT_NE(CDynamicMesh::BeginSkinning(16), nullptr);
    EXPECT_EQ(CDynamicMesh::s_pSkinFifo->GetLiveAllocations(), 2u);
    EXPECT_EQ(CDynamicMesh::s_MostRecentDrawId, 0x8001);
    DList.Kill();
}

TEST_F(Skinning, AFullFifoSkipsTheInstance)
{
    CDynamicMesh::InstallSkinFifo(4, 1024);
    int made = 0;
    while (CDynamicMesh::BeginSkinning(100) && made < 100)
        ++made;
    EXPECT_EQ(made, 4) << "four records";
    CDynamicMesh::InstallSkinFifo(64, 1024);
    EXPECT_NE(CDynamicMesh::BeginSkinning(1000), nullptr);
    EXPECT_EQ(CDynamicMesh::BeginSkinning(16), nullptr) << "1015 of 1024 bytes taken";
}
