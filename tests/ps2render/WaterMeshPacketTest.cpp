// The water tile's VU1 packet: its layout, the waves patched into it, the
// clients each tile files, and what the transform microcode draws from it.
#include "Vu1Harness.h"
#include "animation/AnimTimer.h"
#include "host/GsTestUtil.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/meshes/WaterMesh.h"
#include "ps2render/meshes/WaterMeshResource.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{
using Water = CWaterMeshResource;

// A mesh whose tile spans the unit square (two grid points each way).
struct Tile
{
    Tile()
    {
        m_pResource       = static_cast<Water*>(m_pMesh->m_pResource);
        m_pResource->m_NX = m_pResource->m_NZ = 2;
        m_pResource->CreatePlatformWaterSurfaces(nullptr);
    }
    ~Tile() { delete m_pMesh; }
    const VuQword* At(int qword) const { return reinterpret_cast<const VuQword*>(m_pResource->Packet()) + qword; }
    // Strip S's first qword.
    int Strip(int s) const { return s == 0 ? 0 : Water::FIRST_STRIP_QW + (s - 1) * Water::STRIP_QW; }
    // The bytes of strip S's first or second index list.
    const u8* Indices(int s, bool second) const
    {
        const int end = Strip(s) + (s == 0 ? Water::FIRST_STRIP_QW : Water::STRIP_QW);
        return reinterpret_cast<const u8*>(At(end - (second ? 4 : 11)));
    }

    CWaterMesh* m_pMesh = new CWaterMesh;
    Water*      m_pResource;
};

// Every grid point at height H (x, z) with normal N (x, z).
void Patch(vector4* patch, float (*h)(float, float), vector3 (*n)(float, float))
{
    for (int k = 0; k < Water::PATCH_POINTS; ++k)
    {
        const float   x = float(k % 17) / 16.0f, z = float(k / 17) / 16.0f;
        const vector3 v = n(x, z);
        patch[k]        = vector4(v.x, v.y, v.z, h(x, z));
    }
}
float   Ripple(float x, float z) { return 0.25f * x * (1.0f - x) + 0.1f * z; }
vector3 Tilted(float x, float z) { return vector3(0.1f * x, 0.9f, -0.2f * z); }
} // namespace

TEST(WaterPacket, OneTileOfSixteenStripsReusingTheLastRowsSlots)
{
    Tile t;
    EXPECT_EQ(t.m_pResource->PacketBytes(), 20384u);
    ASSERT_EQ(t.m_pResource->GetDeferredRender(), &t.m_pResource->m_Deferred);
    EXPECT_EQ(t.m_pResource->m_Deferred.m_Kind, 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.m_pResource->Packet()) % 16, 0u);

    // Strip 0 uploads two rows, every later strip one; the commands say so.
    for (int s : {0, 1, 15})
    {
        const u32 n = s == 0 ? 34 : 17;
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(t.At(t.Strip(s) + c)->y, n) << s << " " << c;
        EXPECT_EQ(t.At(t.Strip(s) + 5)->x, u32(COMMAND_TRANSFORM));
        // The normals' unpack count.
        const int normals = t.Strip(s) + 7 + 1 + int(n * 8 + 15) / 16;
        EXPECT_EQ((t.At(normals)->w >> 16) & 0xFF, n) << s;
    }
    // The kick list of the last strip, and the packet's last MSCAL.
    const int kicks = t.Strip(15) + 54;
    EXPECT_EQ(t.At(kicks)->w, VIF_UnpackV4_32(7, 0));
    EXPECT_EQ(t.At(kicks + 3)->x, u32(COMMAND_SHADOW_KICK));
    EXPECT_EQ(t.At(Water::PACKET_QWORDS - 1)->w, VIF_Mscal(0));

    // Grid vertices: UV, prelit flat normal, position and work slot.
    struct Case
    {
        int row, column;
        u32 slot;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 16, 33}, Case{2, 5, 5}, Case{3, 5, 22}, Case{16, 16, 16}})
    {
        const int k = c.row * 17 + c.column;
        EXPECT_EQ(t.m_pResource->UV(k)[0], float(c.column) / 16.0f) << k;
        EXPECT_EQ(t.m_pResource->UV(k)[1], float(c.row) / 16.0f) << k;
        const VuQword* p = t.m_pResource->Position(k);
        EXPECT_EQ(VU_Float(p->x), float(c.column) / 16.0f) << k;
        EXPECT_EQ(VU_Float(p->z), float(c.row) / 16.0f) << k;
        EXPECT_EQ(p->w, c.slot) << k;
        const VuQword* n = t.m_pResource->Normal(k);
        EXPECT_EQ(n->x, 0x80u);
        EXPECT_EQ(n->y, 0x3F800080u);
        EXPECT_EQ(n->w, 0x3F800080u);
    }

    // Each cell split as (top left, top right, bottom left) and (top right,
    // bottom left, bottom right), the rows alternating between the slots.
    const u8 strip1[] = {17, 18, 0}, strip2[] = {0, 1, 17}, strip1Last[] = {32, 33, 15}, strip2Second[] = {1, 17, 18};
    EXPECT_TRUE(std::equal(strip1, strip1 + 3, t.Indices(1, false)));
    EXPECT_TRUE(std::equal(strip2, strip2 + 3, t.Indices(2, false)));
    EXPECT_TRUE(std::equal(strip1Last, strip1Last + 3, t.Indices(1, false) + 45));
    EXPECT_TRUE(std::equal(strip2Second, strip2Second + 3, t.Indices(2, true)));
}

