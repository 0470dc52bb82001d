// Skinned meshes written by the rig writer: the skeleton's records, the
// vertices bound by OBJ group or weighed by up to three bones, skinning
// through the skin ops against hand-computed poses, morph targets, damaged
// chunks, and an arm drawn bent and straight.
#include "ps2render/meshes/DynamicMesh.h"

#include "../support/PrintCapture.h"
#include "../support/ScopedGlobals.h"
#include "../support/Vu1ChainDraw.h"
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "lib/AnimWriter.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/ImageWriter.h"
#include "lib/MorphWriter.h"
#include "lib/SkinnedReader.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MeshLoader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// An arm of three quads facing +z: a base (bone "base"), an upper arm from
// y 0.4 to 1.4 and a forearm from 1.4 to 2.4 whose lower corners are the
// upper arm's upper ones (positions 7 and 8), so the writer splits them.
const char* kObj = R"(mtllib arm.mtl
v -0.5 0 0
v 0.5 0 0
v 0.5 0.4 0
v -0.5 0.4 0
v -0.2 0.4 0
v 0.2 0.4 0
v 0.2 1.4 0
v -0.2 1.4 0
v 0.2 2.4 0
v -0.2 2.4 0
usemtl Green
g base
f 1 2 3 4
g upper
f 5 6 7 8
g fore
f 8 7 9 10
)";
const char* kMtl = "newmtl Green\nmap_Kd green.bmp\n";
const char* kRig = "bone base - 0 0 0\nbone upper base 0 0.4 0\nbone fore upper 0 1.4 0\n";

const float kHalf = std::sqrt(0.5f);

class DynamicMeshes : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot = m_Dir.Path();
        CGameEngineResources::Install();
        InstallResourceManagers();
        m_Materials = std::make_unique<CPS2MaterialManager>();
        m_ScopedMaterials.emplace(m_Materials.get());
        m_ScopedRenderer.emplace(&m_Renderer);
        CDynamicMesh::InstallSkinFifo(1024, 1228800);
        g_TransInfo.Setup();
        ImagePixels     p;
        std::vector<u8> picture;
        std::string     error;
        ASSERT_TRUE(TOOLS_PictureFromText("solid 4 4 30 190 40 255", p, error)) << error;
        ASSERT_TRUE(IMG_BuildStored(p, ImageOptions(), picture, error)) << error;
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "green.bmpx", picture.data(), picture.size()));
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "arm.mtl", kMtl, std::strlen(kMtl)));
    }
    void TearDown() override
    {
        m_Resource.reset();
        g_TransInfo.Remove();
        CDynamicMesh::RemoveSkinFifo();
        m_ScopedRenderer.reset();
        m_ScopedMaterials.reset();
        m_Materials.reset();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        ActiveEngine::TearDown();
    }
    // The arm's mesh form from the rig and morph list texts.
    TOOLS_IffNode MeshForm(const std::string& rigText = kRig, const std::string& morphs = "",
                           const std::string& weights = "", const std::string& obj = kObj)
    {
        TOOLS_DrawMesh mesh;
        TOOLS_Rig      rig;
        std::string    error;
        EXPECT_TRUE(TOOLS_ParseDrawObj(obj, m_Dir.Path(), mesh, error)) << error;
        EXPECT_TRUE(TOOLS_ParseRig(rigText, rig, error)) << error;
        EXPECT_TRUE(TOOLS_ParseMorphList(morphs, rig.targets, error)) << error;
        EXPECT_TRUE(TOOLS_ParseWeightList(weights, rig, rig.weights, error)) << error;
        TOOLS_IffNode form;
        EXPECT_TRUE(TOOLS_DynamicMeshForm(mesh, rig, form, error)) << error;
        return form;
    }
    CDynamicMeshResource* Load(const TOOLS_IffNode& form)
    {
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        EXPECT_TRUE(iff.open("arm", bytes.data(), int(bytes.size())));
        EXPECT_TRUE(iff.seekForm("MESH"));
        m_Resource             = std::make_unique<CDynamicMeshResource>();
        m_Resource->m_MeshType = 2;
        m_Resource->Load(&iff, 0, 0);
        return m_Resource.get();
    }
    // Draws the mesh at WORLD (the origin when null) and returns the
    // triangles it skinned for the draw; the chains it handed to the render
    // groups are run through the microcode onto the test screen
    // (m_Pixels). EVALUATE false draws the bone matrices as they stand.
    // SKINFIRST, when given, runs in the draw's frame before the draw, which
    // then reuses that frame's skinning.
    std::vector<vector3> Draw(CDynamicMesh& mesh, bool evaluate = true, const matrix4* world = nullptr,
                              const std::function<void()>& skinFirst = {})
    {
        // The view the culling and the detail level see: six units in front.
        view v;
        v.SetViewport(0, 0, 640, 448);
        v.SetXFOV(X_HALF_PI);
        v.SetZLimits(0.1f, 100.0f);
        v.SetPosition(view::WORLD, vector3(0, 1, 6));
        v.HorizLookAt(view::WORLD, vector3(0, 1, 0));
        ScopedActiveView active(v);
        if (evaluate)
            mesh.Update(0.0f, nullptr, nullptr);
        Vu1ChainDraw::Clear(m_Renderer);
        // Unlit: the ambient colour alone, at full.
        mesh.m_LightParameters.m_LightColors[3] = vector4(128, 128, 128, 128);
        Vu1ChainDraw::SetScreen();
        // A frame of its own: the mesh skins again.
        ScopedGlobal<s32> frame(s_Frame, 1000 + ++m_Frames);
        matrix4           identity;
        identity.Identity();
        if (skinFirst)
            skinFirst();
        mesh.Render(world ? world : &identity);
        std::vector<vector3> corners;
        if (mesh.m_skinFrame == s_Frame)
            for (const TOOLS_SkinnedChunk& c : TOOLS_ReadSkinned(*mesh.Resource(), mesh.m_pSkinOutput, mesh.m_lod))
                corners.insert(corners.end(), c.positions.begin(), c.positions.end());
        Vu1ChainDraw::Begin(0xFF00FF00u);
        VU1_ResetTransformCodeStats();
        m_Chains = Vu1ChainDraw::RunGroups(m_Renderer);
        m_Pixels = gst::Pixels64();
        return corners;
    }
    // 1 when the test screen's pixel of world (x, y) was drawn green.
    u32 Lit(float wx, float wy) const
    {
        return (m_Pixels[size_t(Vu1ChainDraw::PixelY(wy) * 64 + Vu1ChainDraw::PixelX(wx))] & 0xFF00) != 0;
    }
    // 1 when a drawn triangle covers world (x, y) seen from the front.
    u32 AtWorld(const std::vector<vector3>& corners, float wx, float wy)
    {
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
        {
            const vector3 &a = corners[i], &b = corners[i + 1], &c = corners[i + 2];
            auto           side = [&](const vector3& p, const vector3& q)
            { return (q.x - p.x) * (wy - p.y) - (q.y - p.y) * (wx - p.x); };
            const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
            if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
                return 1;
        }
        return 0;
    }

    TempDir                               m_Dir;
    std::unique_ptr<CPS2MaterialManager>  m_Materials;
    CPS2RenderManager                     m_Renderer;
    std::optional<ScopedMaterialManager>  m_ScopedMaterials;
    std::optional<ScopedRenderManager>    m_ScopedRenderer;
    std::unique_ptr<CDynamicMeshResource> m_Resource;
    s32                                   m_Frames = 0;
    int                                   m_Chains = 0;
    std::vector<unsigned>                 m_Pixels;
};

