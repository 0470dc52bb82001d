// The static mesh instance: the chains it prebuilds per chunk, what a draw
// patches into them and which render group each chain lands in.
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "lib/GeomWriter.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/PostEffects.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Material 0 in subspaces 0 and 1 (one chunk each), material 1 in subspace 1.
TOOLS_DrawMesh InstanceMesh()
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseMaterialLibrary("newmtl A\nflags 1\nnewmtl B\nflags 2\n", mesh.materials, error)) << error;
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 4; ++k)
        {
            TOOLS_DrawVertex v;
            v.p[0] = float(q * 2 + (k & 1));
            v.p[1] = float(k >> 1);
            v.n[2] = 1.0f;
            mesh.vertices.push_back(v);
        }
    const s32 material[3] = {0, 0, 1}, subspace[3] = {0, 1, 1};
    for (u32 q = 0; q < 3; ++q)
    {
        TOOLS_DrawGroup g;
        g.material = material[q];
        g.subspace = subspace[q];
        g.indices  = {4 * q, 4 * q + 1, 4 * q + 3, 4 * q, 4 * q + 3, 4 * q + 2};
        mesh.groups.push_back(g);
    }
    mesh.subspaces = {"a", "b"};
    return mesh;
}

matrix4 At(float x, float y, float z)
{
    matrix4 m;
    m.Identity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

class StaticInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view v;
        v.SetViewport(0, 0, 640, 448);
        v.LookAt(vector3(0, 0, -20), vector3(0, 0, 0), vector3(0, 1, 0), 1);
        m_View = std::make_unique<ScopedGlobal<view>>(*ENG_GetActiveView(), v);
        g_TransInfo.Setup();

        TOOLS_IffNode form;
        std::string   error;
        ASSERT_TRUE(TOOLS_StaticMeshForm(InstanceMesh(), TOOLS_StaticOptions(), form, error)) << error;
        TOOLS_IffFile file;
        file.roots.push_back(form);
        TOOLS_WriteIff(file, m_Bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("mesh", m_Bytes.data(), int(m_Bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        m_Resource             = std::make_unique<CStaticMeshResource>();
        m_Resource->m_MeshType = 1;
        m_Resource->Load(&iff, 0, 0);
        ASSERT_EQ(m_Resource->GetNMaterials(), 2);
        ASSERT_NE(m_Resource->m_pLists[0].m_GlobalMaterial, m_Resource->m_pLists[1].m_GlobalMaterial);
        m_Mesh = std::make_unique<CStaticMesh>(m_Resource.get(), 0);
    }
    void TearDown() override
    {
        m_Mesh.reset();
        m_Resource.reset();
        m_View.reset();
        g_TransInfo.Remove();
    }

    CPS2RenderManager::CPS2Group* Group(int list)
    {
        return static_cast<CPS2RenderManager::CPS2Group*>(
            m_Render.GetGroup(m_Resource->m_pLists[list].m_GlobalMaterial, -1));
    }
    Prebuild::PerGeom& Geom(int list, int chunk) { return m_Mesh->GetPerMaterial(list)->m_pPerGeom[chunk]; }
    // The chain of a group, from its head along the NEXT tags' addresses.
    std::vector<_sceDmaTag*> Chain(int list)
    {
        std::vector<_sceDmaTag*>      heads;
        CPS2RenderManager::CPS2Group* g = Group(list);
        for (_sceDmaTag* t = g->m_head; t && heads.size() < 16;)
        {
            heads.push_back(t);
            if (t + CStaticMesh::CALL_NEXT == g->m_tail)
                break;
            t = static_cast<_sceDmaTag*>(t[CStaticMesh::CALL_NEXT].addr.operator void*());
        }
        return heads;
    }
    void Frame(int frame, int draws, const matrix4& m = At(0, 0, 0))
    {
        ScopedGlobal<s32> flip(s_Frame, frame);
        for (int i = 0; i < draws; ++i)
            m_Mesh->Render(&m);
    }

    std::unique_ptr<ScopedGlobal<view>>  m_View;
    PrintCapture                         m_Printed;
    CPS2MaterialManager                  m_Materials;
    ScopedMaterialManager                m_ScopedMaterials{&m_Materials};
    CPS2RenderManager                    m_Render;
    ScopedRenderManager                  m_ScopedRender{&m_Render};
    std::vector<u8>                      m_Bytes;
    std::unique_ptr<CStaticMeshResource> m_Resource;
    std::unique_ptr<CStaticMesh>         m_Mesh;
};
} // namespace

TEST_F(StaticInstance, ChainsArePrebuiltPerChunkAndParity)
{
    const CStaticMesh::PerMaterial* pm = m_Mesh->GetPerMaterial(0);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->m_NChunks, 2);
    EXPECT_EQ(m_Mesh->GetPerMaterial(2), nullptr);
    for (int parity = 0; parity < 2; ++parity)
    {
        const Prebuild::PerGeom&               geom = Geom(0, 1);
        const Prebuild::WrapperDMATagsEvenOdd* w    = parity ? geom.m_pOdd : geom.m_pEven;
        struct
        {
            u8          id;
            const void* addr;
            int         qwc;
        } const want[5] = {
            {DMA_TAG_REF, parity ? pm->m_pUVOdd : pm->m_pUVEven, 8},
            {DMA_TAG_REF, parity ? pm->m_pFlagsOdd : pm->m_pFlagsEven, 5},
            {DMA_TAG_REF, parity ? geom.m_pContextOdd : geom.m_pContextEven,
             g_ContextInfo.GetMaxPerInstanceDataSize(1) / 16},
            {DMA_TAG_REF, nullptr, 0},
            {DMA_TAG_RET, nullptr, 0},
        };
        ASSERT_EQ(w->m_NSlots, 5);
        for (int s = 0; s < 5; ++s)
        {
            SCOPED_TRACE(testing::Message() << "parity " << parity << " slot " << s);
            EXPECT_EQ(w->m_pSlots[s]->id, want[s].id);
            EXPECT_EQ(w->m_pSlots[s]->addr.operator void*(), want[s].addr);
            EXPECT_EQ(w->m_pSlots[s]->qwc, want[s].qwc);
        }
        EXPECT_EQ(w->m_pFirst, w->m_pSlots[0]);
        EXPECT_EQ(w->m_pLast, w->m_pSlots[4]);

        ASSERT_EQ(geom.m_CallBlocks.size(), 1u);
        const _sceDmaTag* call   = geom.m_CallBlocks[0] + CStaticMesh::CALL_ODD * parity;
        const u8          ids[4] = {DMA_TAG_CALL, DMA_TAG_REF, DMA_TAG_CALL, DMA_TAG_NEXT};
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(call[t].id, ids[t]) << t;
        EXPECT_EQ(call[CStaticMesh::CALL_WRAPPER].addr.operator void*(), w->m_pFirst);
        EXPECT_EQ(call[CStaticMesh::CALL_CLIP].addr.operator void*(), nullptr);
    }
    // The context buffers of different chunks never overlap.
    EXPECT_GE(Geom(0, 1).m_pContextEven - Geom(0, 0).m_pContextOdd, g_ContextInfo.GetMaxPerInstanceDataSize(1));
}

