// The skinned mesh's drawing: the chains an instance hands to the render
// groups, and what they draw when run through the transform microcode.
#include "Vu1Harness.h"
#include "base/Iff.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/SkinnedReader.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "render/LightManager.h"
#include "render/PostEffects.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/Vu1ChainDraw.h"
#include "world/Light.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Transforms three vertices and kicks their triangle; the position's w is
// given whole, as the skinned output carries it.
std::vector<u64> KickedPositions(const u32 (&w)[3])
{
    for (u32 q = VU_MEM_POSITIONS; q < VU_MEM_STQ + 50; ++q)
        VuMem(q) = VuQword{0, 0, 0, 0};
    GifRecorder          rec;
    std::vector<VuQword> b        = {VU_Command(COMMAND_TRANSFORM, 3, 8),
                                     VU_Command(COMMAND_KICK, 1, 4, VU_MEM_STQ),
                                     VU_Command(COMMAND_FINISHED),
                                     VU_Command(COMMAND_FINISHED),
                                     VU_GifTag(3, true, true, 0x5B, 0, 3, 0x512),
                                     VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512),
                                     VuQword{0, 1, 2, 0},
                                     VU_Qword(0u)};
    const float          xy[3][2] = {{10, 20}, {30, 20}, {10, 40}};
    for (int v = 0; v < 3; ++v)
    {
        PutVertex(b, 0, 0, VuQword{128, 128, 128, 128}, xy[v][0], xy[v][1], 1, 0);
        b.back().w = w[v];
    }
    RunVu(b);
    return rec.ValuesOf(REG_XYZ2);
}
} // namespace

TEST_F(Vu1Test, AThreeBoneVertexsSlotIsTheLowByteOfItsPositionsW)
{
    SetState(0);
    const u32              plain[3] = {0, 1, 2};
    const std::vector<u64> expected = KickedPositions(plain);
    ASSERT_EQ(expected.size(), 3u);
    // A three-bone vertex's skinned position keeps word 0 of its input:
    // the slot in byte 0, whatever the bytes above it hold.
    const u32 skinned[3] = {0x0C080400u, 0x01010101u, 0xFFFFFF02u};
    EXPECT_EQ(KickedPositions(skinned), expected);
    EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
}

namespace
{
// Two quads facing +z: a base on bone "base" (y 0 to 1) and an arm on bone
// "arm" (y 1 to 3) whose lower corners are weighed by both bones.
const char* kArmObj     = R"(mtllib arm.mtl
v -1 0 0
v 1 0 0
v 1 1 0
v -1 1 0
v -0.5 1 0
v 0.5 1 0
v 0.5 3 0
v -0.5 3 0
usemtl Plain
g base
f 1 2 3 4
g arm
f 5 6 7 8
)";
const char* kArmRig     = "bone base - 0 0 0\nbone arm base 0 1 0\n";
const char* kArmWeights = "w 5 base 0.5 arm 0.5\nw 6 base 0.5 arm 0.5\n";
const char* kArmMorphs  = "target wide\nd 7 1 0 0\nd 8 -1 0 0\n";

