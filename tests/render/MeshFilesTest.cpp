// Meshes, static meshes and geometries over files made by the writers:
// animation lists, root motion, hierarchies of bones, and the loading
// sequence an owning actor hears.
#include "actors/Actor.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "base/Iff.h"
#include "data/GameServices.h"
#include "data/ResourceFixture.h"
#include "ps2render/meshes/MeshLoader.h"
#include "render/Geometry.h"
#include "render/GeometryResources.h"
#include "render/MeshResource.h"
#include "render/StaticMeshBase.h"
#include "support/PrintCapture.h"

#include <string>

namespace
{
// Builds the text of n bone records, with a leading space so it can follow the chunk name
// directly. The s16 field is i - 1, so three bones get -1, 0 and 1.
std::string BoneRecords(int n)
{
    std::string b;
    for (int i = 0; i < n; ++i)
        b += " u32 " + std::to_string(i) + " f32 0 0 0 0 0 1 0 0 0 1 s16 " + std::to_string(i - 1) + " u16 0 0 0";
    return b;
}

// The header count and the number of records come from the same argument and so agree. The form
// stands bare: callers wrap it in the FILE and MMSH forms that the readers look for.
std::string SkeletonForm(int bones)
{
    return "form SKEL\nchunk HDR u32 " + std::to_string(bones) + "\nchunk BONE" + BoneRecords(bones) + "\nend\n";
}

// A geometry file: INFO count and skeleton, then one MESH form per type.
std::vector<u8> GeometryFile(int info, const std::vector<int>& types, int bones = 12)
{
    // The INFO count is separate from the number of types, so a test can announce 101 meshes and
    // supply two. The "end" after the skeleton closes MMSH, which makes the MESH forms its
    // siblings inside FILE.
    std::string t =
        "form FILE\nform MMSH\nchunk INFO u32 " + std::to_string(info) + "\n" + SkeletonForm(bones) + "end\n";
    for (int type : types)
        t += "form MESH\nchunk TYPE u32 " + std::to_string(type) + "\nend\n";
    return IffFile(t + "end\n");
}

// q and -q are one rotation.
void ExpectSameRotation(const quaternion& a, const quaternion& b)
{
    // A negative dot product means the two have opposite signs, so b is flipped first. For (0, 0,
    // 0, 1) and (0, 0, 0, -1) the dot is -1, s is -1, and w compares 1 with 1.
    const float s = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, 1e-5f);
    EXPECT_NEAR(a.y, s * b.y, 1e-5f);
    EXPECT_NEAR(a.z, s * b.z, 1e-5f);
    EXPECT_NEAR(a.w, s * b.w, 1e-5f);
}

// A static mesh that counts its Render calls instead of drawing, so the hierarchy test can tell
// which children were reached and how often.
class CountingStatic : public CStaticMeshBase
{
public:
    CountingStatic() : CStaticMeshBase(nullptr) {}
    void Render(const matrix4*) override { ++m_Draws; }
    int  m_Draws = 0;
};

// A mesh that keeps the animation requests it gets.
class RequestMesh : public CMesh
{
public:
    using CMesh::SetAnimation;
    void             Render(const matrix4*) override {}
    // The base version is not called: the request is noted by its index, and no stream is looked
    // up.
    void             SetAnimation(const CAnimData& d) override { m_Requests.push_back(d.m_Animation); }
    std::vector<int> m_Requests;
};

// An actor that writes down the loading stages it hears.
class StageActor : public CActor
{
public:
    // The stage is written down before the base handler runs, so the log keeps the order of
    // arrival even if the base sets off a further stage. The real actor behaviour still follows.
    void HandleMeshLoaded(CGeometry* g) override
    {
        m_Log += g->m_pMesh ? "mesh " : "nomesh ";
        CActor::HandleMeshLoaded(g);
    }
    void HandleAnimationsLoaded(CGeometry* g) override
    {
        m_Log += "anims ";
        CActor::HandleAnimationsLoaded(g);
    }
    void HandleAllResourcesLoaded(CGeometry* g) override
    {
        m_Log += "all";
        CActor::HandleAllResourcesLoaded(g);
    }
    // Tests compare the whole string, so a stage that is missing, repeated or out of order fails.
    // "all" has no trailing space because it is expected last.
    std::string m_Log;
};