TEST_F(StaticInstance, ADrawHandsEachShownChunkToItsMaterialsGroup)
{
    Frame(4, 1);
    const std::vector<_sceDmaTag*> chain = Chain(0);
    ASSERT_EQ(chain.size(), 2u);
    for (int k = 0; k < 2; ++k)
    {
        const Prebuild::PerGeom&              geom  = Geom(0, k);
        const CStaticMeshResource::GeomChunk& chunk = m_Resource->m_pLists[0].m_pChunks[k];
        EXPECT_EQ(chain[size_t(k)], geom.m_CallBlocks[0]); // even frame: tags 0-3
        EXPECT_EQ(geom.m_pEven->m_pSlots[CStaticMesh::SLOT_PACKET]->addr.operator void*(), chunk.m_pPacket);
        EXPECT_EQ(geom.m_pEven->m_pSlots[CStaticMesh::SLOT_PACKET]->qwc, chunk.m_PacketSize / 16);
        EXPECT_EQ(geom.m_pEven->m_pSlots[CStaticMesh::SLOT_UV]->qwc, 0);
        const _sceDmaTag* call = geom.m_CallBlocks[0];
        EXPECT_EQ(call[CStaticMesh::CALL_TRANS].addr.operator void*(), m_Mesh->m_TransEven[0]);
        EXPECT_EQ(call[CStaticMesh::CALL_TRANS].qwc, m_Mesh->m_TransInfoSize / 16);
        EXPECT_GT(m_Mesh->m_TransInfoSize, 0);
        EXPECT_EQ(call[CStaticMesh::CALL_CLIP].addr.operator void*(),
                  g_TransInfo.GetSetClipAndShadowPacket(1, 1, 0, 0));
        EXPECT_NE(g_TransInfo.GetSetClipAndShadowPacket(1, 1, 0, 0), nullptr);
    }
    EXPECT_EQ(Group(0)->m_tail, Geom(0, 1).m_CallBlocks[0] + CStaticMesh::CALL_NEXT);
    EXPECT_EQ(Chain(1).size(), 1u);
    // The runtime flags of each list: lit (material flag bit 0) or not.
    u32 flags[2];
    std::memcpy(&flags[0], m_Mesh->GetPerMaterial(0)->m_pFlagsEven + 48, 4);
    std::memcpy(&flags[1], m_Mesh->GetPerMaterial(1)->m_pFlagsEven + 48, 4);
    EXPECT_EQ(flags[0], 0x8u);
    EXPECT_EQ(flags[1], 0x2u);
    EXPECT_EQ(m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_DRAWN], 6);
    EXPECT_EQ(g_ClipResult & 0x1FFFF, 0x10002u);
    EXPECT_EQ(m_Resource->m_pLastInstance, m_Mesh.get());

    // A hidden subspace hands nothing on and counts nothing.
    _sceDmaTag *head, *tail;
    Group(0)->Render(&head, &tail);
    Group(1)->Render(&head, &tail);
    const int b = 1;
    m_Mesh->HideSubspaces(1, &b);
    Frame(5, 1);
    ASSERT_EQ(Chain(0).size(), 1u);
    EXPECT_EQ(Chain(0)[0], Geom(0, 0).m_CallBlocks[0] + CStaticMesh::CALL_ODD);
    EXPECT_EQ(Group(1)->m_head, nullptr);
    EXPECT_EQ(m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_DRAWN], 8);
}