void ExpectNear(const vector3& a, const vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// The corners of MESH skinned by BONES through the pipeline and read back
// from the skin FIFO.
std::vector<vector3> Corners(CDynamicMesh& mesh, const matrix4* bones)
{
    EXPECT_NE(mesh.Skin(bones, 0), nullptr);
    std::vector<vector3> all;
    for (const TOOLS_SkinnedChunk& c : TOOLS_ReadSkinned(*mesh.Resource(), mesh.m_pSkinOutput, 0))
        all.insert(all.end(), c.positions.begin(), c.positions.end());
    return all;
}

// The normals of the last skinning, as Corners lists the positions.
std::vector<vector3> Normals(const CDynamicMesh& mesh)
{
    std::vector<vector3> all;
    for (const TOOLS_SkinnedChunk& c : TOOLS_ReadSkinned(*mesh.Resource(), mesh.m_pSkinOutput, 0))
        all.insert(all.end(), c.normals.begin(), c.normals.end());
    return all;
}

// Where the first corner of chunk CHUNK (an OBJ group) that lay at P in the
// bind pose went in POSED (weights sum to 0.99976: near P is enough).
vector3 SkinnedAt(const CDynamicMesh& mesh, const std::vector<vector3>& bind, const std::vector<vector3>& posed,
                  const vector3& p, int chunk)
{
    const std::vector<TOOLS_SkinnedChunk> chunks = TOOLS_ReadSkinned(*mesh.Resource(), mesh.m_pSkinOutput, 0);
    int                                   first  = 0;
    for (int c = 0; c < chunk; ++c)
        first += 3 * chunks[size_t(c)].Triangles();
    for (int i = first; i < first + 3 * chunks[size_t(chunk)].Triangles(); ++i)
        if ((bind[size_t(i)] - p).LengthSquared() < 1e-6f)
            return posed[size_t(i)];
    ADD_FAILURE() << "no corner at " << p.x << "," << p.y << " in chunk " << chunk;
    return vector3(0, 0, 0);
}

std::vector<matrix4> Identities(int n)
{
    std::vector<matrix4> m(static_cast<size_t>(n));
    for (matrix4& i : m)
        i.Identity();
    return m;
}
} // namespace