class MeshFiles : public Resources
{
protected:
    void SetUp() override
    {
        Resources::SetUp();
        // The first argument is the bone count, as the hierarchy test below shows by passing its
        // own. These three streams have two bones.
        Write("a.anm", AnimationFile(2, 3, 40));
        Write("b.anm", AnimationFile(2, 5, 10));
        Write("c.anm", AnimationFile(2, 2, 20));
    }
    // Meshes given to the loader's Unload wait in a queue until Service runs. The queue is emptied
    // here, before the base fixture is taken down, so no mesh is left for a later test.
    void TearDown() override
    {
        CMeshLoader::Service();
        Resources::TearDown();
    }
    // A skeleton read from its form.
    void LoadSkeleton(Anim::CSkeleton& s, int bones)
    {
        // The bytes are declared before the reader and so outlive it. The helper returns void
        // because the ASSERT macros leave a function with a plain return.
        const std::vector<u8> bytes = IffFile("form FILE\nform MMSH\n" + SkeletonForm(bones) + "end\nend\n");
        Iff                   iff;
        ASSERT_TRUE(iff.open("skel", bytes.data(), (int)bytes.size()));
        ASSERT_TRUE(iff.seekForm("FILE", 0));
        ASSERT_TRUE(iff.seekForm("MMSH", 0));
        ASSERT_TRUE(s.Load(iff));
        iff.close();
    }
    static std::vector<x_std::string> Names(std::initializer_list<const char*> names)
    {
        std::vector<x_std::string> v;
        for (const char* n : names)
            v.push_back(n);
        return v;
    }
};
} // namespace

TEST_F(MeshFiles, OneIndexSpaceOverTheAnimationAndCinemaLists)
{
    CountingStatic m;
    m.m_Type = CMesh::TYPE_STATIC;
    // The result 1 says that the streams were ready at once. A repeated name keeps its own entry,
    // so the count is 3 although there are two files.
    EXPECT_EQ(m.LoadStreams(Names({"a.anm", "b.anm", "a.anm"}), {}), 1);
    EXPECT_EQ(m.AnimationCount(), 3);
    EXPECT_EQ(m.AllAnimationsLoaded(), 1);
    EXPECT_TRUE(m.m_PendingAnims.empty());
    // Cinema streams are numbered after the animations: entries 0 to 2 are taken, so the first
    // cinema stream answers to 3.
    EXPECT_EQ(m.LoadCinemaStreams("c.anm"), 3);

    // The two names must differ, or the loop below could pass while the wrong stream was current.
    const unsigned int cinema = g_pEngineResourceManager->GetNameCRC(m.m_pCinemaAnimations->m_Handles[0]);
    const unsigned int first  = g_pEngineResourceManager->GetNameCRC(m.m_pAnimations->m_Handles[0]);
    ASSERT_NE(cinema, first);
    CAnimData d;
    // The order matters: 3 sets the cinema name first, and the bad indexes after it have to leave
    // that name in place.
    for (int index : {3, -1, 4, 99})
    {
        d.m_Animation = index;
        // The qualified call runs CMesh's own version and bypasses an override in a derived class.
        m.CMesh::SetAnimation(d);
        EXPECT_EQ(m.m_CurrentAnimationNameCRC, cinema) << index; // only 3 names a stream
    }
    EXPECT_EQ(m.GetCurrentAnimationFile(), cinema);

    EXPECT_FLOAT_EQ(m.GetAnimationDuration(1), m.StreamOf(1)->m_duration);
    EXPECT_GT(m.GetAnimationDuration(3), 0.0f);
    EXPECT_EQ(m.GetAnimationDuration(4), 0.0f); // names no stream: nothing read

    // The list's handles once each, however often asked.
    std::vector<t_AnimResHandle> handles;
    // a.anm and b.anm make two handles. The repeated a.anm, the second call and the cinema stream
    // add nothing.
    m.AddUniqueResourcesToList(handles);
    m.AddUniqueResourcesToList(handles);
    EXPECT_EQ(handles.size(), 2u);
    EXPECT_GT(m.GetAnimationSize(), 0);
}