// Triangle counts come from files: a damaged huge count wraps the counters
// as the resource's totals wrap, drawn or culled.
TEST_F(StaticInstance, AHugeTriangleCountWrapsTheCounters)
{
    const s32 huge                                            = s32(0x7FFFFFF0u);
    m_Resource->m_pLists[0].m_pChunks[0].m_Triangles          = huge;
    m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_DRAWN] = huge;
    Frame(4, 1);
    // Two of the huge count and the other two chunks' two triangles each.
    EXPECT_EQ(u32(m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_DRAWN]), 2u * 0x7FFFFFF0u + 4u);

    m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_CULLED] = huge;
    m_Resource->m_TriangleTotal                                = huge;
    Frame(5, 1, At(0, 0, -5000));
    EXPECT_EQ(u32(m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_CULLED]), 2u * 0x7FFFFFF0u);
}

TEST_F(StaticInstance, EachDrawOfAFrameOwnsItsBuffersAndTheyAreReused)
{
    Frame(6, 3);
    EXPECT_EQ(m_Mesh->m_DrawIndex, 2);
    EXPECT_EQ(m_Mesh->m_TransEven.size(), 3u);
    EXPECT_EQ(m_Mesh->m_TransOdd.size(), 3u);
    ASSERT_EQ(Geom(1, 0).m_CallBlocks.size(), 3u);
    // The group holds three chains of chunk (1, 0), each through its own
    // call block and transform buffer.
    const std::vector<_sceDmaTag*> chain = Chain(1);
    ASSERT_EQ(chain.size(), 3u);
    for (size_t d = 0; d < 3; ++d)
    {
        EXPECT_EQ(chain[d], Geom(1, 0).m_CallBlocks[d]);
        EXPECT_EQ(chain[d][CStaticMesh::CALL_TRANS].addr.operator void*(), m_Mesh->m_TransEven[d]);
    }
    const std::vector<_sceDmaTag*> blocks = Geom(1, 0).m_CallBlocks;
    const std::vector<u8*>         trans  = m_Mesh->m_TransOdd;
    Frame(7, 2);
    EXPECT_EQ(m_Mesh->m_DrawIndex, 1);
    EXPECT_EQ(Geom(1, 0).m_CallBlocks, blocks);
    EXPECT_EQ(m_Mesh->m_TransOdd, trans);
    EXPECT_EQ(m_Mesh->m_pCurrentTrans, trans[1]);
}

