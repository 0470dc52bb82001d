// The skinned mesh's drawing: the chains an instance hands to the render
// groups, and what they draw when run through the transform microcode.
#include "Vu1Harness.h"
#include "base/Iff.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/SkinnedReader.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/DynamicMesh.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/Vu1ChainDraw.h"
#include "engine/PS2_Engine.h"

#include <cmath>

namespace
{
// Transforms three vertices and kicks their triangle; the position's w is
// given whole, as the skinned output carries it.
std::vector<u64> KickedPositions(const u32 (&w)[3])
{
    for (u32 q = VU_MEM_POSITIONS; q < VU_MEM_STQ + 50; ++q)
        VuMem(q) = VuQword{0, 0, 0, 0};
    GifRecorder          rec;
    std::vector<VuQword> b = {VU_Command(COMMAND_TRANSFORM, 3, 8), VU_Command(COMMAND_KICK, 1, 4, VU_MEM_STQ),
                              VU_Command(COMMAND_FINISHED), VU_Command(COMMAND_FINISHED),
                              VU_GifTag(3, true, true, 0x5B, 0, 3, 0x512), VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512),
                              VuQword{0, 1, 2, 0}, VU_Qword(0u)};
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
const char* kArmObj = R"(mtllib arm.mtl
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

TEST_F(DynamicDraws, TheHandedChainDrawsTheSkinnedArm)
{
    CDynamicMesh mesh(&m_Resource);
    Pose(mesh, 0.0f);
    const std::vector<unsigned> straight = DrawFrame(mesh);
    EXPECT_EQ(m_Chains, 1);
    const VuTransformCodeStats& stats = VU1_TransformCodeStats();
    EXPECT_EQ(stats.badCommands, 0u);
    EXPECT_GT(stats.kicks, 0u);
    int drawn = 0;
    for (unsigned p : straight)
        drawn += p != 0;
    EXPECT_GT(drawn, 100);
}