// The skeleton's records: t and q give the inverse of the bind pose, the
// offsets run parent to child in the parent's bind frame; the bones bind
// their groups' vertices and shared corners are split.
TEST_F(DynamicMeshes, TheRigBecomesBindMatricesOffsetsAndBindings)
{
    // The upper arm turned a quarter about Z: the forearm's offset is the
    // unit step up seen from that frame, (1, 0, 0).
    const std::string rig = "bone base - 0 0 0\nbone upper base 0 0.4 0 0 0 " + std::to_string(kHalf) + " " +
                            std::to_string(kHalf) + "\nbone fore upper 0 1.4 0\n";
    CDynamicMeshResource*  r = Load(MeshForm(rig));
    const Anim::CSkeleton& s = r->m_Skeleton;
    ASSERT_EQ(s.GetNumBones(), 3);
    EXPECT_EQ(s.m_bones[0].m_parent, -1);
    EXPECT_EQ(s.m_bones[1].m_parent, 0);
    EXPECT_EQ(s.m_bones[2].m_parent, 1);
    ExpectNear(s.m_bones[1].m_offset, vector3(0, 0.4f, 0), "upper offset");
    ExpectNear(s.m_bones[2].m_offset, vector3(1, 0, 0), "fore offset");
    // The bind matrix carries the bone's origin to its bind position and
    // its axes by its bind rotation.
    for (int b = 0; b < 3; ++b)
        ExpectNear(s.TransformByBindMatrix(b, vector3(0, 0, 0)),
                   vector3(0,
                           b == 0   ? 0.0f
                           : b == 1 ? 0.4f
                                    : 1.4f,
                           0),
                   "bind position");
    matrix4 bind;
    s.GetBindMatrix(1, bind);
    ExpectNear(bind.TransformDirection(vector3(1, 0, 0)),
               Anim::RotationMatrix(quaternion(0, 0, kHalf, kHalf)).GetRow(0), "bind rotation");

    // Four vertices a quad, each bound to its group's bone: the forearm's
    // two shared corners were split. Every bone has a palette slot.
    EXPECT_EQ(r->GetNTriangles(), 6);
    ASSERT_EQ(r->m_chunkCount, 3);
    for (int c = 0; c < 3; ++c)
    {
        const CDynamicMeshResource::CChunk&    chunk = r->m_Chunks[size_t(c)];
        const CDynamicMeshResource::CSubchunk& sub   = r->m_Subchunks[size_t(chunk.m_firstSubchunk)];
        ASSERT_EQ(sub.m_boneCount, 1);
        EXPECT_EQ(r->m_MatrixIndices[size_t(sub.m_firstMatrixIndex)], c);
        u16 ops = 0, first = 0;
        r->SkinInfo(chunk.m_firstSubchunk, 0, ops, first);
        ASSERT_EQ(ops, 1);
        t_SkinBlockHdr block;
        std::memcpy(&block, reinterpret_cast<const u8*>(r->SkinOp(first)) + 16, sizeof block);
        EXPECT_EQ(block.oneBoneCount, 4);
        EXPECT_EQ(block.threeBoneCount, 0);
    }

    // Posed as bound, every bone's skinning matrix is the identity: each
    // vertex stays where the file put it.
    CDynamicMesh                        mesh(r);
    std::vector<Anim::CEvaluatedStream> pose(3);
    pose[1].m_rotation = quaternion(0, 0, kHalf, kHalf);
    pose[2].m_rotation = quaternion(0, 0, -kHalf, kHalf);
    matrix4 world;
    world.Identity();
    s.EvaluateMatrices(mesh.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> posed = Corners(mesh, mesh.m_pEvaluatedMatrices);
    const std::vector<vector3> still = Corners(mesh, Identities(3).data());
    ASSERT_EQ(posed.size(), 18u);
    for (size_t i = 0; i < posed.size(); ++i)
        ExpectNear(posed[i], still[i], "bind pose");
}

// The upper arm turned a quarter about Z at its joint carries the forearm
// with it; the base stays.
TEST_F(DynamicMeshes, VerticesFollowTheirBonesRigidly)
{
    CDynamicMeshResource*               r = Load(MeshForm());
    CDynamicMesh                        mesh(r);
    std::vector<Anim::CEvaluatedStream> pose(3);
    pose[1].m_rotation = quaternion(0, 0, kHalf, kHalf);
    matrix4 world;
    world.Identity();
    const std::vector<vector3> bind = Corners(mesh, Identities(3).data());
    r->m_Skeleton.EvaluateMatrices(mesh.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> posed = Corners(mesh, mesh.m_pEvaluatedMatrices);
    // (x, y) about the joint (0, 0.4) goes to (-(y - 0.4), 0.4 + x).
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(0.2f, 2.4f, 0), 2), vector3(-2.0f, 0.6f, 0), "tip");
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(-0.2f, 1.4f, 0), 2), vector3(-1.0f, 0.2f, 0), "forearm's joint");
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(-0.2f, 1.4f, 0), 1), vector3(-1.0f, 0.2f, 0), "upper arm's end");
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(0.5f, 0.4f, 0), 0), vector3(0.5f, 0.4f, 0), "base");
    // The normals turn with their bones: the quads still face +z.
    const std::vector<vector3> normals = Normals(mesh);
    ASSERT_EQ(normals.size(), 18u);
    ExpectNear(normals[9], vector3(0, 0, 1), "normal");
}

// A skinned vertex carries no colour (the actor lighting writes it over the
// normal) but its alpha: the low byte of the normal's w, on the GS's scale,
// through the one-bone and the three-bone ops alike. The forearm's tip is
// half see-through, one of its corners weighed by two bones.
TEST_F(DynamicMeshes, SkinnedCornersCarryTheirVerticesAlpha)
{
    std::string obj = kObj;
    for (const char* tip : {"v 0.2 2.4 0", "v -0.2 2.4 0"})
        obj.replace(obj.find(tip), std::strlen(tip), std::string(tip) + " 1 0 0 0.5");
    CDynamicMeshResource* r = Load(MeshForm(kRig, "", "w 9 fore 0.5 upper 0.5\n", obj));
    CDynamicMesh          mesh(r);
    Corners(mesh, Identities(3).data());
    const std::vector<TOOLS_SkinnedChunk> chunks = TOOLS_ReadSkinned(*mesh.Resource(), mesh.m_pSkinOutput, 0);
    ASSERT_EQ(chunks.size(), 3u);
    for (size_t c = 0; c < chunks.size(); ++c)
    {
        ASSERT_EQ(chunks[c].alphas.size(), chunks[c].positions.size());
        int half = 0, opaque = 0;
        for (u8 a : chunks[c].alphas)
        {
            half += a == 64;
            opaque += a == 128;
        }
        // The forearm's two triangles share one tip corner and hold the other once.
        EXPECT_EQ(half, c == 2 ? 3 : 0) << "chunk " << c;
        EXPECT_EQ(half + opaque, int(chunks[c].alphas.size())) << "chunk " << c;
    }
}