TEST_F(MeshFiles, AMissingMorphIsReportedAndItsAnimationStillLoads)
{
    PrintCapture   capture;
    CountingStatic m;
    // The first morph name has no file and the second is empty. Both end as index -1, so the
    // printed message is what tells them apart, and neither holds back the result 1.
    EXPECT_EQ(m.LoadStreams(Names({"a.anm", "b.anm"}), Names({"nomorph.mrp", ""})), 1);
    ASSERT_EQ(m.m_pAnimations->m_MorphIndex.size(), 2u);
    EXPECT_EQ(m.m_pAnimations->m_MorphIndex[0], -1);
    EXPECT_EQ(m.m_pAnimations->m_MorphIndex[1], -1);
    EXPECT_NE(capture.Text().find("Could not load MorphStream: '"), std::string::npos);
    EXPECT_NE(capture.Text().find("nomorph.mrp' [0]\n"), std::string::npos);
    EXPECT_EQ(capture.Text().find("[1]"), std::string::npos); // an empty name is no morph
    EXPECT_EQ(m.AllAnimationsLoaded(), 1);
}

TEST_F(MeshFiles, AStaticMeshTakesRootMotionFromAnimationZero)
{
    CountingStatic still;
    still.Update(0.1f, nullptr, nullptr);
    // The outputs start away from the neutral values, so the getters have to write zero and
    // identity even when the mesh has no animation.
    vector3    t(1, 1, 1);
    quaternion q(1, 0, 0, 0);
    still.GetAbsoluteRootTranslate(t);
    still.GetRelativeRootRotate(q);
    EXPECT_EQ(t, vector3(0, 0, 0));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(still.m_Started, 0); // no animation: nothing chosen

    CountingStatic m;
    m.LoadStreams(Names({"a.anm", "b.anm"}), {});
    // No animation was requested, so the first Update picks animation 0 by itself.
    m.Update(1.0f / 30.0f, nullptr, nullptr);
    ASSERT_EQ(m.m_pStream, m.StreamOf(0));
    quaternion absolute, relative;
    m.GetAbsoluteRootRotate(absolute);
    m.GetRelativeRootRotate(relative);
    // From identity: the first step's relative motion is the root itself
    // (as a rotation: the product's sign is the opposite).
    EXPECT_NE(absolute.x, 0.0f);
    ExpectSameRotation(relative, absolute);
    const quaternion before = absolute;
    m.Update(1.0f / 30.0f, nullptr, nullptr);
    m.GetAbsoluteRootRotate(absolute);
    m.GetRelativeRootRotate(relative);
    EXPECT_NE(absolute.x, before.x);
    // The relative turn leads from the old root to the new one: the inverse of the old times the
    // new. For a unit quaternion the conjugate is that inverse.
    ExpectSameRotation(relative, before.GetConjugate() * absolute);
    EXPECT_FLOAT_EQ(m.m_Time, 2.0f / 30.0f);

    // An index naming no stream reads nothing and advances nothing.
    CAnimData d;
    // With two streams loaded, 7 is out of range. The current stream becomes null rather than
    // staying on animation 0, so an unknown request stops the motion.
    d.m_Animation = 7;
    d.m_PlayMode  = Anim::PLAY_LOOP_BACKWARD;
    m.SetAnimation(d);
    EXPECT_EQ(m.m_pStream, nullptr);
    m.Update(0.1f, nullptr, nullptr);
    m.GetRelativeRootTranslate(t);
    EXPECT_EQ(t, vector3(0, 0, 0));
}

TEST_F(MeshFiles, StaticHierarchiesDrawUpTo32Bones)
{
    matrix4 world;
    world.Identity();
    // The fields are bone count, whether a stream is loaded, children drawn per pass, and warnings
    // over two passes. 32 animated bones draw 31 children; 33 draw none and warn twice; 32 without
    // a stream draw none and stay silent.
    struct Case
    {
        int  bones;
        bool animated;
        int  drawn;
        int  warnings;
    } cases[] = {{32, true, 31, 0}, {33, true, 0, 2}, {32, false, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bones);
        const std::string anim = "h" + std::to_string(c.bones) + ".anm";
        Write(anim, AnimationFile(c.bones, 3, 5));
        Anim::CSkeleton skeleton;
        LoadSkeleton(skeleton, c.bones);
        // The same children are held twice: with their own type to read the counters, and as CMesh
        // pointers because the hierarchy takes an array of those.
        std::vector<CountingStatic*> children;
        std::vector<CMesh*>          given;
        for (int i = 0; i < c.bones; ++i)
        {
            children.push_back(new CountingStatic);
            given.push_back(children.back());
        }
        CountingStatic root;
        root.InitMeshHierarchy(&skeleton, given.data(), c.bones);
        if (c.animated)
            root.LoadStreams(Names({anim.c_str()}), {});
        // Update chooses the animation, so it has to run before the draws for the animated cases
        // to have a pose.
        root.Update(0.05f, nullptr, nullptr);
        // Capture starts after loading, so the text holds just what the two draws print.
        PrintCapture capture;
        root.RenderHierarchy(&world);
        root.RenderHierarchy(&world); // the warning comes at every draw
        int drawn = 0;
        for (CountingStatic* child : children)
            drawn += child->m_Draws;
        // There are two passes, so the 32-bone animated case expects 2 * 31 = 62.
        EXPECT_EQ(drawn, 2 * c.drawn);
        EXPECT_EQ(children.back()->m_Draws, 0); // the last entry is never used
        EXPECT_EQ(root.m_Draws, 0);             // the owner draws the root apart
        size_t      found = 0, at = 0;
        std::string text = capture.Text();
        // Moving one character past a hit keeps the search from finding the same message again.
        // The text, with its spelling, has to match the printed one exactly.
        while ((at = text.find("Static mesh heirarchy has more than 32 bones.  Render Skipped.\n", at)) !=
               std::string::npos)
            ++found, ++at;
        EXPECT_EQ((int)found, c.warnings);
    }
}