class DynamicDraws : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_DmaResetAll();
        g_TransInfo.Setup();
        CDynamicMesh::InstallSkinFifo(1024, 1228800);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "arm.mtl", "newmtl Plain\n", 13));
        TOOLS_DrawMesh mesh;
        TOOLS_Rig      rig;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kArmObj, m_Dir.Path(), mesh, error)) << error;
        ASSERT_TRUE(TOOLS_ParseRig(kArmRig, rig, error)) << error;
        ASSERT_TRUE(TOOLS_ParseMorphList(kArmMorphs, rig.targets, error)) << error;
        ASSERT_TRUE(TOOLS_ParseWeightList(kArmWeights, rig, rig.weights, error)) << error;
        rig.lods = {0.0f, 50.0f};
        TOOLS_IffNode form;
        ASSERT_TRUE(TOOLS_DynamicMeshForm(mesh, rig, form, error)) << error;
        TOOLS_IffFile file;
        file.roots.push_back(form);
        TOOLS_WriteIff(file, m_Bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("arm", m_Bytes.data(), int(m_Bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        m_Resource.m_MeshType = 2;
        m_Resource.Load(&iff, 0, 0);
        ASSERT_TRUE(m_Resource.IsDrawable());
    }
    void TearDown() override
    {
        CDynamicMesh::RemoveSkinFifo();
        g_TransInfo.Remove();
        HOST_DmaResetAll();
    }

    // Bone matrices with the arm turned ANGLE about z at its joint (0, 1).
    static void Pose(CDynamicMesh& mesh, float angle)
    {
        mesh.m_pEvaluatedMatrices[0].Identity();
        matrix4& m = mesh.m_pEvaluatedMatrices[1];
        m.Identity();
        const float c = std::cos(angle), s = std::sin(angle);
        m.m[0][0] = c, m.m[0][1] = s, m.m[1][0] = -s, m.m[1][1] = c;
        // About the joint: p' = R (p - j) + j.
        m.m[3][0] = s * 1.0f, m.m[3][1] = 1.0f - c * 1.0f;
    }

    // Draws MESH once in a new frame and runs what the groups hold.
    std::vector<unsigned> DrawFrame(CDynamicMesh& mesh)
    {
        mesh.m_LightParameters.m_LightColors[3] = vector4(128, 128, 128, 128);
        Vu1ChainDraw::SetScreen();
        ScopedGlobal<s32> frame(s_Frame, ++m_Frame);
        matrix4           identity;
        identity.Identity();
        mesh.Render(&identity);
        Vu1ChainDraw::Begin(0xFF00FF00u);
        VU1_ResetTransformCodeStats();
        m_Chains = Vu1ChainDraw::RunGroups(m_Render);
        return gst::Pixels64();
    }

    TempDir               m_Dir;
    std::vector<u8>       m_Bytes;
    PrintCapture          m_Printed;
    CPS2MaterialManager   m_Materials;
    ScopedMaterialManager m_ScopedMaterials{&m_Materials};
    CPS2RenderManager     m_Render;
    ScopedRenderManager   m_ScopedRender{&m_Render};
    CDynamicMeshResource  m_Resource;
    int                   m_Chains = 0;
    s32                   m_Frame  = 100;
};
} // namespace

namespace
{
// The coverage of the instance's last skinning drawn directly: its
// triangles, read back from the skin FIFO, placed as the test screen places
// them, in one flat colour.
std::vector<bool> DirectCoverage(const CDynamicMesh& mesh)
{
    gst::SetupDraw();
    gst::Reg(GS_PRIM, gst::kPrimTri);
    gst::Reg(GS_RGBAQ, gst::Rgbaq(255, 255, 255, 128));
    for (const TOOLS_SkinnedChunk& c : TOOLS_ReadSkinned(*mesh.Resource(), mesh.m_pSkinOutput, mesh.m_lod))
        for (const vector3& p : c.positions)
            gst::Reg(GS_XYZ2, gst::Xyz(32.0 + Vu1ChainDraw::kPixelsPerUnit * p.x,
                                       32.0 - Vu1ChainDraw::kPixelsPerUnit * (p.y - Vu1ChainDraw::kCentreY), 1));
    std::vector<bool> covered;
    for (unsigned v : gst::Pixels64())
        covered.push_back(v != 0);
    return covered;
}

int Differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

std::vector<bool> Covered(const std::vector<unsigned>& pixels)
{
    std::vector<bool> covered;
    for (unsigned v : pixels)
        covered.push_back((v & 0xFFFFFF) != 0);
    return covered;
}
} // namespace

// The chain the instance handed to its group, run through the microcode,
// covers the pixels its skinned triangles cover when drawn directly (edge
// pixels may differ); turning the arm's bone moves them.
TEST_F(DynamicDraws, TheHandedChainDrawsTheSkinnedTriangles)
{
    CDynamicMesh mesh(&m_Resource);
    struct Case
    {
        const char* name;
        float       angle;
    } cases[] = {{"straight", 0.0f}, {"turned", 0.8f}};
    std::vector<std::vector<bool>> drawn;
    for (const Case& c : cases)
    {
        Pose(mesh, c.angle);
        const std::vector<bool> chained = Covered(DrawFrame(mesh));
        EXPECT_EQ(m_Chains, 1) << c.name;
        EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u) << c.name;
        const std::vector<bool> direct = DirectCoverage(mesh);
        int                     count  = 0;
        for (bool b : direct)
            count += b;
        EXPECT_GT(count, 150) << c.name;
        EXPECT_LT(Differing(chained, direct), count / 10) << c.name;
        drawn.push_back(chained);
    }
    EXPECT_GT(Differing(drawn[0], drawn[1]), 40) << "the bone moved the pixels";
}

