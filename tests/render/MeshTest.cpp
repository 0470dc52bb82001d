// The mesh instance base without files: its base answers, material
// substitution, texture sets, bounds over a hierarchy and the resource's
// ready callback.
#include "render/Mesh.h"

#include "animation/AnimTimer.h"
#include "animation/Skeleton.h"
#include "render/Geometry.h"
#include "render/MeshResource.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// A mesh of a given material count that counts its draws.
class CountingMesh : public CMesh
{
public:
    explicit CountingMesh(int materials = 0, CMeshResource* resource = nullptr)
        : CMesh(resource), m_Materials(materials)
    {
    }
    void Render(const matrix4*) override { ++m_Draws; }
    int  GetMaterialCount() const override { return m_Materials; }
    int  GetGlobalMaterialIndex(int m) const override { return 100 + m; }
    int  m_Materials;
    int  m_Draws = 0;
};

class PlainResource : public CMeshResource
{
public:
    void Load(Iff*, int, signed char) override {}
};

// A skeleton of N bones (no file: only the count matters here).
struct MeshBones
{
    explicit MeshBones(int n)
    {
        skeleton.m_bones    = new Anim::CBone[(size_t)n];
        skeleton.m_numBones = n;
    }
    Anim::CSkeleton skeleton;
};

int  g_Calls = 0;
void Ready(unsigned int a, unsigned int b, unsigned int c) { g_Calls += (int)(a + b + c); }
} // namespace

TEST(MeshBase, TheBaseAnswers)
{
    CountingMesh m;
    EXPECT_EQ(m.m_Type, CMesh::TYPE_NONE);
    EXPECT_EQ(m.GetShadowType(), 1);
    EXPECT_EQ(m.m_ForcedMaterial, -1);
    EXPECT_EQ(m.m_AnimationsLoaded, 1);
    EXPECT_EQ(m.AllAnimationsLoaded(), 0); // no list
    EXPECT_EQ(m.GetCurrentAnimation(), -1);
    EXPECT_EQ(m.GetCurrentAnimationDuration(), -1.0f);
    EXPECT_EQ(m.GetCurrentAnimationTime(), -1.0f);
    EXPECT_EQ(m.GetMorphSampleRate(0), 30);
    EXPECT_EQ(m.IsOverrideBoneActive(3), 1);
    EXPECT_EQ(m.IsSkeletonOverrideActive(), 1);
    EXPECT_EQ(m.GetMaterial(), 0);
    EXPECT_EQ(m.GetAnimationDuration(0), 0.0f); // names no stream
    EXPECT_EQ(m.GetCurrentAnimationFile(), 0u);

    CMesh::CMeshFace face;
    face.m_Corners[1] = vector3(1, 2, 3);
    EXPECT_EQ(m.GetFace(0, face), 1);
    EXPECT_EQ(face.m_Corners[1], vector3(0, 0, 0));

    vector3    t(5, 5, 5);
    quaternion q(1, 0, 0, 0);
    m.GetRelativeRootTranslate(t);
    m.GetAbsoluteRootRotate(q);
    EXPECT_EQ(t, vector3(0, 0, 0));
    EXPECT_EQ(q.w, 1.0f);

    float previous = -7.0f, current = -7.0f;
    m.Update(0.25f, &previous, &current);
    m.Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(m.m_Time, 0.75f);
    EXPECT_EQ(previous, -7.0f); // left untouched
    matrix4 world;
    world.Identity();
    m.RenderHierarchy(&world);
    EXPECT_EQ(m.m_Draws, 1);

    // Without an animation list no index changes the name.
    m.m_CurrentAnimationNameCRC = 9;
    CAnimData d;
    d.m_Animation = 0;
    m.SetAnimation(d);
    EXPECT_EQ(m.m_CurrentAnimationNameCRC, 9u);
    EXPECT_EQ(d.m_Speed, 1.0f);
}

TEST(MeshBase, InstancesCopyTheResourcesTimersAndType)
{
    PlainResource r;
    r.m_MeshType = CMesh::TYPE_STATIC;
    r.m_Timers   = {new CAnimTimer, nullptr};
    r.m_Timers[0]->SetRate(2.0f);
    CountingMesh m(0, &r);
    EXPECT_EQ(m.m_Type, CMesh::TYPE_STATIC);
    ASSERT_EQ(m.m_MaterialTimers.size(), 2u);
    EXPECT_EQ(m.m_MaterialTimers[1], nullptr);
    EXPECT_NE(m.m_MaterialTimers[0], r.m_Timers[0]); // a copy of its own

    m.SetMaterialPlaybackRate(0, 3.0f);
    EXPECT_EQ(m.GetMaterialPlaybackRate(0), 3.0f);
    EXPECT_EQ(r.m_Timers[0]->GetRate(), 2.0f);
    for (int i : {-1, 1, 2}) // negative, no timer, beyond the list
    {
        m.SetMaterialPlaybackRate(i, 9.0f);
        m.SetMaterialPlayAndHoldAtFrame(i, 4);
        EXPECT_EQ(m.GetMaterialPlaybackRate(i), 0.0f) << i;
    }
}