// A vertex weighed by two bones (a three-bone vertex whose third weight is
// 0) lands at the weighted sum of its bones' transforms, the weights being
// the bytes' 12-bit conversion; a weight of 255 alone gives 0.99976 of the
// bone's transform.
TEST_F(DynamicMeshes, WeighedVerticesBlendTheirBonesTransforms)
{
    CDynamicMeshResource* r = Load(MeshForm(kRig, "", "w 3 base 0.5 upper 0.5\nw 1 upper 1 fore 0\n"));
    ASSERT_TRUE(r->IsDrawable());
    CDynamicMesh                        mesh(r);
    const std::vector<vector3>          bind = Corners(mesh, Identities(3).data());
    std::vector<Anim::CEvaluatedStream> pose(3);
    pose[1].m_rotation = quaternion(0, 0, kHalf, kHalf);
    matrix4 world;
    world.Identity();
    r->m_Skeleton.EvaluateMatrices(mesh.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> posed = Corners(mesh, mesh.m_pEvaluatedMatrices);
    auto                       W     = [](int byte) { return float(byte) / 4096.0f * 16.058822631835938f; };
    // Half and half rounds to bytes 128 and 128; the first gives one back
    // so that they sum to 255. The base leaves (0.5, 0.4) where it is; the
    // upper arm turns it about (0, 0.4) to (0, 0.9).
    const vector3 p3 = vector3(0.5f, 0.4f, 0) * W(127) + vector3(0, 0.9f, 0) * W(128);
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(0.5f, 0.4f, 0), 0), p3, "half and half");
    // Position 1 (-0.5, 0) wholly on the upper arm: (0.4, -0.1), times 0.99976.
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(-0.5f, 0, 0), 0), vector3(0.4f, -0.1f, 0) * W(255), "one weight");
    EXPECT_NEAR(W(255), 0.99976f, 1e-5f);

    // A morph moves the weighed vertex before its bones do: half of (0, 1,
    // 0) takes it to (0.5, 0.9), which the upper arm turns to (-0.5, 0.9).
    CDynamicMeshResource* m = Load(MeshForm(kRig, "target lift\nd 3 0 1 0\n", "w 3 base 0.5 upper 0.5\n"));
    ASSERT_TRUE(m->IsDrawable());
    CDynamicMesh               morphed(m);
    const std::vector<vector3> rest = Corners(morphed, Identities(3).data());
    Morph::CMorphSubstream     lift;
    lift.m_targetIndex = 0;
    morphed.m_pMorphTable->Add(lift, *m->m_pMorphTargets, 0.5f, 0);
    m->m_Skeleton.EvaluateMatrices(morphed.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> lifted = Corners(morphed, morphed.m_pEvaluatedMatrices);
    ExpectNear(SkinnedAt(morphed, rest, lifted, vector3(0.5f, 0.4f, 0), 0),
               vector3(0.5f, 0.9f, 0) * W(127) + vector3(-0.5f, 0.9f, 0) * W(128), "lifted, then half and half");
    ExpectNear(SkinnedAt(morphed, rest, lifted, vector3(-0.5f, 0, 0), 0), vector3(-0.5f, 0, 0), "not lifted");
}

// A morph target moves its positions by weight times its delta before
// the bones carry them: the base's morph table names the entries.
TEST_F(DynamicMeshes, MorphTargetsMoveTheirVerticesBeforeSkinning)
{
    CDynamicMeshResource* r = Load(MeshForm(kRig, "target stretch\nd 9 0 1 0\nd 10 0 1 0\ntarget wide\nd 1 -1 0 0\n"));
    ASSERT_EQ(r->GetNumMorphTargets(), 2);
    CDynamicMesh mesh(r);
    ASSERT_NE(mesh.m_pMorphTable, nullptr);
    ASSERT_NE(mesh.m_pMorphStreamData, nullptr);
    Morph::CMorphSubstream stretch;
    stretch.m_targetIndex = 0;
    mesh.m_pMorphTable->Add(stretch, *r->m_pMorphTargets, 0.5f, 0);
    std::vector<Anim::CEvaluatedStream> pose(3);
    pose[1].m_rotation = quaternion(0, 0, kHalf, kHalf);
    matrix4 world;
    world.Identity();
    r->m_Skeleton.EvaluateMatrices(mesh.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> posed = Corners(mesh, mesh.m_pEvaluatedMatrices);
    mesh.m_pMorphTable->Reset();
    const std::vector<vector3> bind = Corners(mesh, Identities(3).data());
    // Stretched half a unit up the forearm, then turned with it.
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(0.2f, 2.4f, 0), 2), vector3(-2.5f, 0.6f, 0), "stretched tip");
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(-0.2f, 2.4f, 0), 2), vector3(-2.5f, 0.2f, 0), "stretched tip");
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(-0.5f, 0, 0), 0), vector3(-0.5f, 0, 0),
               "the other target, not asked");
    // Without targets there is no table.
    CDynamicMeshResource* plain = Load(MeshForm());
    CDynamicMesh          still(plain);
    EXPECT_EQ(still.m_pMorphTable, nullptr);
}