// What the groups hold: one chain for the material, made of the draw's
// wrapper whose list calls the chunk's chain of this frame's parity; that
// chain's REF tags point into the skin FIFO at the packet entries' offsets
// and its control REFs at the resource's control codes. The other parity's
// chain keeps the previous frame's addresses.
TEST_F(DynamicDraws, ChainsArePatchedOntoTheFrameSkinnedOutputByParity)
{
    CDynamicMesh mesh(&m_Resource);
    Pose(mesh, 0.0f);
    const int material = m_Resource.m_Materials.m_Entries[0].m_Material;
    auto*     group    = static_cast<CPS2RenderManager::CPS2Group*>(m_Render.GetGroup(material, -1));
    ASSERT_NE(group, nullptr);

    auto Frame = [&](s32 frame, _sceDmaTag*& head)
    {
        ScopedGlobal<s32> flip(s_Frame, frame);
        matrix4           identity;
        identity.Identity();
        mesh.Render(&identity);
        _sceDmaTag* tail = nullptr;
        head             = nullptr;
        group->Render(&head, &tail);
        return tail;
    };
    u16 entries = 0, first = 0;
    m_Resource.PacketInfo(0, 0, entries, first);
    ASSERT_GT(entries, 0);
    std::vector<const void*> previous;
    for (s32 frame : {200, 201})
    {
        const int   odd  = frame & 1;
        _sceDmaTag* head = nullptr;
        _sceDmaTag* tail = Frame(frame, head);
        ASSERT_NE(head, nullptr) << frame;
        // One wrapper a chunk (both share the material), linked by their NEXT tags.
        std::vector<const _sceDmaTag*> wrappers = {head};
        while (wrappers.back() + 3 != tail && wrappers.size() < 4)
            wrappers.push_back(static_cast<const _sceDmaTag*>(wrappers.back()[3].addr));
        ASSERT_EQ(wrappers.size(), size_t(m_Resource.m_chunkCount));
        EXPECT_EQ(tail->id, DMA_TAG_NEXT);
        for (int c = 0; c < m_Resource.m_chunkCount; ++c)
        {
            const _sceDmaTag* w = wrappers[size_t(c)];
            EXPECT_EQ(w[0].id, DMA_TAG_REF) << "the transform information";
            EXPECT_EQ(w[1].id, DMA_TAG_CALL) << "the clip-and-shadow packet";
            const _sceDmaTag* list = static_cast<const _sceDmaTag*>(w[2].addr);
            ASSERT_NE(list, nullptr);
            const _sceDmaTag* chain = static_cast<const _sceDmaTag*>(list[3].addr);
            EXPECT_EQ(chain, mesh.GeometryChain(c, mesh.m_lod, odd));
            EXPECT_NE(chain, mesh.GeometryChain(c, mesh.m_lod, 1 - odd));
            EXPECT_EQ(chain[0].id, DMA_TAG_CNT);
            m_Resource.PacketInfo(c, mesh.m_lod, entries, first);
            for (int e = 0; e < entries; ++e)
            {
                const CDynamicMeshResource::PacketEntry& p = m_Resource.Entry(first + e);
                EXPECT_EQ(static_cast<const void*>(chain[2 + 2 * e].addr), mesh.m_pSkinOutput + p.skinnedOffset);
                EXPECT_EQ(chain[2 + 2 * e].qwc, p.skinnedBytes / 16);
                EXPECT_EQ(static_cast<const void*>(chain[3 + 2 * e].addr),
                          m_Resource.m_pControlArena + p.controlOffset);
            }
            EXPECT_EQ(chain[2 + 2 * entries].id, DMA_TAG_RET);
        }
        const _sceDmaTag* chain = mesh.GeometryChain(0, mesh.m_lod, odd);
        if (!previous.empty())
        {
            // The even frame's chain still names the even frame's output.
            const _sceDmaTag* even = mesh.GeometryChain(0, mesh.m_lod, 0);
            EXPECT_EQ(static_cast<const void*>(even[2].addr), previous[0]);
            EXPECT_NE(previous[0], static_cast<const void*>(chain[2].addr)) << "a new FIFO allocation";
        }
        previous.push_back(static_cast<const void*>(chain[2].addr));
    }
}