TEST_F(MeshFiles, TheOwnerHearsTheLoadingStagesInOrder)
{
    Write("one.geo", GeometryFile(1, {1}));
    Write("three.geo", GeometryFile(3, {1, 1, 1}));
    CStreamFileNamesList streams = {{"a.anm", ""}, {"b.anm", ""}};
    CStreamFileNamesList none;
    // The first case runs twice so that the second run meets resources that are already loaded. An
    // empty list and a null list behave alike and skip "anims". A missing file skips it too, even
    // with streams given, because there is no mesh to play them.
    struct Case
    {
        const char*                 file;
        const CStreamFileNamesList* streams;
        const char*                 heard;
    } cases[] = {
        {"one.geo", &streams, "mesh anims all"},
        {"one.geo", &streams, "mesh anims all"}, // loaded already: inside the constructor too
        {"one.geo", &none, "mesh all"},
        {"one.geo", nullptr, "mesh all"},
        {"missing.geo", &streams, "all"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.heard);
        StageActor a;
        // The stages are heard while the constructor is still running, so the log is complete when
        // it returns. The actor therefore has to exist before its geometry.
        CGeometry* g = new CGeometry(&a, c.file, c.streams, 1);
        EXPECT_EQ(a.m_Log, c.heard);
        EXPECT_EQ(g->m_Loaded, 1);
        if (!g->m_pMesh)
        {
            // A geometry without a mesh is still marked loaded, and the owner goes on calling it.
            // Sizes are 0, and updating, drawing and bone queries have to cope with the null mesh.
            EXPECT_EQ(g->GetMeshSize() + g->GetTextureSize() + g->GetAnimationSize(), 0u);
            g->Update(1.0f);
            g->Render(nullptr);
            EXPECT_FALSE(g->IsOverrideBoneActive(0));
        }
        else
        {
            EXPECT_GT(g->GetMeshSize(), 0u);
            EXPECT_EQ(g->m_pMesh->m_Type, CMesh::TYPE_STATIC);
            EXPECT_EQ(g->m_pMesh->m_pHierarchy, nullptr); // one mesh: no hierarchy
        }
        // The actor lets go of the geometry here, so g must not be used past this line.
        a.SetGeometry(nullptr);
    }

    // Three meshes: the root plus one instance per mesh at the bones.
    StageActor a;
    CGeometry* g = new CGeometry(&a, "three.geo", nullptr, 1);
    ASSERT_NE(g->m_pMesh, nullptr);
    const CMesh::CHierarchy* h = g->m_pMesh->m_pHierarchy;
    ASSERT_NE(h, nullptr);
    // The child count follows the 12 bones that GeometryFile writes by default, not the three
    // meshes. Entries 0 to 2 are filled and entry 3 is null.
    EXPECT_EQ(h->m_ChildCount, 12);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE(h->m_pChildren[i], nullptr);
        // Even the first child is an instance of its own and not the root mesh.
        EXPECT_NE(h->m_pChildren[i], g->m_pMesh);
    }
    EXPECT_EQ(h->m_pChildren[3], nullptr);
    // Asking twice still gives one bundle, because a handle already in the list is not added
    // again.
    std::vector<TResourceHandle<CGeometryResources>> bundles;
    g->AddUniqueResourcesToList(bundles);
    g->AddUniqueResourcesToList(bundles);
    EXPECT_EQ(bundles.size(), 1u);
    a.SetGeometry(nullptr);
}