// Damaged chunks are refused before anything is read past them: the
// resource keeps nothing to draw and says why.
TEST_F(DynamicMeshes, DamagedFilesAreRefused)
{
    auto chunk = [](TOOLS_IffNode& form, const char* tag) -> TOOLS_IffNode&
    {
        for (TOOLS_IffNode& c : form.children)
            if (c.tag == tag)
                return c;
        ADD_FAILURE() << tag;
        return form;
    };
    auto word = [&](TOOLS_IffNode& form, const char* tag, size_t at, u32 value)
    {
        TOOLS_IffNode& c = chunk(form, tag);
        for (int i = 0; i < 4; ++i)
            c.data[at + size_t(i)] = u8(value >> (8 * i));
    };
    auto half = [&](TOOLS_IffNode& form, const char* tag, size_t at, u16 value)
    {
        TOOLS_IffNode& c = chunk(form, tag);
        c.data[at]       = u8(value);
        c.data[at + 1]   = u8(value >> 8);
    };
    // The arm's layout: three subchunks and chunks at one LOD, so the op
    // table starts 12 bytes into the skin info and the packet entries 12
    // into the packet info; op 0 starts after SKIN's 16-byte head, its
    // block header 16 bytes on, its first vertex 16 more.
    const char* morphs = "target t\nd 9 0 1 0\n";
    struct Case
    {
        const char*                         name;
        std::function<void(TOOLS_IffNode&)> damage;
        const char*                         why;
    } cases[] = {
        {"version", [&](TOOLS_IffNode& f) { word(f, "VERS", 0, 0x40400000u); }, "unsupported version"},
        {"target type", [&](TOOLS_IffNode& f) { word(f, "TGET", 0, 1); }, "unsupported target type"},
        {"op table", [&](TOOLS_IffNode& f) { word(f, "SINF", 4, 0xFFFF); }, "skin-op table outside"},
        {"op offset", [&](TOOLS_IffNode& f) { word(f, "SINF", 20, 4); }, "outside the op bytes"},
        {"op past its bytes", [&](TOOLS_IffNode& f) { word(f, "SINF", 20, 0x100000); }, "outside the op bytes"},
        {"op size", [&](TOOLS_IffNode& f) { word(f, "SKIN", 20, 400); }, "larger than a scratch buffer"},
        {"block vertices", [&](TOOLS_IffNode& f) { half(f, "SKIN", 40, 200); }, "outside their op"},
        {"matrix address", [&](TOOLS_IffNode& f) { word(f, "SKIN", 64, 0xFCu << 16); }, "outside the palette"},
        {"skin info", [&](TOOLS_IffNode& f) { half(f, "SINF", 8, 50); }, "naming ops beyond"},
        {"packet info", [&](TOOLS_IffNode& f) { half(f, "PINF", 8, 50); }, "naming entries beyond"},
        {"packet entry", [&](TOOLS_IffNode& f) { word(f, "PINF", 20, 0x10000); }, "outside the skinned output"},
        {"output size", [&](TOOLS_IffNode& f) { word(f, "SKIN", 12, 16); }, "outside the skinned output"},
        {"palette size", [&](TOOLS_IffNode& f) { word(f, "SUBC", 4, 65); }, "more than 64 bones"},
        {"palette start", [&](TOOLS_IffNode& f) { word(f, "SUBC", 8, 100); }, "outside the bone indices"},
        {"bone index", [&](TOOLS_IffNode& f) { half(f, "MTRX", 4, 3); }, "beyond the skeleton"},
        {"chunk material", [&](TOOLS_IffNode& f) { word(f, "CNKS", 12, 1); }, "material or subchunks"},
        {"chunk subchunks", [&](TOOLS_IffNode& f) { word(f, "CNKS", 20, 9); }, "material or subchunks"},
        {"short control", [&](TOOLS_IffNode& f) { chunk(f, "CTRL").data.resize(6); }, "control data beyond"},
        {"morph item", [&](TOOLS_IffNode& f) { half(chunk(f, "MORP"), "TGTS", 8, 12); }, "does not hold"},
        {"morph range", [&](TOOLS_IffNode& f) { half(chunk(f, "MORP"), "TGTS", 14, 5); }, "run beyond their entries"},
        {"morph start", [&](TOOLS_IffNode& f) { half(chunk(f, "MORP"), "TGTS", 18, 1); }, "target beyond their ranges"},
        {"short deltas", [&](TOOLS_IffNode& f) { chunk(chunk(f, "MORP"), "TDAT").data.resize(5); }, "beyond the TDAT"},
        {"block offset", [&](TOOLS_IffNode& f) { half(chunk(f, "MORP"), "TDAT", 74, 4000); }, "does not hold"},
        {"first delta", [&](TOOLS_IffNode& f) { word(chunk(f, "MORP"), "TDAT", 76, 9); }, "a first delta beyond"},
        {"target count", [&](TOOLS_IffNode& f) { word(chunk(f, "MORP"), "TGTS", 0, 2); }, "do not fit"},
        {"many targets", [&](TOOLS_IffNode& f) { word(chunk(f, "MORP"), "TGTS", 0, 100000); }, "do not fit"},
        {"entry count", [&](TOOLS_IffNode& f) { word(chunk(f, "MORP"), "TGTS", 4, 0x40000000u); }, "do not fit"},
    };
    for (const Case& c : cases)
    {
        TOOLS_IffNode form = MeshForm(kRig, morphs);
        c.damage(form);
        PrintCapture          print;
        CDynamicMeshResource* r = Load(form);
        EXPECT_EQ(r->m_chunkCount, 0) << c.name;
        EXPECT_EQ(r->GetNumMorphTargets(), 0) << c.name;
        EXPECT_FALSE(r->IsDrawable()) << c.name;
        EXPECT_NE(print.Text().find(c.why), std::string::npos) << c.name << ": " << print.Text();
        CDynamicMesh mesh(r);
        EXPECT_EQ(AtWorld(Draw(mesh), 0.0f, 1.0f), 0u) << c.name;
    }
}

// The resource's cases: versions other than 3.1 load nothing, a wrong
// target type stops after the triangles were counted, hair chunks alone do
// not make hair, and without "MTRX" the whole skeleton is the palette.
TEST_F(DynamicMeshes, ResourceVersionsTargetsHairAndPalettes)
{
    auto set = [](TOOLS_IffNode& f, const char* tag, u32 v)
    {
        for (TOOLS_IffNode& c : f.children)
            if (c.tag == tag)
                std::memcpy(c.data.data(), &v, 4);
    };
    const u32 v30 = 0x40400000u, v40 = 0x40800000u;
    for (u32 version : {v30, v40})
    {
        TOOLS_IffNode form = MeshForm();
        set(form, "VERS", version);
        PrintCapture          print;
        CDynamicMeshResource* r = Load(form);
        EXPECT_EQ(r->m_Skeleton.GetNumBones(), 0);
        EXPECT_EQ(r->m_lodCount, 0);
        EXPECT_NE(
            print.Text().find(version == v30 ? "(supports 3.1, attempting 3.0)" : "(supports 3.1, attempting 4.0)"),
            std::string::npos)
            << print.Text();
    }
    {
        TOOLS_IffNode form = MeshForm();
        set(form, "TGET", 1);
        const s32             before = m_Renderer.m_RunningTotals[1];
        PrintCapture          print;
        CDynamicMeshResource* r = Load(form);
        EXPECT_EQ(m_Renderer.m_RunningTotals[1], before + 6);
        EXPECT_EQ(r->m_Skeleton.GetNumBones(), 0);
        EXPECT_NE(print.Text().find("unsupported target type (supports 2, attempting 1)"), std::string::npos);
    }
    for (const char* hair : {"HCOL", "HAIR"})
    {
        TOOLS_IffNode form = MeshForm();
        TOOLS_IffNode chunk;
        chunk.tag = hair;
        // No primitives; or one vertex in slot 0 of chunk 0, settings version 0.
        chunk.data = hair[1] == 'A' ? std::vector<u8>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 1, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0}
                                    : std::vector<u8>(16, 0);
        form.children.push_back(chunk);
        CDynamicMeshResource* r = Load(form);
        EXPECT_EQ(r->m_hasHair, hair[1] == 'A' ? 1 : 0) << hair;
        EXPECT_NE(r->m_pHair, nullptr) << hair;
    }
    // Each chunk's one-bone palette is slot 0: without the bone indices
    // every chunk loads the whole skeleton and slot 0 is the base, so
    // turning the base alone carries the whole arm.
    TOOLS_IffNode form = MeshForm();
    for (size_t c = 0; c < form.children.size(); ++c)
        if (form.children[c].tag == "MTRX")
            form.children.erase(form.children.begin() + long(c));
    CDynamicMeshResource* r = Load(form);
    ASSERT_TRUE(r->IsDrawable());
    EXPECT_FALSE(r->m_HasMatrixIndices);
    CDynamicMesh                        mesh(r);
    const std::vector<vector3>          bind = Corners(mesh, Identities(3).data());
    std::vector<Anim::CEvaluatedStream> pose(3);
    pose[0].m_rotation = quaternion(0, 0, kHalf, kHalf);
    matrix4 world;
    world.Identity();
    r->m_Skeleton.EvaluateMatrices(mesh.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> posed = Corners(mesh, mesh.m_pEvaluatedMatrices);
    // (x, y) about the origin goes to (-y, x).
    ExpectNear(SkinnedAt(mesh, bind, posed, vector3(0.2f, 2.4f, 0), 2), vector3(-2.4f, 0.2f, 0), "tip on the base");
}