TEST_F(StaticInstance, ACulledMeshCountsItsTrianglesAndTouchesNoChain)
{
    Frame(8, 1, At(0, 0, -5000));
    EXPECT_EQ(m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_CULLED], 6);
    EXPECT_EQ(m_Render.m_TriangleCounters[CStaticMesh::TRIANGLES_DRAWN], 0);
    EXPECT_EQ(g_ClipResult, 0u);
    EXPECT_EQ(Group(0)->m_head, nullptr);
    EXPECT_EQ(Group(1)->m_head, nullptr);
    EXPECT_EQ(m_Mesh->m_LastPageFlip, -1);
    EXPECT_EQ(Geom(0, 0).m_pEven->m_pSlots[CStaticMesh::SLOT_PACKET]->addr.operator void*(), nullptr);
}

TEST_F(StaticInstance, OpacityAndSubstitutionChooseTheGroup)
{
    struct
    {
        float visibility;
        bool  drawn;
    } const cases[] = {{0.003f, false}, {0.004f, true}, {1.0f, true}, {0.0f, false}};
    int frame       = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.visibility);
        m_Mesh->SetMaterialVisibility(0, c.visibility);
        Frame(frame++, 1);
        EXPECT_EQ(Group(0)->m_head != nullptr, c.drawn);
        EXPECT_NE(Group(1)->m_head, nullptr);
        _sceDmaTag *head, *tail;
        Group(0)->Render(&head, &tail);
        Group(1)->Render(&head, &tail);
    }

    // A forced material takes every list into its group.
    m_Mesh->SetMaterialVisibility(0, 1.0f);
    m_Mesh->ForceMaterial(m_Resource->m_pLists[1].m_GlobalMaterial);
    Frame(frame++, 1);
    EXPECT_EQ(Group(0)->m_head, nullptr);
    EXPECT_EQ(Chain(1).size(), 3u);
}

TEST_F(StaticInstance, WorldPointLightTestsACopyOfTheSphere)
{
    m_Resource->m_MaterialMeshType = MESH_TYPE_WORLD;
    ASSERT_GT(m_Resource->m_NSpheres, 0);
    const vector4 sphere        = m_Resource->m_pSpheres[0];
    m_Resource->m_pLastInstance = m_Mesh.get();
    LightParameters& lp         = m_Mesh->m_LightParameters;
    lp.m_UsePointLight          = 1;
    const matrix4 m             = At(100, 0, 0);
    struct
    {
        vector4 light;
        bool    hit;
    } const cases[] = {
        {vector4(sphere.x + 100 + sphere.w + 0.5f, sphere.y, sphere.z, 1.0f), true},  // radius 1 reaches in
        {vector4(sphere.x + 100 + sphere.w + 2.0f, sphere.y, sphere.z, 1.0f), false}, // just out of reach
        {vector4(sphere.x + 100, sphere.y, sphere.z, 0.0f), false},                   // no range term
    };
    for (const auto& c : cases)
    {
        lp.m_LightDirections[0] = c.light;
        ScopedGlobal<u32> clip(g_ClipResult, 2);
        for (int twice = 0; twice < 2; ++twice)
        {
            m_Resource->Render(&m, 0.0f, nullptr);
            EXPECT_EQ((g_ClipResult & 0x1000000) != 0, c.hit);
        }
        EXPECT_EQ(m_Resource->m_pSpheres[0].x, sphere.x);
    }
}