TEST(WaterPacket, TheWavesArePatchedInPlaceAndTheUVsScaledOnce)
{
    TestMaterialManager   materials;
    ScopedMaterialManager scoped(&materials);
    CBaseTextureStage*    stage = materials.StageOf(1);
    stage->m_Values[1]          = 2.0f;
    stage->m_Values[2]          = 3.0f;
    Tile t;
    t.m_pResource->m_Material   = 1;
    t.m_pResource->m_WaveHeight = 2.0f;
    vector4 patch[Water::PATCH_POINTS];
    Patch(patch, Ripple, Tilted);
    for (int pass = 0; pass < 2; ++pass)
        t.m_pResource->UpdatePlatformWaterSurfaces(patch);
    for (int k : {0, 20, 144, 288})
    {
        const float x = float(k % 17) / 16.0f, z = float(k / 17) / 16.0f;
        EXPECT_FLOAT_EQ(VU_Float(t.m_pResource->Position(k)->y), 2.0f * Ripple(x, z)) << k;
        const VuQword* n = t.m_pResource->Normal(k);
        EXPECT_EQ(n->x, (VU_Bits(0.1f * x) & ~0xFFu) | 0x80u) << k;
        EXPECT_EQ(n->z, (VU_Bits(-0.2f * z) & ~0xFFu) | 0x80u) << k;
        EXPECT_EQ(n->w, 0x3F800080u) << k;
        // Scaled by the first stage, once for both updates.
        EXPECT_EQ(t.m_pResource->UV(k)[0], 2.0f * x) << k;
        EXPECT_EQ(t.m_pResource->UV(k)[1], 3.0f * z) << k;
    }
    // No wave height: flat, while the normals still follow the waves.
    t.m_pResource->m_WaveHeight = 0.0f;
    t.m_pResource->UpdatePlatformWaterSurfaces(patch);
    for (int k = 0; k < Water::PATCH_POINTS; ++k)
        EXPECT_EQ(VU_Float(t.m_pResource->Position(k)->y), 0.0f) << k;
    EXPECT_NEAR(VU_Float(t.m_pResource->Normal(288)->z), -0.2f, 1e-4f);
    EXPECT_EQ(t.m_pResource->UV(288)[0], 2.0f);

    // A rebuilt packet is scaled again on its first update.
    t.m_pResource->CreatePlatformWaterSurfaces(nullptr);
    EXPECT_EQ(t.m_pResource->UV(288)[1], 1.0f);
    t.m_pResource->UpdatePlatformWaterSurfaces(patch);
    EXPECT_EQ(t.m_pResource->UV(288)[1], 3.0f);
}

TEST(WaterPacket, EachTileFilesOneClientWithItsOwnMatrix)
{
    TestMaterialManager   materials;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     renderer;
    ScopedRenderManager   scopedRenderer(&renderer);
    materials.StageOf(2);
    Tile   t;
    Water& r     = *t.m_pResource;
    r.m_Material = 2;
    // Before the surfaces exist nothing is filed.
    matrix4 world;
    world.Identity();
    world.m[0][0] = world.m[2][2] = 4.0f;
    world.SetTranslation(vector3(1.0f, 2.0f, 3.0f));
    renderer.DeferredPreRender();
    r.Render(&world, 0.0f, nullptr);
    EXPECT_EQ(renderer.FirstInstance(), -1);

    r.m_RealVertexCount = 3;
    r.m_pVertices       = std::make_unique<vector3[]>(3);
    r.m_pVertices[1]    = vector3(1.0f, 0.0f, 0.0f);
    r.m_pVertices[2]    = vector3(0.0f, 0.0f, 2.0f);
    CAnimTimer                     timer;
    const std::vector<CAnimTimer*> timers = {&timer};
    renderer.m_GlobalRenderFlags          = 0x30000u;
    r.Render(&world, 1.5f, &timers);
    std::vector<const CDeferredClient*> clients;
    for (int i = renderer.FirstInstance(); i >= 0; i = renderer.Instance(i).m_Next)
        for (const CDeferredClient* b = renderer.Instance(i).m_pFirst; b; b = b->m_pNext)
            clients.push_back(b);
    ASSERT_EQ(clients.size(), 3u);
    std::vector<vector3> at;
    for (const CDeferredClient* c : clients)
    {
        EXPECT_EQ(c->m_pObject, &r.m_Deferred);
        EXPECT_EQ(c->m_Flags, 4);
        EXPECT_EQ(c->m_Int0, 1);
        EXPECT_EQ(c->m_Unset1, 1);
        EXPECT_EQ(c->m_Time, 1.5f);
        EXPECT_EQ(c->m_pTimer, &timer);
        EXPECT_EQ(c->m_NMatrices, 1);
        at.push_back(renderer.m_MatrixPool[c->m_FirstMatrix].GetTranslation());
    }
    // The matrices are distinct: each tile's offset taken through the world.
    std::sort(at.begin(), at.end(), [](const vector3& a, const vector3& b) { return a.x + a.z < b.x + b.z; });
    EXPECT_EQ(at, (std::vector<vector3>{{1, 2, 3}, {5, 2, 3}, {1, 2, 11}}));
    renderer.DeferredPreRender();
}