// Per-instance choices: a forced LOD past the count takes the last, a second
// draw in a frame reuses the frame's skinning, forcing a negative material
// and then -1 gives every instance of the resource its file materials back,
// and a chunk without a material exists nowhere in the manager.
TEST_F(DynamicMeshes, InstancesPickTheirLodSkinOnceAFrameAndShareForcedMaterials)
{
    TOOLS_DrawMesh mesh;
    TOOLS_Rig      rig;
    std::string    error;
    ASSERT_TRUE(TOOLS_ParseDrawObj(kObj, m_Dir.Path(), mesh, error)) << error;
    ASSERT_TRUE(TOOLS_ParseRig(kRig, rig, error)) << error;
    rig.lods = {0.0f, 50.0f, 100.0f};
    TOOLS_IffNode form;
    ASSERT_TRUE(TOOLS_DynamicMeshForm(mesh, rig, form, error)) << error;
    for (TOOLS_IffNode& c : form.children)
        if (c.tag == "CNKS")
            std::memset(c.data.data() + 12, 0xFF, 4); // chunk 0: material -1
    CDynamicMeshResource* r = Load(form);
    ASSERT_TRUE(r->IsDrawable());
    EXPECT_EQ(r->m_lodCount, 3);
    EXPECT_EQ(r->m_ChunkFlags[0], 0u);
    EXPECT_EQ(r->m_ChunkFlags[1], u32(CDynamicMeshResource::CHUNK_MATERIAL_EXISTS));

    CDynamicMesh a(r), b(r);
    EXPECT_EQ(a.GetNumberofLODs(), 3);
    EXPECT_EQ(a.GetGlobalMaterialIndex(0), -1);
    a.m_ForcedLOD = 7;
    Draw(a);
    EXPECT_EQ(a.m_lod, 2);
    // Two draws in one frame: the second copies no op in.
    const int page = ENG_GetPageFlipCount();
    ENG_BeginRenderMode();
    matrix4 identity;
    identity.Identity();
    a.Render(&identity);
    const int copies = CDynamicMesh::s_CopiesIn;
    EXPECT_GT(copies, 0);
    a.Render(&identity);
    EXPECT_EQ(CDynamicMesh::s_CopiesIn, copies);
    ENG_EndRenderMode();
    ENG_PageFlip();
    EXPECT_NE(ENG_GetPageFlipCount(), page);

    a.ForceMaterial(-5);
    EXPECT_EQ(b.GetMaterial(1), -5);
    a.ForceMaterial(-1);
    EXPECT_EQ(b.GetMaterial(0), -1);
    EXPECT_EQ(b.GetMaterial(1), 0);
    EXPECT_EQ(b.GetMaterial(2), 0);
}

// What the writer refuses: a group naming no bone, rigs whose bones are
// not in parent order or have a second root, deltas naming no position.
TEST_F(DynamicMeshes, TheRigWriterRefusesWhatCannotBeBound)
{
    struct Case
    {
        const char* name;
        const char* rig;
        const char* morphs;
        const char* why;
    } cases[] = {
        {"group without bone", "bone base - 0 0 0\nbone upper base 0 0.4 0\n", "", "group fore names no bone"},
        {"parent later", "bone base - 0 0 0\nbone fore upper 0 1.4 0\nbone upper base 0 0.4 0\n", "", "earlier"},
        {"second root", "bone base - 0 0 0\nbone upper - 0 0.4 0\n", "", "root"},
        {"twice", "bone base - 0 0 0\nbone base base 0 0.4 0\n", "", "second bone"},
        {"zero rotation", "bone base - 0 0 0 0 0 0 0\n", "", "zero length"},
        {"no bones", "# none\n", "", "no bones"},
        {"delta before target", kRig, "d 1 0 0 0\n", "before any target"},
        {"unused position", kRig, "target t\nd 11 0 1 0\n", "no face uses"},
        {"position 0", kRig, "target t\nd 0 0 1 0\n", "N from 1"},
    };
    for (const Case& c : cases)
    {
        TOOLS_DrawMesh mesh;
        TOOLS_Rig      rig;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kObj, m_Dir.Path(), mesh, error)) << error;
        TOOLS_IffNode form;
        const bool    ok = TOOLS_ParseRig(c.rig, rig, error) && TOOLS_ParseMorphList(c.morphs, rig.targets, error) &&
                        TOOLS_DynamicMeshForm(mesh, rig, form, error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
}