TEST_F(MeshFiles, AMeshCountBeyondTheHierarchysRoomIsRefused)
{
    PrintCapture capture;
    // The file announces 101 meshes but holds two. The refusal looks to the owner like a missing
    // file: no mesh, and "all" as the sole stage.
    Write("many.geo", GeometryFile(101, {1, 1}));
    StageActor a;
    CGeometry* g = new CGeometry(&a, "many.geo", nullptr, 1);
    EXPECT_EQ(g->m_pMesh, nullptr);
    EXPECT_EQ(a.m_Log, "all");
    EXPECT_NE(capture.Text().find("gives 101 meshes"), std::string::npos);
    a.SetGeometry(nullptr);

    // 100 is accepted and 101 is not, which fixes the limit from both sides.
    Write("hundred.geo", GeometryFile(100, {1, 1}));
    StageActor b;
    g = new CGeometry(&b, "hundred.geo", nullptr, 1);
    ASSERT_NE(g->m_pMesh, nullptr); // absent meshes fall back to the first
    // The file has forms for meshes 0 and 1, so child 10 can be filled just by the fallback. It is
    // also within the 12 bones.
    EXPECT_NE(g->m_pMesh->m_pHierarchy->m_pChildren[10], nullptr);
    b.SetGeometry(nullptr);
}

TEST(GeometryRequests, PendingAnimationMultiplierAndLateAnimations)
{
    StageActor a;
    CGeometry& g = *new CGeometry(&a, "none.geo", nullptr, 1); // no manager: loaded at once, no mesh
    a.SetGeometry(&g);                                         // the actor owns it
    CAnimData d;
    d.m_Animation = 1;
    // There is no mesh yet, so the request is held. One request is kept, and the next one takes
    // its place.
    g.SetAnimation(d);
    d.m_Animation = 2;
    g.SetAnimation(d); // replaces the first
    RequestMesh* mesh = new RequestMesh;
    g.ReplaceMesh(mesh);
    // Putting in a mesh does not pass on the held request; that waits until the resources are
    // reported as loaded.
    EXPECT_TRUE(mesh->m_Requests.empty());
    // The first call hands over request 2 and clears it, so the second call has nothing left to
    // send.
    g.AllResourcesAreLoaded();
    g.AllResourcesAreLoaded();
    EXPECT_EQ(mesh->m_Requests, std::vector<int>{2}); // once, the second

    // A negative multiplier is raised to 0. The second argument says whether the next SetAnimation
    // puts the multiplier back to 1; here it does not.
    g.SetAnimationMultiplier(-2.0f, 0);
    EXPECT_EQ(g.AnimationMultiplier(), 0.0f);
    // The one-argument Update ignores the multiplier and adds 0.5. The longer form adds 0.5 * 0 =
    // 0, so the time stays at 0.5.
    g.Update(0.5f);
    g.Update(0.5f, nullptr, nullptr); // scaled by 0
    EXPECT_FLOAT_EQ(mesh->m_Time, 0.5f);
    g.SetAnimation(d);
    EXPECT_EQ(g.AnimationMultiplier(), 0.0f); // no reset
    g.SetAnimationMultiplier(2.0f, 1);
    // Now 0.5 * 2 = 1.0 is added, giving 1.5.
    g.Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(mesh->m_Time, 1.5f);
    g.SetAnimation(d);
    EXPECT_EQ(g.AnimationMultiplier(), 1.0f);

    // Streams that finish after LoadStreams returned still reach the owner.
    a.m_Log.clear();
    // The mesh was put in by hand and did not go through LoadStreams, so the list, the callback
    // and the waiting flag are set up here. The list has no streams, so the first report already
    // completes it.
    mesh->m_pAnimations               = new CMesh::CAnimations;
    mesh->m_pAnimationsLoadedCallback = CGeometry::MeshAnimationsLoaded;
    mesh->m_pAnimationsLoadedArgument = &g;
    g.m_WaitingForAnimations          = 1;
    mesh->LoadedAnAnimation(t_AnimResHandle());
    EXPECT_EQ(a.m_Log, "anims all");
    mesh->LoadedAnAnimation(t_AnimResHandle());
    EXPECT_EQ(a.m_Log, "anims all"); // once
    a.SetGeometry(nullptr);
    // This test has no fixture to empty the deletion queue, so it does so itself.
    CMeshLoader::Service();
}