TEST_F(StaticInstance, ClippingCarriesTheViewsConstantsAndTheScale)
{
    // The scale is the longest of the matrix's first three rows.
    matrix4 m = At(1, -2, 3);
    m.m[1][1] = 3.0f;
    m.m[0][1] = 0.5f;
    Frame(20, 1, m);
    float nearZ, farZ, fx, fy, a, b, c, d;
    ENG_GetActiveView()->GetZLimits(nearZ, farZ);
    ENG_GetActiveView()->GetFrustum(fx, fy);
    ENG_GetActiveView()->GetSphereVisConstants(a, b, c, d);
    const vector4 want[3] = {vector4(a, b, nearZ, 3.0f), vector4(fx, fy, farZ, 8.0f), vector4(d, d, c, 0.0f)};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ((&g_TransInfo.m_frustumInfo[r].x)[k], (&want[r].x)[k]) << r << ", " << k;
    EXPECT_EQ(g_TransInfo.m_sendFrustum, 1);
    // The world-to-object matrix undoes the object's.
    const vector3 p = g_TransInfo.m_worldToLocal.TransformPoint(m.TransformPoint(vector3(1, 2, 3)));
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
}

// The per-instance packet carries the published post-effect constants, the
// highest first as far as the count goes, and nothing of them otherwise.
TEST_F(StaticInstance, ADrawCarriesPostConstantsOnlyWhilePublished)
{
    using Post = CPostEffectOrderedRenderClient;
    // Whether the packet holds the four floats as one quadword.
    auto Holds = [this](float x, float y, float z, float w)
    {
        const float row[4] = {x, y, z, w};
        for (int q = 0; q < m_Mesh->m_TransInfoSize / 16; ++q)
            if (std::memcmp(m_Mesh->m_pCurrentTrans + 16 * q, row, 16) == 0)
                return true;
        return false;
    };
    Post::SetNCurrentConstants(2);
    Post::SetCurrentConstants(0.125f, -0.25f, 0.4f, 1.0f, 0);
    Post::SetCurrentConstants(3.5f, 0.0f, 0.0f, 0.5f, 1);
    Post::SetCurrentConstants(7.0f, 7.0f, 7.0f, 7.0f, 2); // beyond the count
    Frame(10, 1);
    const int published = m_Mesh->m_TransInfoSize;
    EXPECT_TRUE(Holds(0.125f, -0.25f, 0.4f, 1.0f));
    EXPECT_TRUE(Holds(3.5f, 0.0f, 0.0f, 0.5f));
    EXPECT_FALSE(Holds(7.0f, 7.0f, 7.0f, 7.0f));

    Post::ClearCurrentConstants();
    Post::SetNCurrentConstants(0);
    Frame(11, 1);
    EXPECT_FALSE(Holds(0.125f, -0.25f, 0.4f, 1.0f));
    EXPECT_EQ(published - m_Mesh->m_TransInfoSize, 5 * 16); // a command, a header, three vectors
}

// A list whose material has a scrolling stage sends its offsets in its UV
// packet (the wrapper's first tag carries it, per frame parity); a still
// list's first tag carries nothing.
TEST_F(StaticInstance, AScrollingMaterialsListSendsItsOffsetsInItsUVPacket)
{
    CBaseMaterial* m = m_Materials.GetMaterial(m_Resource->m_pLists[0].m_GlobalMaterial);
    ASSERT_NE(m, nullptr);
    m->SetNTextureStages(1);
    uv_mod& mod               = m->GetStage(0)->m_UVMod;
    mod.m_Type                = uv_mod::TYPE_ANIMATED;
    mod.m_Waveform            = uv_mod::WAVE_RISING;
    mod.m_PeriodU             = 2.0f; // half way at one second
    mod.m_PeriodV             = 4.0f; // a quarter
    mod.m_Amplitude           = 1.0f;
    m_Materials.m_CurrentTime = 1.0f;
    for (int frame : {4, 5})
    {
        Frame(frame, 1);
        const bool                      odd = frame & 1;
        const CStaticMesh::PerMaterial* pm  = m_Mesh->GetPerMaterial(0);
        for (int k = 0; k < 2; ++k)
        {
            const Prebuild::WrapperDMATagsEvenOdd* w = odd ? Geom(0, k).m_pOdd : Geom(0, k).m_pEven;
            EXPECT_EQ(w->m_pSlots[CStaticMesh::SLOT_UV]->qwc, 8) << frame << " chunk " << k;
        }
        const VuQword* uv = reinterpret_cast<const VuQword*>(odd ? pm->m_pUVOdd : pm->m_pUVEven);
        EXPECT_EQ(uv[1].x, u32(COMMAND_SET_UVTRANS_INFO_AND_FINISH));
        EXPECT_FLOAT_EQ(VU_Float(uv[3].x), 0.5f);
        EXPECT_FLOAT_EQ(VU_Float(uv[3].y), 0.25f);
        const Prebuild::WrapperDMATagsEvenOdd* still = odd ? Geom(1, 0).m_pOdd : Geom(1, 0).m_pEven;
        EXPECT_EQ(still->m_pSlots[CStaticMesh::SLOT_UV]->qwc, 0) << "the still list";
    }
}