// Drawn through the software GS: straight, the forearm's tip covers the
// pixels above the upper arm; bent a quarter turn, they are clear and the
// tip lies to the left.
TEST_F(DynamicMeshes, TheArmsTipMovesOnScreenWhenTheJointTurns)
{
    CDynamicMeshResource* r = Load(MeshForm());
    ASSERT_TRUE(r->IsDrawable());
    CDynamicMesh mesh(r);
    EXPECT_EQ(mesh.GetTriangleCount(), 6);
    EXPECT_EQ(mesh.GetMaterialCount(), 1);
    const std::vector<vector3> straight = Draw(mesh);
    EXPECT_NE(AtWorld(straight, 0.0f, 2.2f), 0u);
    EXPECT_EQ(AtWorld(straight, -1.8f, 0.4f), 0u);
    EXPECT_NE(AtWorld(straight, 0.0f, 0.2f), 0u);
    // Its chains through the microcode cover the same pixels.
    EXPECT_EQ(m_Chains, 1);
    EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
    EXPECT_EQ(Lit(0.0f, 2.2f), 1u);
    EXPECT_EQ(Lit(-1.8f, 0.4f), 0u);
    EXPECT_EQ(Lit(0.0f, 0.2f), 1u);

    // The bone matrices stand in for an animation: the upper arm's turned.
    std::vector<Anim::CEvaluatedStream> pose(3);
    pose[1].m_rotation = quaternion(0, 0, kHalf, kHalf);
    matrix4 world;
    world.Identity();
    r->m_Skeleton.EvaluateMatrices(mesh.m_pEvaluatedMatrices, pose.data(), nullptr, world);
    const std::vector<vector3> bent = Draw(mesh, false);
    EXPECT_EQ(AtWorld(bent, 0.0f, 2.2f), 0u);
    EXPECT_NE(AtWorld(bent, -1.8f, 0.4f), 0u);
    EXPECT_EQ(Lit(0.0f, 2.2f), 0u);
    EXPECT_EQ(Lit(-1.8f, 0.4f), 1u);
}

// The morph target's weight reaches the pixels the chains draw: a target
// that moves the forearm's right edge 0.6 further right covers the pixels
// beside it at weight 1 and leaves them clear at weight 0.
TEST_F(DynamicMeshes, TheMorphWeightWidensTheDrawnForearm)
{
    CDynamicMeshResource* r = Load(MeshForm(kRig, "target wide\nd 7 0.6 0 0\nd 9 0.6 0 0\n"));
    ASSERT_TRUE(r->IsDrawable());
    CDynamicMesh mesh(r);
    ASSERT_NE(mesh.m_pMorphTable, nullptr);
    const std::vector<matrix4> bones = Identities(3);
    for (float weight : {0.0f, 1.0f})
    {
        // The frame's skinning with the target at WEIGHT, as the morph
        // evaluation would fill the table; the draw reuses it.
        auto skin = [&]()
        {
            mesh.m_pMorphTable->Reset();
            Morph::CMorphSubstream wide;
            wide.m_targetIndex = 0;
            mesh.m_pMorphTable->Add(wide, *r->m_pMorphTargets, weight, 0);
            ASSERT_NE(mesh.Skin(bones.data(), 0), nullptr);
        };
        Draw(mesh, false, nullptr, skin);
        EXPECT_EQ(m_Chains, 1) << weight;
        EXPECT_EQ(Lit(0.0f, 2.0f), 1u) << weight;
        EXPECT_EQ(Lit(0.55f, 2.0f), weight > 0.5f ? 1u : 0u) << weight;
        EXPECT_EQ(Lit(1.2f, 2.0f), 0u) << weight;
    }
}

// Culling takes the bounding sphere where the root bone carries it before
// the world matrix: a root moved 40 aside takes the arm out of the view, and
// one moved back brings an arm placed 40 aside into it.
TEST_F(DynamicMeshes, TheRootBoneCarriesTheCulledSphere)
{
    CDynamicMeshResource* r = Load(MeshForm());
    ASSERT_TRUE(r->IsDrawable());
    CDynamicMesh mesh(r);
    // The arm's box: centre, then its size.
    const vector3 bounds[3] = {vector3(0.0f, 1.2f, 0.0f), vector3(1.0f, 2.4f, 0.2f), vector3(0.0f, 0.0f, 0.0f)};
    mesh.SetBounds(bounds);
    struct Case
    {
        const char* name;
        float       root, world;
        bool        drawn;
    } cases[] = {
        {"in place", 0.0f, 0.0f, true}, {"root aside", 40.0f, 0.0f, false}, {"root back", -40.0f, 40.0f, true}};
    for (const Case& c : cases)
    {
        // Every bone moved with the root, and the root's copy, as Update
        // leaves them for a root motion.
        for (int b = 0; b < r->m_Skeleton.GetNumBones(); ++b)
        {
            mesh.m_pEvaluatedMatrices[b].Identity();
            mesh.m_pEvaluatedMatrices[b].SetTranslation(vector3(c.root, 0.0f, 0.0f));
        }
        mesh.m_RootBone = mesh.m_pEvaluatedMatrices[0];
        matrix4 world;
        world.Identity();
        world.SetTranslation(vector3(c.world, 0.0f, 0.0f));
        const s32                  culled  = m_Renderer.m_TriangleCounters[1];
        const std::vector<vector3> corners = Draw(mesh, false, &world);
        EXPECT_EQ(!corners.empty(), c.drawn) << c.name;
        EXPECT_EQ(m_Renderer.m_TriangleCounters[1] - culled, c.drawn ? 0 : 6) << c.name;
        EXPECT_EQ(Lit(0.0f, 0.2f), c.drawn ? 1u : 0u) << c.name;
    }
}