TEST(MeshBase, SingleMaterialSubstitution)
{
    PrintCapture capture;
    CountingMesh m(2);
    m.ForceSingleMaterial(5, 50);
    ASSERT_NE(m.m_pSubstitutions, nullptr);
    EXPECT_EQ(m.m_MaterialRecordCount, 2);
    EXPECT_EQ(m.m_SubstitutionsActive, 1);
    m.ForceSingleMaterial(5, 51); // the matching record wins over a free one
    EXPECT_EQ(m.m_pSubstitutions[0].m_Replacement, 51);
    EXPECT_EQ(m.m_pSubstitutions[1].m_Source, -1);
    m.ForceSingleMaterial(6, 60);
    EXPECT_TRUE(capture.Text().empty());
    m.ForceSingleMaterial(7, 70); // full
    EXPECT_EQ(capture.Text().find("CMesh::ForceSingleMaterial(...) failed to set a material: original material "
                                  "handle: '7', new material handle '70'\n"),
              0u);
    EXPECT_EQ(m.m_pSubstitutions[1].m_Source, 6);

    m.ForceSingleMaterial(5, -1);
    m.ForceSingleMaterial(6, -1);
    EXPECT_EQ(m.m_pSubstitutions[0].m_Source, -1);
    EXPECT_EQ(m.m_SubstitutionsActive, 0);

    CountingMesh none(0); // no materials: no table
    none.ForceSingleMaterial(5, 50);
    EXPECT_EQ(none.m_pSubstitutions, nullptr);
}

TEST(MeshBase, TextureSets)
{
    CountingMesh           m(2);
    CMesh::CTextureSetInfo info;
    info.m_MaterialCount = 3;
    info.m_SetCount      = 1;
    EXPECT_EQ(m.CreateTextureSets(info), 0); // another material count
    EXPECT_EQ(m.m_pTextureSets, nullptr);
    info.m_MaterialCount = 2;
    EXPECT_EQ(m.CreateTextureSets(info), 1);
    ASSERT_NE(m.m_pTextureSets, nullptr);
    EXPECT_EQ(m.m_pTextureSets[0][1].m_Material, 101);
    EXPECT_EQ(m.m_TextureSetCount, 1);
    m.SelectTextureSet(1); // equal to the count
    EXPECT_EQ(m.m_SelectedTextureSet, 0);
    m.SelectTextureSet(0);
    EXPECT_EQ(m.m_SelectedTextureSet, 0);

    // A stage naming a file beyond its set's list is skipped with a warning.
    PrintCapture capture;
    CountingMesh two(2);
    info.m_SetCount = 2;
    info.m_Sets.resize(2);
    info.m_Sets[1].m_TextureFiles.push_back(new x_std::string("one.img"));
    info.m_Stages.resize(2);
    info.m_Stages[0].m_Stages = {0};
    info.m_Stages[1].m_Stages = {0, 5};
    EXPECT_EQ(two.CreateTextureSets(info), 1);
    EXPECT_EQ(two.m_TextureSetCount, 2);
    EXPECT_EQ(two.m_pTextureSets[1][1].m_Source, 101);
    EXPECT_NE(capture.Text().find("Texture set 1 names no texture 5 for material 1"), std::string::npos);
    two.SelectTextureSet(1);
    EXPECT_EQ(two.m_SelectedTextureSet, 1);
}

TEST(MeshBase, HierarchiesTakeBoundsAndMaterialsAtTheirUsedChildren)
{
    MeshBones     four(4);
    CountingMesh* children[2] = {new CountingMesh(1), new CountingMesh(1)};
    CMesh*        given[2]    = {children[0], children[1]};
    CountingMesh  root;
    root.InitMeshHierarchy(&four.skeleton, given, 2);
    ASSERT_NE(root.m_pHierarchy, nullptr);
    EXPECT_EQ(root.m_pHierarchy->m_ChildCount, 4);
    EXPECT_EQ(root.m_pHierarchy->m_pChildren[1], children[1]);
    EXPECT_EQ(root.m_pHierarchy->m_pChildren[2], nullptr); // below the bone count: null
    EXPECT_EQ(root.m_pHierarchy->m_pChildren[3], nullptr);

    // Radius: largest absolute component of b[0] plus largest of b[1]; the
    // null children are skipped.
    const vector3 b[3] = {vector3(1, -4, 2), vector3(0.5f, 3, -1), vector3(7, 7, 7)};
    root.SetBounds(b);
    EXPECT_FLOAT_EQ(root.m_BoundingRadius, 7.0f);
    EXPECT_FLOAT_EQ(children[1]->m_BoundingRadius, 7.0f);
    EXPECT_EQ(children[1]->m_Bounds[2], vector3(7, 7, 7));

    root.ForceMaterial(12);
    EXPECT_EQ(children[0]->m_ForcedMaterial, 12);
    root.ForceSingleMaterial(3, 30); // passed on, not kept
    EXPECT_EQ(root.m_pSubstitutions, nullptr);
    ASSERT_NE(children[1]->m_pSubstitutions, nullptr);
    EXPECT_EQ(children[1]->m_pSubstitutions[0].m_Replacement, 30);
    // The children go with the hierarchy (the sanitiser sees any left over).
    root.InitMeshHierarchy(&four.skeleton, nullptr, 0);
    EXPECT_EQ(root.m_pHierarchy->m_pChildren[0], nullptr);
}

TEST(MeshResource, AReadyResourceCallsBackBeforeReturning)
{
    PlainResource r;
    g_Calls = 0;
    r.SetReadyCallback(Ready, 1, 2, 3);
    EXPECT_EQ(g_Calls, 6);
    EXPECT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.m_Callback, nullptr); // nothing kept
    r.LoadedATexture();
    EXPECT_EQ(g_Calls, 6);
}