// An environment-mapped first stage (texture mode 16 or 20) draws its list
// self-illuminated instead of lit; any other mode keeps the lighting.
TEST_F(StaticInstance, AnEnvironmentMappedFirstStageDrawsSelfIlluminated)
{
    CBaseMaterial* m = m_Materials.GetMaterial(m_Resource->m_pLists[0].m_GlobalMaterial);
    ASSERT_NE(m, nullptr);
    m->SetNTextureStages(1);
    const struct
    {
        u32 mode, flags;
    } cases[] = {{16, 0x100}, {20, 0x100}, {19, 0x8}, {0, 0x8}};
    int frame = 4;
    for (const auto& c : cases)
    {
        m->GetStage(0)->m_Setting6 = c.mode & 0x3F;
        Frame(frame, 1);
        const CStaticMesh::PerMaterial* pm    = m_Mesh->GetPerMaterial(0);
        const VuQword*                  flags = reinterpret_cast<const VuQword*>(pm->m_pFlagsEven);
        EXPECT_EQ(flags[1].x, u32(COMMAND_SET_RUNTIME_FLAGS_AND_FINISH));
        EXPECT_EQ(flags[3].x & 0x10E, c.flags) << "mode " << c.mode;
        frame += 2;
    }
}

namespace
{
// The depth and alpha tests of context 0 in a chunk's per-instance changes:
// Z test on (GEQUAL), Z written (no ZMSK), alpha reference.
struct ContextTests
{
    bool zTest, zWrite;
    int  reference;
};
ContextTests ChangedTests(const u8* changes)
{
    const VuQword* q = reinterpret_cast<const VuQword*>(changes);
    // Header, a command a context (the first names its block at n + 1), the
    // end command, then context 0's ALPHA, TEST and ZBUF.
    const u32 n    = q[1].y - 1;
    const u64 test = u64(q[n + 3].x) | u64(q[n + 3].y) << 32;
    const u64 zbuf = u64(q[n + 4].x) | u64(q[n + 4].y) << 32;
    return {((test >> 17) & 3) == 2, ((zbuf >> 32) & 1) == 0, int((test >> 4) & 0xFF)};
}
} // namespace

