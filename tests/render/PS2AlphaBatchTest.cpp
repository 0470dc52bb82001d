// The console alpha manager's batches for the VU1 microcode, read back as
// DMA packets from the display list: batches of up to 16 triangles of one
// container, material activations only on a change, the key gap, the
// ten-qword header, one REF tag per triangle and the microprogram call.
#include "../support/ScopedGlobals.h"
#include "../support/TestMaterialManager.h"
#include "engine/gfx/SMEM.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/PS2RenderManager.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One DMA tag as the batch walk sees it.
struct Tag
{
    u8          id;
    u16         qwc;
    const void* addr;
    const u32*  data; // the CNT tag's qwords
};

std::vector<Tag> Walk(const u8* from, const u8* to)
{
    std::vector<Tag> out;
    for (const u8* p = from; p < to;)
    {
        const _sceDmaTag* t = reinterpret_cast<const _sceDmaTag*>(p);
        out.push_back({t->id, t->qwc, static_cast<const void*>(t->addr), reinterpret_cast<const u32*>(p + 16)});
        p += 16 + (t->id == DMA_TAG_CNT ? 16 * t->qwc : 0);
    }
    return out;
}

class PS2AlphaBatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SMEM_InitModule(64 * 1024);
        DList.Init(0x20000);
        ASSERT_GE(m_Renderer.m_microCodeId, 0);
        m_A = m_Materials.CreateNewMaterial();
        m_B = m_Materials.CreateNewMaterial();
    }
    void TearDown() override
    {
        DList.Kill();
        SMEM_KillModule();
    }
    // Queues one triangle per key under the container's material; keys are
    // set as given, in queue order.
    void Queue(int material, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Store.push_back(AlphaTriContainer{});
            AlphaTriContainer& c = m_Store.back();
            c.m_Points[1].Set(1.0f, 0.0f, 0.0f);
            c.m_Points[2].Set(0.0f, 1.0f, 0.0f);
            CPS2AlphaManager::BuildTrianglePacket(c);
            m_Alpha.AddAlphaTriContainers(&c, 1, -1, material, 1.0f, 0.0f);
        }
    }
    // Sorts with the given keys (far first) and draws; the batch sizes.
    std::vector<int> Draw(const std::vector<s32>& keys)
    {
        matrix4 view;
        view.Identity();
        EXPECT_TRUE(m_Alpha.PreProcess(view));
        for (size_t i = 0; i < keys.size(); ++i)
            m_Alpha.m_pSortRecords[i].m_Key = keys[i];
        m_Alpha.RadixSortTriangles(m_Alpha.m_pSortRecords, int(keys.size()));
        m_Start = DList.m_Cursor;
        m_Alpha.SystemDraw(view);
        std::vector<int> sizes;
        for (const Tag& t : Walk(m_Start, DList.m_Cursor))
            if (t.id == DMA_TAG_CNT && t.qwc == CPS2AlphaManager::HEADER_QWORDS)
                sizes.push_back(int(t.data[1 * 4 + 1]) / 3); // {32, 3 n, 9, 101}
        return sizes;
    }
    int Activations(int m) const { return static_cast<TestMaterial*>(m_Materials.GetMaterial(m))->m_Activations; }

    TestMaterialManager           m_Materials;
    CPS2RenderManager             m_Renderer;
    ScopedMaterialManager         m_ScopedMaterials{&m_Materials};
    ScopedRenderManager           m_ScopedRenderer{&m_Renderer};
    CPS2AlphaManager              m_Alpha;
    std::deque<AlphaTriContainer> m_Store;
    int                           m_A = -1, m_B = -1;
    u8*                           m_Start = nullptr;
};

TEST_F(PS2AlphaBatches, SeventeenTrianglesOfOneContainerMakeBatchesOf16And1)
{
    Queue(m_A, 17);
    const std::vector<s32> keys(17, 10000000);
    EXPECT_EQ(Draw(keys), (std::vector<int>{16, 1}));
    EXPECT_EQ(Activations(m_A), 1);
}