// The sample's arm as the disc builds it, posed by its swing through the
// skeleton's own evaluation of the stream: the lit pixels round the tip
// move between a quarter and three quarters of the loop.
TEST_F(DynamicMeshes, TheSampleArmsTipMovesThroughItsSwing)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string dir = std::string(source) + "/sample/Data/Props/Arm/";
    std::vector<u8>   text;
    ASSERT_TRUE(TOOLS_ReadFile(dir + "Arm.rig.txt", text));
    const std::string rigText(text.begin(), text.end());
    ASSERT_TRUE(TOOLS_ReadFile(dir + "Arm.obj", text));
    std::string    obj(text.begin(), text.end()), error;
    TOOLS_DrawMesh drawn;
    TOOLS_Rig      rig;
    // The test's own green material in place of the wood.
    obj.replace(obj.find("mtllib Arm.mtl"), 14, "mtllib arm.mtl");
    obj.replace(obj.find("usemtl Wood"), 11, "usemtl Green");
    // The arm alone: the banner's cloth rides on the weight list.
    if (const size_t banner = obj.find("g banner"); banner != std::string::npos)
        obj.resize(banner);
    ASSERT_TRUE(TOOLS_ParseDrawObj(obj, m_Dir.Path(), drawn, error)) << error;
    ASSERT_TRUE(TOOLS_ParseRig(rigText, rig, error)) << error;
    ASSERT_TRUE(TOOLS_ReadFile(dir + "Arm.morphs.txt", text));
    ASSERT_TRUE(TOOLS_ParseMorphList(std::string(text.begin(), text.end()), rig.targets, error)) << error;
    TOOLS_IffNode form;
    ASSERT_TRUE(TOOLS_DynamicMeshForm(drawn, rig, form, error)) << error;
    CDynamicMeshResource* r = Load(form);
    ASSERT_TRUE(r->IsDrawable());

    ASSERT_TRUE(TOOLS_ReadFile(dir + "ArmSwing.anm.txt", text));
    TOOLS_AnimKeys keys;
    ASSERT_TRUE(TOOLS_ParseAnimKeys(std::string(text.begin(), text.end()), keys, error)) << error;
    std::vector<u8> anim;
    ASSERT_TRUE(TOOLS_WriteAnim(keys, TOOLS_AnimOptions(), anim, error)) << error;
    UncompressedAnimation::Install(32, 0x20000);
    {
        Iff iff;
        ASSERT_TRUE(iff.open("swing.anm", anim.data(), int(anim.size())));
        Anim::CSkeletonStream stream;
        ASSERT_TRUE(stream.Load(iff));
        ASSERT_EQ(stream.m_numBones, r->m_Skeleton.GetNumBones());

        CDynamicMesh mesh(r);
        auto         draw = [&](float time)
        {
            Anim::CStreamData data;
            data.m_animIndex = 0;
            stream.UpdateTime(data, time);
            const Anim::CSkeletonStream*        streams[] = {&stream};
            const Anim::CStreamData*            datas[]   = {&data};
            std::vector<Anim::CEvaluatedStream> pose(3);
            matrix4                             root;
            root.Identity();
            r->m_Skeleton.Evaluate(mesh.m_pEvaluatedMatrices, root, pose.data(), 1, streams, datas, 1.0f, 0, nullptr,
                                   nullptr, nullptr);
            return Draw(mesh, false);
        };
        // The swing turns the upper arm 35 degrees about Z at a quarter of
        // its two seconds (the forearm straight) and back the other way at
        // three quarters: a point 1.8 up the arm from the shoulder (0, 0.4)
        // lies at (-1.8 sin 35, 0.4 + 1.8 cos 35), then mirrored.
        const std::vector<vector3> first = draw(0.5f), second = draw(1.5f);
        auto                       lit = [&](const std::vector<vector3>& p, float x, float y)
        {
            int n = 0;
            for (float d : {-0.05f, 0.0f, 0.05f})
                n += AtWorld(p, x + d, y) != 0u;
            return n;
        };
        const float x = 1.8f * std::sin(0.6108652f), y = 0.4f + 1.8f * std::cos(0.6108652f);
        EXPECT_EQ(lit(first, -x, y), 3);
        EXPECT_EQ(lit(first, x, y), 0);
        EXPECT_EQ(lit(second, x, y), 3);
        EXPECT_EQ(lit(second, -x, y), 0);
        // Straight up, as bound, between them.
        EXPECT_EQ(lit(first, 0.0f, 2.2f), 0);

        // The swing's morph stream at its peak (key 15, weight 1): the upper
        // arm's top corners swell 0.15 out at the elbow.
        ASSERT_TRUE(TOOLS_ReadFile(dir + "ArmBulge.msf", text));
        TOOLS_MorphKeys bulgeKeys;
        std::vector<u8> bulge;
        ASSERT_TRUE(TOOLS_ParseMorphKeys(std::string(text.begin(), text.end()), bulgeKeys, error)) << error;
        ASSERT_TRUE(TOOLS_WriteMorph(bulgeKeys, bulge, error)) << error;
        Iff morphIff;
        ASSERT_TRUE(morphIff.open("bulge.mrp", bulge.data(), int(bulge.size())));
        Morph::CMorphStream bulgeStream;
        ASSERT_EQ(bulgeStream.Load(morphIff), 1);
        ASSERT_NE(mesh.m_pMorphTable, nullptr);
        const std::vector<vector3> rest = Corners(mesh, Identities(3).data());
        Anim::CStreamData          peak;
        peak.m_key0 = peak.m_key1 = 15;
        bulgeStream.Evaluate(*mesh.m_pMorphTable, *r->m_pMorphTargets, peak, 0);
        const std::vector<vector3> swollen = Corners(mesh, Identities(3).data());
        const vector3              corner  = SkinnedAt(mesh, rest, swollen, vector3(0.15f, 1.4f, -0.15f), 1);
        EXPECT_NEAR(corner.x, 0.3f, 1e-3f);
        EXPECT_NEAR(corner.z, -0.3f, 1e-3f);
        ExpectNear(SkinnedAt(mesh, rest, swollen, vector3(0.15f, 0.4f, -0.15f), 1), vector3(0.15f, 0.4f, -0.15f),
                   "the shoulder keeps its size");
    }
    UncompressedAnimation::Remove();
}
