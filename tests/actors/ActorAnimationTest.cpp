/*
 * Checks how an actor filters animation and morph requests before they reach its mesh, and how
 * loading a geometry affects pending requests and collision parts. Most tests give a CActor a
 * FakeMesh, make a request and compare both the return value and what the mesh recorded. A refused
 * request must leave no trace in the record, so the counts at the end of a test matter as much as
 * the return values.
 */
#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"
#include "actors/ActorModeDetails.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "render/ActorDrawInfo.h"

#include <gtest/gtest.h>

namespace
{
// Returns the actor's own answer: 1 when the request was passed on, 0 when it was refused. The
// other arguments stay fixed so that only index and play mode vary between calls.
int Play(CActor& a, int index, Anim::ePlayMode mode = Anim::PLAY_LOOP)
{
    return a.SetAnimation(index, 0.0f, mode, CMesh::BLEND_NONE, 0.0f, 0);
}
} // namespace

TEST(ActorAnimation, RequestsNeedAMeshAndAnIndexBelowTheCount)
{
    CActor bare;
    EXPECT_EQ(Play(bare, 0), 0);
    CActor meshless;
    meshless.SetGeometry(new CGeometry(&meshless, "x.geo", nullptr, 1));
    EXPECT_EQ(Play(meshless, 0), 0);

    CActor    actor;
    FakeMesh* mesh                     = GiveMesh(actor, new FakeMesh(3));
    mesh->m_pCinemaAnimations          = new CMesh::CAnimations;
    // Three plus two animations make 4 the highest valid index.
    mesh->m_pCinemaAnimations->m_Count = 2; // both animation lists count
    EXPECT_EQ(Play(actor, -1), 0);
    EXPECT_EQ(Play(actor, 5), 0); // equal to the count: refused like one above it
    EXPECT_EQ(Play(actor, 4), 1);
    EXPECT_EQ(mesh->m_Requests.size(), 1u);

    // While resources load the request goes to the geometry untested.
    actor.m_pGeometry->m_Loaded = 0;
    EXPECT_EQ(Play(actor, 99), 1);
    EXPECT_EQ(mesh->m_Requests.back().m_Animation, 99);
}

TEST(ActorAnimation, TheRunningAnimationIsNotRestarted)
{
    CActor    actor;
    FakeMesh* mesh            = GiveMesh(actor, new FakeMesh(4));
    // Set beforehand so that the accepted request can be seen to clear it.
    actor.m_AnimationFinished = 1;
    EXPECT_EQ(Play(actor, 2), 1);
    EXPECT_EQ(actor.m_AnimationFinished, 0);
    EXPECT_EQ(Play(actor, 2), 0);
    EXPECT_EQ(Play(actor, 2, Anim::PLAY_ONCE), 1); // another play mode
    mesh->m_Ended = true;
    EXPECT_EQ(Play(actor, 2, Anim::PLAY_ONCE), 1); // finished: restarts
    // The previous request cleared the fake's m_Ended, so the same animation in the same mode now
    // gets through because of the lock alone.
    actor.m_AnimationLock = 1;
    EXPECT_EQ(Play(actor, 2, Anim::PLAY_ONCE), 1); // locked: always through
    // Five of the six...
    EXPECT_EQ(mesh->m_Requests.size(), 4u);
}

TEST(ActorAnimation, RootMotionFlagsComeFromTheModeOrTheMesh)
{
    // The low three bits of each hex digit of the mode flags are packed side by side: 0x11 becomes
    // 1 + (1 << 3) = 0x9, and 0x700 becomes 7 << 6 = 0x1C0. State bit 0 goes with the lower six
    // root bits and bit 1 with the upper three. Without mode details the mesh type decides.
    struct Case
    {
        s32 modeFlags; // -1: no mode details
        s32 meshType;
        u32 root;
        u16 state;
    } cases[] = {
        {0x11, CMesh::TYPE_NONE, 0x9, 1},   {0x700, CMesh::TYPE_NONE, 0x1C0, 2}, {0x777, CMesh::TYPE_STATIC, 0x1FF, 3},
        {-1, CMesh::TYPE_STATIC, 0x1F8, 3}, {-1, CMesh::TYPE_DYNAMIC, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.modeFlags);
        CActor            actor;
        FakeMesh*         mesh = GiveMesh(actor, new FakeMesh(4, c.meshType));
        CActorModeDetails details;
        details.m_Flags = c.modeFlags;
        if (c.modeFlags >= 0)
        {
            actor.AddActorMode();
            actor.m_pMode->m_pDetails = &details;
        }
        // Both bits start set, so the rows that expect fewer prove that the request clears them.
        actor.m_StateFlags = 3;
        ASSERT_EQ(Play(actor, 1), 1);
        EXPECT_EQ(mesh->m_Requests[0].m_RootFlags, c.root);
        EXPECT_EQ(actor.m_StateFlags & 3, c.state);
    }
}