TEST_F(PS2AlphaBatches, BatchesGatherTheirContainerAcrossOthersWithinTheKeyGap)
{
    struct Case
    {
        const char*      what;
        std::vector<int> containers; // 0: A, 1: B, in sort order
        std::vector<s32> keys;
        std::vector<int> batches;
        int              activationsA, activationsB;
    };
    const Case cases[] = {
        {"A, B, A with close keys", {0, 1, 0}, {300000, 299000, 298000}, {2, 1}, 1, 1},
        {"a key 25001 below the first", {0, 0}, {300000, 274999}, {1, 1}, 1, 0},
        {"a key 25000 below the first", {0, 0}, {300000, 275000}, {2}, 1, 0},
        {"A, B, A far apart", {0, 1, 0}, {300000, 290000, 200000}, {1, 1, 1}, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int k : c.containers)
            Queue(k ? m_B : m_A, 1);
        const int a0 = Activations(m_A), b0 = Activations(m_B);
        EXPECT_EQ(Draw(c.keys), c.batches);
        EXPECT_EQ(Activations(m_A) - a0, c.activationsA);
        EXPECT_EQ(Activations(m_B) - b0, c.activationsB);
        m_Alpha.PostProcess(matrix4());
    }
}

TEST_F(PS2AlphaBatches, ABatchIsItsHeaderARefTagPerTriangleAndTheCall)
{
    Queue(m_A, 2);
    matrix4 placed;
    placed.Identity();
    placed.SetTranslation(vector3(1.0f, 2.0f, 3.0f));
    m_Alpha.m_Groups[0].m_MatrixIndex = m_Alpha.RegisterMatrixForUse(&placed);
    ASSERT_EQ(Draw({500000, 490000}), (std::vector<int>{2}));
    std::vector<Tag> tags = Walk(m_Start, DList.m_Cursor);
    // After the transform information: the texture flush and repeat
    // wrapping, then the batch.
    size_t at = 0;
    while (at < tags.size() && !(tags[at].id == DMA_TAG_CNT && tags[at].qwc == 10))
        ++at;
    ASSERT_GE(at, 1u);
    tags.erase(tags.begin(), tags.begin() + std::ptrdiff_t(at - 1));
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].id, DMA_TAG_CNT);
    EXPECT_EQ(tags[0].qwc, 5);
    EXPECT_EQ(tags[0].data[3], 0x50000004u); // DIRECT 4
    const Tag& h = tags[1];
    ASSERT_EQ(h.id, DMA_TAG_CNT);
    ASSERT_EQ(h.qwc, 10);
    const u32* q = h.data;
    EXPECT_EQ(q[2], 0x01000101u);                                // STCYCL 1/1
    EXPECT_EQ(q[3], 0x6C000000u | (9u * 2 + 9) << 16 | 0x8000u); // UNPACK V4-32, 27 qwords, double-buffered
    const u32 commands[12] = {32, 6, 9, 101, 42, 2, 3, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(q + 4, commands, sizeof commands), 0);
    float translation[4];
    std::memcpy(translation, q + 4 * 7, 16); // matrix row 3 at qword 7
    EXPECT_EQ(translation[0], 1.0f);
    EXPECT_EQ(translation[2], 3.0f);
    u64 fan[2], list[2];
    std::memcpy(fan, q + 4 * 8, 16);
    std::memcpy(list, q + 4 * 9, 16);
    EXPECT_EQ(fan[0] & 0x7FFF, 0u);          // NLOOP 0
    EXPECT_EQ(fan[0] >> 47 & 0x7FF, 0x5Du);  // triangle fan, Gouraud, textured, blended
    EXPECT_EQ(list[0] & 0x7FFF, 6u);         // NLOOP 3 n
    EXPECT_EQ(list[0] >> 47 & 0x7FF, 0x5Bu); // triangle list
    EXPECT_EQ(list[0] >> 60, 3u);            // NREG 3
    EXPECT_EQ(list[1], 0x512u);              // ST, RGBAQ, XYZ2
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(tags[2 + size_t(i)].id, DMA_TAG_REF);
        EXPECT_EQ(tags[2 + size_t(i)].qwc, 9);
    }
    // Far first: the triangle queued first has the larger key.
    EXPECT_EQ(tags[2].addr, static_cast<const void*>(m_Store[0].m_Packet));
    EXPECT_EQ(tags[3].addr, static_cast<const void*>(m_Store[1].m_Packet));
    EXPECT_EQ(tags[4].id, DMA_TAG_CNT);
    EXPECT_EQ(tags[4].qwc, 1);
    EXPECT_EQ(tags[4].data[3], 0x14000000u); // MSCAL 0

    // The triangle's own packet: per vertex texture, colour, position.
    const AlphaTriContainer& t = m_Store[0];
    float                    f[4];
    std::memcpy(f, t.m_Packet[2 * 3 + 2], 16); // vertex 2's position
    EXPECT_EQ(f[1], 1.0f);
    std::memcpy(f, t.m_Packet[0], 16);
    EXPECT_EQ(f[2], 1.0f); // q
}
} // namespace