// A list's passes test and write depth by its material's draw mode:
// opaque (0) as the whole mesh does, punch-through (1) always with a
// reference of 1, translucent (2) testing but writing only where the
// manager writes and the material does not add; any other mode keeps what
// the context held.
TEST_F(StaticInstance, TheMaterialsDrawModeSetsTheListsDepthAndAlphaTests)
{
    CBaseMaterial* m = m_Materials.GetMaterial(m_Resource->m_pLists[0].m_GlobalMaterial);
    ASSERT_NE(m, nullptr);
    m->SetNTextureStages(1);
    const u32         flags = m->m_Flags;
    ScopedGlobal<u32> managerFlags(m_Render.m_GlobalRenderFlags, m_Render.m_GlobalRenderFlags);
    const struct
    {
        s16          mode;
        u32          manager; // the render manager's Z bits
        bool         additive;
        ContextTests want;
    } cases[] = {
        {0, 0x30000, false, {true, true, 50}},  {0, 0x10000, false, {false, false, 50}},
        {1, 0x00000, false, {true, true, 1}},   {2, 0x30000, false, {true, true, 0}},
        {2, 0x30000, true, {true, false, 0}},   {2, 0x20000, false, {true, false, 0}},
        {3, 0x30000, false, {true, false, 50}}, {-1, 0x30000, false, {true, false, 50}},
    };
    int frame = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " manager " << std::hex << c.manager << " additive "
                                        << c.additive);
        m->m_Kind                    = c.mode;
        m->m_Flags                   = c.additive ? flags | CPS2Material::FLAG_ADDITIVE : flags;
        m_Render.m_GlobalRenderFlags = c.manager;
        // What the context held before: a reference and no Z writes.
        g_ContextInfo.SetPunchRef(0, 50);
        g_ContextInfo.SetZFillOnOff(0);
        Frame(frame, 1);
        for (int k = 0; k < 2; ++k)
        {
            const ContextTests got = ChangedTests(Geom(0, k).m_pContextEven);
            EXPECT_EQ(got.zTest, c.want.zTest) << "chunk " << k;
            EXPECT_EQ(got.zWrite, c.want.zWrite) << "chunk " << k;
            EXPECT_EQ(got.reference, c.want.reference) << "chunk " << k;
        }
        _sceDmaTag *head, *tail;
        Group(0)->Render(&head, &tail);
        Group(1)->Render(&head, &tail);
        frame += 2;
    }
    m->m_Flags = flags;
}

// World geometry's lists take the level lighting, and the point light's bit
// with it while the last instance has one; the point light's hit on the
// first sphere chooses the clip-and-shadow packet. Other meshes are lit or
// not by their material.
TEST_F(StaticInstance, WorldListsTakeTheLevelLightingAndThePointLightsHit)
{
    ASSERT_GT(m_Resource->m_NSpheres, 0);
    const vector4 sphere = m_Resource->m_pSpheres[0];
    const struct
    {
        bool    world;
        vector4 light; // light 0: position and 1 / range
        u32     flags;
        bool    hit;
    } cases[] = {
        {true, vector4(sphere.x, sphere.y, sphere.z, 1.0f), 0x804, true},
        {true, vector4(sphere.x + sphere.w + 5.0f, sphere.y, sphere.z, 1.0f), 0x804, false},
        {false, vector4(sphere.x, sphere.y, sphere.z, 1.0f), 0x8, false},
    };
    int frame = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "world " << c.world << " hit " << c.hit);
        m_Resource->m_MaterialMeshType                 = c.world ? MESH_TYPE_WORLD : MESH_TYPE_STATIC;
        m_Mesh->m_LightParameters.m_LightDirections[0] = c.light;
        Frame(frame, 1);
        const VuQword* flags = reinterpret_cast<const VuQword*>(m_Mesh->GetPerMaterial(0)->m_pFlagsEven);
        EXPECT_EQ(flags[3].x, c.flags);
        EXPECT_EQ((g_ClipResult >> 24) != 0, c.hit);
        const _sceDmaTag* call = Geom(0, 0).m_CallBlocks[0];
        EXPECT_EQ(call[CStaticMesh::CALL_CLIP].addr.operator void*(),
                  g_TransInfo.GetSetClipAndShadowPacket(1, 1, c.hit ? 1 : 0, 0));
        _sceDmaTag *head, *tail;
        Group(0)->Render(&head, &tail);
        Group(1)->Render(&head, &tail);
        frame += 2;
    }
}

// The file flags choose the environment-map matrix (bit 1) and the UV
// specular information (bit 0) that each draw's transform information sends.
TEST_F(StaticInstance, TheFileFlagsChooseTheEnvironmentMapAndSpecularInformation)
{
    int frame = 60;
    for (u32 fileFlags : {0u, 1u, 2u, 3u})
    {
        m_Resource->m_FileFlags = fileFlags;
        Frame(frame, 1);
        EXPECT_EQ(g_TransInfo.m_sendEnvMap, (fileFlags & 2) ? 1 : 0) << fileFlags;
        EXPECT_EQ(g_TransInfo.m_sendUVSpecular, (fileFlags & 1) ? 1 : 0) << fileFlags;
        _sceDmaTag *head, *tail;
        Group(0)->Render(&head, &tail);
        Group(1)->Render(&head, &tail);
        frame += 2;
    }
}