TEST(MeshLoader, InstancesByTypeAndDeferredDeletion)
{
    // A resource whose Load does nothing: the loader needs just its mesh type to choose the class.
    class Resource : public CMeshResource
    {
    public:
        void Load(Iff*, int, signed char) override {}
    } r;
    // Types 1 and 2 have a mesh class. The others, 0 among them, give null instead of a default
    // mesh.
    struct Case
    {
        int  type;
        bool made;
    } cases[] = {{1, true}, {2, true}, {3, false}, {0, false}, {7, false}};
    for (const Case& c : cases)
    {
        r.m_MeshType = c.type;
        CMesh* m     = CMeshLoader::CreateFromResource(&r, 0);
        EXPECT_EQ(m != nullptr, c.made) << c.type;
        if (m)
        {
            EXPECT_EQ(m->m_Type, c.type);
        }
        CMeshLoader::Unload(m); // a null one is queued and skipped
    }
    EXPECT_EQ(CMeshLoader::CreateFromResource(nullptr, 0), nullptr);
    // Five cases queue five entries, three of them null; the call with a null resource queues
    // nothing. The queue is static, so this count holds only if earlier tests left it empty.
    EXPECT_EQ(CMeshLoader::m_meshesToDelete.size(), 5u);
    CMeshLoader::Service();
    EXPECT_TRUE(CMeshLoader::m_meshesToDelete.empty());
}

TEST_F(MeshFiles, TwoNamesOfOneStreamGetOneReadyCallback)
{
    const std::string name = GameServices::DataFileName("slow.anm");
    // The stream is still loading when the mesh asks for it.
    TResourceHandle<Anim::CSkeletonStream> held = gAnimResourceManager->ReserveResource(name.c_str());
    const unsigned int                     key  = held.GetResourceKey();
    // The status is set by hand to hold the stream in the loading state, so LoadStreams has to
    // wait for it instead of reading the file.
    gAnimResourceManager->SetLoadedStatus(key, RESOURCE_LOADING, 0);

    CountingStatic m;
    m.m_Type = CMesh::TYPE_STATIC;
    // One unfinished stream is enough for the result 0, although a.anm is ready.
    EXPECT_EQ(m.LoadStreams(Names({"slow.anm", "a.anm", "slow.anm"}), {}), 0);
    EXPECT_EQ(m.m_AnimationsLoaded, 0);
    EXPECT_EQ(m.m_PendingAnims.size(), 1u); // one callback for both names
    EXPECT_EQ(m.AnimationCount(), 3);

    // The file's bytes arrive.
    const std::vector<u8> bytes = AnimationFile(2, 3, 7);
    // This plays the part of the asynchronous read finishing, with the key passed as the handle.
    // One arrival completes both entries named slow.anm.
    CAnimationResourceManager::AsyncCallback(bytes.data(), (unsigned int)bytes.size(), HOST_KeyHandle(key));
    EXPECT_TRUE(m.m_PendingAnims.empty());
    EXPECT_EQ(m.m_AnimationsLoaded, 1);
    EXPECT_EQ(m.AllAnimationsLoaded(), 1);
}

TEST_F(MeshFiles, AGeometryWhoseStreamsFinishLateStillHearsThem)
{
    Write("one.geo", GeometryFile(1, {1}));
    const std::string                      name = GameServices::DataFileName("late.anm");
    TResourceHandle<Anim::CSkeletonStream> held = gAnimResourceManager->ReserveResource(name.c_str());
    // The stream is held back before the geometry is made; otherwise its stages would be heard
    // inside the constructor.
    gAnimResourceManager->SetLoadedStatus(held.GetResourceKey(), RESOURCE_LOADING, 0);

    CStreamFileNamesList streams = {{"late.anm", ""}};
    StageActor           a;
    CGeometry*           g = new CGeometry(&a, "one.geo", &streams, 1);
    // The mesh stage does not wait for streams. The owner has heard it, but is not told that
    // everything is loaded.
    EXPECT_EQ(a.m_Log, "mesh ");
    EXPECT_FALSE(a.ResourcesAreLoaded());

    const std::vector<u8> bytes = AnimationFile(2, 3, 7);
    CAnimationResourceManager::AsyncCallback(bytes.data(), (unsigned int)bytes.size(),
                                             HOST_KeyHandle(held.GetResourceKey()));
    // The late stream adds "anims" and then "all" to the same log, and "mesh" is not repeated.
    EXPECT_EQ(a.m_Log, "mesh anims all");
    EXPECT_EQ(g->m_Loaded, 1);
    a.SetGeometry(nullptr);
}