// Instance alpha: just below opaque every chunk goes to its material's
// translucent group (list 3); below 1/255 no chunk with a material is drawn.
TEST_F(DynamicDraws, InstanceAlphaPicksTheTranslucentGroupOrSkips)
{
    CDynamicMesh mesh(&m_Resource);
    Pose(mesh, 0.0f);
    const int material = m_Resource.m_Materials.m_Entries[0].m_Material;
    auto*     opaque   = static_cast<CPS2RenderManager::CPS2Group*>(m_Render.GetGroup(material, -1));
    auto*     clear    = static_cast<CPS2RenderManager::CPS2Group*>(m_Render.GetGroup(material, 3));
    ASSERT_NE(opaque, clear);
    s32 frame = 300;
    for (float alpha : {0.998f, 0.003f})
    {
        ScopedGlobal<f32> instance(m_Render.m_GlobalAlpha, alpha);
        ScopedGlobal<s32> flip(s_Frame, ++frame);
        matrix4           identity;
        identity.Identity();
        mesh.Render(&identity);
        EXPECT_EQ(opaque->m_head, nullptr) << alpha;
        EXPECT_EQ(clear->m_head != nullptr, alpha > 0.5f) << alpha;
        Vu1ChainDraw::Clear(m_Render);
    }
}

// The detail level: the nearest of the frame's cameras decides, measured to
// the mesh less its radius and scaled by tan(fov / 2); switch values count
// from entry 1 on (the arm's are 0 and 50).
TEST_F(DynamicDraws, TheNearestCameraPicksTheDetailLevel)
{
    CDynamicMesh mesh(&m_Resource);
    matrix4      world;
    world.Identity();
    mesh.m_CameraDistance = 1000.0f;
    const float fov       = 2.0f * std::atan(1.0f); // tan(fov / 2) = 1
    struct Case
    {
        const char* name;
        float       near, far;
        int         lod;
    } cases[] = {{"both far", 200.0f, 300.0f, 1}, {"one near", 300.0f, 20.0f, 0}, {"at the switch", 50.0f, 80.0f, 0}};
    for (const Case& c : cases)
    {
        ScopedGlobal<s32> count(m_Materials.m_CameraCount, 2);
        m_Materials.m_CameraPositions[0] = vector3(0, 0, c.near);
        m_Materials.m_CameraPositions[1] = vector3(0, 0, c.far);
        m_Materials.m_CameraFOV[0] = m_Materials.m_CameraFOV[1] = fov;
        EXPECT_EQ(mesh.GetHighestLOD(&world, &m_Resource), c.lod) << c.name;
    }
}

// A skinned mesh drawn while a post effect has its constants published
// hands them to the microcode (highest first: two published, two reach it);
// drawn after they are cleared, the microcode keeps whatever it had.
TEST_F(DynamicDraws, PublishedPostConstantsReachTheMicrocodeOnlyWhilePublished)
{
    using Post = CPostEffectOrderedRenderClient;
    auto Post0 = []
    {
        f32 x;
        std::memcpy(&x, &VuMem(VU_MEM_POST_CONSTANTS).x, 4);
        return x;
    };
    auto Post1 = []
    {
        f32 w;
        std::memcpy(&w, &VuMem(VU_MEM_POST_CONSTANTS + 1).w, 4);
        return w;
    };
    CDynamicMesh mesh(&m_Resource);
    Pose(mesh, 0.0f);
    VuMem(VU_MEM_POST_CONSTANTS)     = VuQword{0, 0, 0, 0};
    VuMem(VU_MEM_POST_CONSTANTS + 1) = VuQword{0, 0, 0, 0};
    Post::SetNCurrentConstants(2);
    Post::SetCurrentConstants(0.25f, 0.5f, 0.4f, 1.0f, 0);
    Post::SetCurrentConstants(0.0f, 0.0f, 0.0f, 0.75f, 1);
    DrawFrame(mesh);
    Post::ClearCurrentConstants();
    Post::SetNCurrentConstants(0);
    EXPECT_EQ(m_Chains, 1);
    EXPECT_EQ(Post0(), 0.25f);
    EXPECT_EQ(Post1(), 0.75f);

    VuMem(VU_MEM_POST_CONSTANTS)     = VuQword{0, 0, 0, 0};
    VuMem(VU_MEM_POST_CONSTANTS + 1) = VuQword{0, 0, 0, 0};
    DrawFrame(mesh);
    EXPECT_EQ(m_Chains, 1);
    EXPECT_EQ(Post0(), 0.0f);
    EXPECT_EQ(Post1(), 0.0f);
}