// The tile through the microcode: local x and z across the screen, the
// height down it, so that a wave moves the surface's edge.
TEST_F(Vu1Test, TheWaterPacketDrawsTheRipplingTileThroughTheMicrocode)
{
    Tile    t;
    vector4 flat[Water::PATCH_POINTS], rippled[Water::PATCH_POINTS];
    Patch(
        flat, [](float, float) { return 0.0f; }, [](float, float) { return vector3(0, 1, 0); });
    Patch(
        rippled, [](float, float z) { return z * z * 0.1f; }, Tilted);

    // Clip space x = 1.5 x - 0.75, y = 1.5 (z + height) - 0.75; the screen
    // 32 pixels a clip unit about the centre: the tile spans 8 to 56. The
    // clipping path draws the lists of 16 triangles in one batch.
    const float one[16] = {1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 1.5f, 0, 0, -0.75f, -0.75f, 0.5f, 1};
    const float two[16] = {32, 0, 0, 0, 0, 32, 0, 0, 0, 0, 1, 0, 32, 32, 100, 1};
    auto        draw    = [&](const vector4* patch)
    {
        t.m_pResource->UpdatePlatformWaterSurfaces(patch);
        gst::SetupDraw();
        const std::vector<unsigned> texels(16, 0xFF20C040u);
        gst::Upload(64, 1, GS_PSMCT32, 0, 0, 4, 4, texels.data(), unsigned(texels.size() * 4));
        std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1), VU_Command(COMMAND_FINISHED),
                                  VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
        b.push_back(VU_AD(REG_ALPHA, 0));
        b.push_back(VU_AD(REG_TEST, gst::TestReg(0, 1, 0, 0, 0, 0, 1)));
        b.push_back(VU_AD(REG_ZBUF, gst::Zbuf(8, 0, true)));
        b.push_back(VU_AD(GS_CLAMP_1, 0));
        b.push_back(VU_AD(GS_TEXFLUSH, 0));
        b.push_back(VU_AD(GS_TEX1_1, 0));
        b.push_back(VU_AD(GS_TEX0_1, gst::Tex0(64, 1, GS_PSMCT32, 2, 2, 1, 0)));
        b.push_back(VU_AD(GS_TEXFLUSH, 0));
        b.push_back(VU_AD(GS_TEXFLUSH, 0));
        b.push_back(VU_Qword(0u));
        RunVu(b);
        SetState(VU_FLAG_CLIP, one, two);
        VU1_ResetTransformCodeStats();
        Feed(t.m_pResource->Packet(), int(t.m_pResource->PacketBytes()));
        const VuTransformCodeStats& stats = VU1_TransformCodeStats();
        EXPECT_EQ(stats.badCommands, 0u);
        EXPECT_EQ(stats.outputOverruns, 0u);
        EXPECT_EQ(stats.runs, 32u);
        return gst::Pixels64();
    };
    auto drawn = [](const std::vector<unsigned>& px, int x, int y) { return (px[size_t(y * 64 + x)] & 0xFFFFFF) != 0; };

    const std::vector<unsigned> still = draw(flat);
    // The whole tile and nothing else: every cell of every strip drawn.
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const bool inside = x >= 8 && x < 56 && y >= 8 && y < 56;
            covered += drawn(still, x, y);
            if (inside != drawn(still, x, y))
                ADD_FAILURE() << x << ", " << y << (inside ? " not drawn" : " drawn");
        }
    EXPECT_EQ(covered, 48 * 48);
    EXPECT_EQ(still[size_t(30 * 64 + 30)] & 0xFFFFFF, 0x20C040u) << "the texture times the prelit 128";

    // The rippled far edge hangs 0.1 x 48 = 4.8 pixels lower.
    const std::vector<unsigned> moved = draw(rippled);
    EXPECT_TRUE(drawn(moved, 30, 59));
    EXPECT_FALSE(drawn(moved, 30, 62));
    EXPECT_FALSE(drawn(still, 30, 59));
    EXPECT_TRUE(drawn(moved, 30, 8));
}