TEST(ActorAnimation, MorphsAndMaterials)
{
    CActorTypeInfo type;
    for (const char* n : {"Smile", "Frown"})
        type.m_Morphs.push_back(new CActorTypeInfo::CMorph{n, ""});
    CActor actor;
    actor.SetActorTypeInfo(&type);
    CMorphExpressionData d;
    d.m_MorphIndex = 0;
    EXPECT_FALSE(actor.PlayMorph(d)); // no mesh
    FakeMesh* mesh = GiveMesh(actor, new FakeMesh(1));
    EXPECT_TRUE(actor.PlayMorph(d));
    // The type has two morphs, so 2 is the first index past the end.
    d.m_MorphIndex = 2;
    EXPECT_FALSE(actor.PlayMorph(d));
    d.m_MorphIndex = -1;
    EXPECT_FALSE(actor.PlayMorph(d));
    EXPECT_EQ(mesh->m_Morphs, std::vector<int>{0});
    // The type spells it "Frown", so the lookup must ignore case.
    EXPECT_EQ(actor.GetMorphIndex("frown"), 1);
    actor.LoadMorphExpressions();
    EXPECT_EQ(mesh->m_MorphNames, (std::vector<std::string>{"Smile", "Frown"}));

    // A negative index is ignored before any draw info is created; the first valid change creates
    // it.
    actor.SetMaterialVisibility(-1, 0.0f);
    EXPECT_EQ(actor.m_pDrawInfo, nullptr);
    actor.SetMaterialVisibility(3, 0.5f);
    actor.SetMaterialVisibility(3, 1.0f);
    actor.SetMaterialVisibility(4, 0.0f);
    ASSERT_NE(actor.m_pDrawInfo, nullptr);
    const CMaterialChanges& changes = *actor.m_pDrawInfo->m_pMaterialChanges;
    // Three calls leave two entries, because the second change to material 3 overwrites the first.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].m_MaterialIndex, 3);
    EXPECT_EQ(changes[0].m_Visibility, 1.0f);

    EXPECT_EQ(actor.AnimationMultiplier(), 1.0f);
    // A negative multiplier is held at 0.
    actor.SetAnimationMultiplier(-2.0f, 1);
    EXPECT_EQ(actor.AnimationMultiplier(), 0.0f);
    actor.SetActorTypeInfo(nullptr);
    // With no type there are neutral answers: -1 for lookups and a multiplier of 1.
    CActor none;
    EXPECT_EQ(none.GetMorphIndex("Smile"), -1);
    EXPECT_EQ(none.AnimationMultiplier(), 1.0f);
    EXPECT_EQ(none.MaterialIndex("skin"), -1);
}