// A draw spends both one-shot light requests and asks the light manager with
// the second (the light selection); whatever was asked, the lights reach the
// microcode in its form: directions in the mesh's space stored transposed
// (row j holds component j of every light), colours scaled by 170.
TEST_F(DynamicDraws, ADrawSpendsTheLightRequestsAndItsLightsTakeTheMicrocodesForm)
{
    // The light manager's reduction works in scratch memory.
    SMEM_InitModule(64 * 1024);
    CDynamicMesh            mesh(&m_Resource);
    CLightManager           lights(nullptr);
    std::unique_ptr<CLight> sun(static_cast<CLight*>(CLight::MakeStaticSun()));
    sun->SetPosition(vector3(0, 0, 100));
    sun->SetColor(fcolor3(1.0f, 1.0f, 1.0f));
    sun->SetStrength(1.0f);
    ASSERT_EQ(lights.AddLight(sun.get()), 1);
    ScopedGlobal<CLightManager*> manager(m_Render.m_pLightManager, &lights);
    Pose(mesh, 0.0f);

    const struct
    {
        s32  requests[2];
        bool turned; // the mesh a quarter turn about y: the sun along its x
    } cases[] = {{{1, 0}, false}, {{0, 1}, false}, {{0, 0}, false}, {{1, 1}, false}, {{0, 1}, true}};
    s32 frame = 400;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "requests " << c.requests[0] << " " << c.requests[1]);
        mesh.m_LightRequest[0] = c.requests[0];
        mesh.m_LightRequest[1] = c.requests[1];
        lights.RefreshChangeWord();
        ScopedGlobal<s32> flip(s_Frame, ++frame);
        matrix4           world;
        world.Identity();
        if (c.turned)
            world.SetRotationY(X_HALF_PI);
        mesh.Render(&world);
        EXPECT_EQ(mesh.m_LightRequest[0], 0);
        EXPECT_EQ(mesh.m_LightRequest[1], 0);
        const LightParameters& lp = mesh.m_LightParameters;
        EXPECT_EQ(lp.m_Unused[1], c.requests[1]) << "the light selection asked with";
        EXPECT_FLOAT_EQ(lp.m_Radius, mesh.m_BoundingRadius);
        EXPECT_EQ(mesh.m_LightCode, 1);
        // The sun straight along world +z: in the mesh's space its z is in
        // row 2, column 0, or its x in row 0 when the mesh is turned.
        EXPECT_NEAR(std::fabs(lp.m_LightDirections[2].x), c.turned ? 0.0f : 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(lp.m_LightDirections[0].x), c.turned ? 1.0f : 0.0f, 1e-4f);
        EXPECT_EQ(lp.m_LightDirections[0].w, 0.0f);
        EXPECT_GT(lp.m_LightColors[0].x, 10.0f) << "scaled by 170 (and the tint); unscaled at most 1";
        Vu1ChainDraw::Clear(m_Render);
    }
    SMEM_KillModule();
}

// A translucent material's passes (draw mode 2) leave the depth unwritten;
// any other mode writes it where the depth is tested.
TEST_F(DynamicDraws, ATranslucentMaterialsChunksWriteNoDepth)
{
    CDynamicMesh   mesh(&m_Resource);
    CBaseMaterial* m = m_Materials.GetMaterial(m_Resource.m_Materials.m_Entries[0].m_Material);
    ASSERT_NE(m, nullptr);
    m->SetNTextureStages(1);
    ScopedGlobal<u32> zBits(m_Render.m_GlobalRenderFlags, m_Render.m_GlobalRenderFlags | 0x30000);
    Pose(mesh, 0.0f);
    s32 frame = 500;
    for (s16 mode : {2, 0, 1, 2})
    {
        m->m_Kind = mode;
        ScopedGlobal<s32> flip(s_Frame, ++frame);
        matrix4           identity;
        identity.Identity();
        mesh.Render(&identity);
        for (const DynamicPrebuild::PerGeom& g : mesh.m_PerGeoms)
        {
            // Header, one command, the end command, then ALPHA, TEST, ZBUF.
            const VuQword* q = reinterpret_cast<const VuQword*>(g.m_pContext[frame & 1]);
            EXPECT_EQ((q[4].x >> 17) & 3, 2u) << "mode " << mode << ": depth tested";
            EXPECT_EQ(q[5].y & 1, mode == 2 ? 1u : 0u) << "mode " << mode << ": ZMSK";
        }
        Vu1ChainDraw::Clear(m_Render);
    }
    m->m_Kind = 0;
}