TEST(ActorGeometry, LoadingAndResources)
{
    CActorTypeInfo type;
    type.m_MeshFileName = "walker.geo";
    type.m_AnimationFiles.push_back({"walk.anm", ""});
    CActor actor;
    EXPECT_TRUE(actor.ResourcesAreLoaded()); // no type: nothing to load
    EXPECT_STREQ(actor.GeometryFileName(), "");
    actor.SetActorTypeInfo(&type);
    EXPECT_FALSE(actor.ResourcesAreLoaded());
    EXPECT_STREQ(actor.GeometryFileName(), "walker.geo");

    actor.LoadGeometry(actor.GeometryFileName(), 1);
    ASSERT_NE(actor.m_pGeometry, nullptr);
    CGeometry* first = actor.m_pGeometry;
    // The geometry points at the type's own list, not a copy, so the type has to stay alive while
    // the geometry uses it.
    EXPECT_EQ(first->m_pStreams, &type.m_AnimationFiles);
    EXPECT_TRUE(actor.ResourcesAreLoaded());
    actor.LoadGeometry("", 1); // keeps what it has
    EXPECT_EQ(actor.m_pGeometry, first);

    // A request made before the mesh arrives waits for it.
    FakeMesh* mesh              = new FakeMesh(2);
    actor.m_pGeometry->m_Loaded = 0;
    ASSERT_EQ(actor.SetAnimation(1, 0.0f, Anim::PLAY_ONCE, CMesh::BLEND_NONE, 0.0f, 0), 0); // no mesh yet
    // The actor refuses without a mesh even while loading, so the request goes straight to the
    // geometry, which keeps it.
    actor.m_pGeometry->SetAnimation(CAnimData{});
    actor.m_pGeometry->ReplaceMesh(mesh);
    // Attaching the mesh does not deliver the pending request.
    EXPECT_EQ(mesh->m_Requests.size(), 0u);
    // Its warnings name the file and the actor.
    actor.SetDebugName("walker1");
    actor.m_pGeometry->NameMesh();
    EXPECT_STREQ(mesh->m_Source.c_str(), (std::string("walker.geo of ") + actor.IdText()).c_str());
    EXPECT_NE(std::string(actor.IdText()).find("walker1"), std::string::npos);
    actor.m_pGeometry->AllResourcesAreLoaded(); // the mesh gets it once everything is there
    EXPECT_EQ(mesh->m_Requests.size(), 1u);

    actor.UnloadGeometry();
    EXPECT_EQ(actor.m_pGeometry, nullptr);
    actor.SetActorTypeInfo(nullptr);
}

TEST(ActorGeometry, TheMeshOctreeJoinsTheCollisionParts)
{
    // Declared before the actors, so it outlives the geometries that are pointed at it.
    CCollisionOctree          octree;
    CActorTypeInfo            type;
    CCollisionPart::CPartInfo proxy;
    proxy.m_Kind     = CCollisionPart::KIND_BOX;
    proxy.m_Flags    = CCollisionPart::CPartInfo::FLAG_MESH_PROXY | CCollisionPart::CPartInfo::FLAG_HITS_WORLD;
    // Counts octree parts only; an actor without collision geometry counts as 0.
    auto octreeParts = [](const CActor& a)
    {
        int n = 0;
        if (a.m_pCollisionGeometry)
            for (CCollisionPart* p : a.m_pCollisionGeometry->m_Parts)
                n += dynamic_cast<COctreeCollisionPart*>(p) != nullptr;
        return n;
    };
    // Fakes the end of loading: attaches an empty mesh and the shared octree, then calls the
    // handler that would add the collision part.
    auto loaded = [&](CActor& a)
    {
        FakeMesh* mesh                    = GiveMesh(a, new FakeMesh(0));
        a.m_pGeometry->m_pCollisionOctree = &octree;
        a.HandleMeshLoaded(a.m_pGeometry);
        return mesh;
    };

    CActor still; // collides with nothing
    loaded(still);
    EXPECT_EQ(octreeParts(still), 0);

    CActor solid;
    solid.m_SolidMask = 1;
    loaded(solid);
    EXPECT_EQ(octreeParts(solid), 1);
    // Unloading must take the part away, or the reload below would count 2.
    solid.UnloadGeometry();
    EXPECT_EQ(octreeParts(solid), 0);
    loaded(solid);
    EXPECT_EQ(octreeParts(solid), 1); // no stale part left behind

    // A type with parts of its own: only as the mesh proxy, with its flags.
    type.m_CollisionParts.push_back(CCollisionPart::CPartInfo());
    type.m_CollisionParts[0].m_Kind = CCollisionPart::KIND_SPHERE;
    CActor typed;
    typed.m_SolidMask = 1;
    // The type holds only a sphere at this point, so the octree has no proxy record to stand in
    // for and is left out.
    type.SetupActor(&typed);
    loaded(typed);
    EXPECT_EQ(octreeParts(typed), 0);
    type.m_CollisionParts.push_back(proxy);
    CActor proxied;
    proxied.m_SolidMask = 1;
    type.SetupActor(&proxied);
    loaded(proxied);
    ASSERT_EQ(octreeParts(proxied), 1);
    // The octree part is expected last in the list, carrying the flags of the type's proxy record.
    EXPECT_EQ(static_cast<COctreeCollisionPart*>(proxied.m_pCollisionGeometry->m_Parts.back())->m_Info.m_Flags,
              proxy.m_Flags);
    typed.SetActorTypeInfo(nullptr);
    proxied.SetActorTypeInfo(nullptr);
}
