#include "ResourceFixture.h"
#include "actors/Actor.h"
#include "animation/Skeleton.h"
#include "animation/UncompressedAnimation.h"
#include "base/x_crc32.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/resources/DefraggingMemoryManager.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MeshLoader.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "render/MeshResource.h"
#include "render/SplittingPlanes.h"

#include <cstring>

namespace
{
typedef TResourceHandle<Anim::CSkeletonStream> AnimHandle;
typedef TResourceHandle<CGeometryResources>    GeoHandle;

// A geometry file: INFO count, MESH forms (TYPE words), optional COLL (one face) and SPLN.
std::vector<u8> Geometry(int info, const std::vector<int>& meshes, bool coll = true, bool file = true)
{
    // A chain of bones at the origin: identity inverse bind matrices.
    auto Bones = [](int n)
    {
        std::string b;
        for (int i = 0; i < n; ++i)
            b += " u32 " + std::to_string(i) + " f32 0 0 0 0 0 1 0 0 0 1 s16 " + std::to_string(i - 1) + " u16 0 0 0";
        return b;
    };
    std::string t = file ? "form FILE\n" : "form OTHR\n";
    if (info >= 0)
        t += "form MMSH\nchunk INFO u32 " + std::to_string(info) + "\nform SKEL\nchunk HDR u32 12\nchunk BONE" +
             Bones(12) + "\nend\nend\n";
    for (int type : meshes)
        t += "form MESH\nchunk TYPE u32 " + std::to_string(type) + "\nend\n";
    if (coll)
        t += "form COLL\nform STAT\nchunk Vect f32 0 0 0 1 0 0 0 0 1\nchunk Boun f32 0 1 0 0 0 1\n"
             "chunk SBou f32 0 1 0 1 0 1\nchunk Face u32 1 0 u16 0 1 2 u8 0 0 0\nchunk FaLi u32 1 u16 0\n"
             "chunk OcNo u32 1 u16 1 u8 0 0 0 0 0 0\nend\nend\nform SPLN\nchunk INFO u32 0 2\n"
             "chunk PLAN u32 2 z\"a\" f32 0 1 0 0 u32 1 1 0 1\nchunk PLAN u32 2 z\"b\" f32 1 0 0 0 u32 1 1 2 3\nend\n";
    return IffFile(t + "end\n");
}

int  g_Ready = 0;
void CountReady(void*) { g_Ready++; }
} // namespace

TEST_F(Resources, AnimationsUpToTheBufferAreReadWholeLargerOnesFromTheFile)
{
    CAnimationResourceManager& m = *gAnimResourceManager;
    // Pad the files with a trailing chunk to land on either side of the buffer.
    auto sized = [](size_t total)
    {
        std::vector<u8> base = AnimationFile(2, 2, 40);
        const size_t    fill = total - base.size() - 24 - 4; // one more node and 4-byte alignment
        std::vector<u8> f    = IffFile("form ANIM\nchunk HDR u32 0 2 0 2 30 0\nchunk DOF u8 6 2\nchunk STRM s16 40 0 0 "
                                          "32767 41 0 0 32767 42 0 0 32767 43 0 0 32767 fill:24:0\nend\nchunk PAD fill:" +
                                       std::to_string(fill) + ":0\n");
        return f;
    };
    for (size_t total : {(size_t)CAnimationResourceManager::READ_BUFFER_BYTES,
                         (size_t)CAnimationResourceManager::READ_BUFFER_BYTES + 1})
    {
        std::vector<u8> f = sized(total);
        f.resize(total, 0);
        Write("big.anm", f);
        AnimHandle                   h = m.LoadResource("big.anm");
        const Anim::CSkeletonStream* s = h.LookUp();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_numFrames, 2) << total;
        ASSERT_NE(s->m_rotationKeys.Get(), nullptr);
        EXPECT_EQ(s->m_rotationKeys.Get()[3].x, 43) << total;
        // The recorded size is the stream object's alone: its keys do not count.
        EXPECT_EQ(m.GetResourceEntry(h.GetResourceKey())->m_Size, (unsigned)sizeof(Anim::CSkeletonStream));
    }
    AnimHandle missing = m.LoadResource("missing.anm");
    ASSERT_TRUE(missing.IsLoaded());
    EXPECT_EQ(missing.LookUp()->m_numBones, 0);
}

TEST_F(Resources, MorphStreamsLoadThroughTheirManager)
{
    Write("face.mrf", IffFile("form STRM\nchunk HDR f32 1.1 u32 0 u16 0 s16 2 u32 0 s32 30 s32 0 s32 1\n"
                              "chunk KEYS u32 2 f32 0 1\nchunk SUBS s32 4 u32 0 0 0\nend\n"));
    TResourceHandle<Morph::CMorphStream> h = gMorphResourceManager->LoadResource("face.mrf");
    const Morph::CMorphStream*           s = h.LookUp();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetNumSubstreams(), 1);
    EXPECT_EQ(s->m_substreams[0].m_targetIndex, 4);
    EXPECT_EQ(s->m_frameRate, 30);
    EXPECT_EQ(gMorphResourceManager->GetResourceEntry(h.GetResourceKey())->m_Size,
              (unsigned)sizeof(Morph::CMorphStream));
    EXPECT_EQ(gMorphResourceManager->LoadAndParsePAKFile((char*)"x", 0, 0), nullptr);
}

TEST_F(Resources, GeometryBundlesFromTheirFiles)
{
    CGeometryResourceManager& m = *gGeometryResourceManager;
    EXPECT_EQ(CMeshLoader::m_MemoryManager, &m.GetMemoryManager());
    Write("two.geo", Geometry(2, {1, 2, 1}));
    {
        GeoHandle                 h = m.LoadResources("two.geo", 0, 0, 1, false);
        const CGeometryResources* g = h.LookUp();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->m_MeshCount, 2);
        ASSERT_NE(g->m_pMeshes[0], nullptr);
        // Surplus meshes are freed, never written over the last slot.
        EXPECT_NE(dynamic_cast<CDynamicMeshResource*>(g->m_pMeshes[1]), nullptr);
        ASSERT_NE(g->m_pSkeleton, nullptr);
        EXPECT_EQ(g->m_pSkeleton->m_numBones, 12);
        ASSERT_NE(g->m_pCollision, nullptr);
        EXPECT_EQ(g->m_pCollision->m_FaceCount, 1u);
        ASSERT_NE(g->m_pSplittingPlanes, nullptr);
        EXPECT_EQ(g->m_pSplittingPlanes->m_Count, 2);
        EXPECT_EQ(m.GetNumPendingArgs(), 0u);
        // The bundle, and every mesh the loader built into the same memory.
        EXPECT_EQ(
            m.GetResourceEntry(h.GetResourceKey())->m_Size,
            (unsigned)(sizeof(CGeometryResources) + 2 * sizeof(CStaticMeshResource) + sizeof(CDynamicMeshResource)));

        // A second request with other options gets the same bundle.
        GeoHandle again = m.LoadResources("two.geo", 0, 0, 0, false);
        EXPECT_EQ(again.GetResourceKey(), h.GetResourceKey());
        EXPECT_NE(again.LookUp()->m_pCollision, nullptr);
    }
    // INFO 0 is one mesh; without a collision option there is no octree.
    Write("zero.geo", Geometry(0, {2, 2}));
    GeoHandle zero = m.LoadResources("zero.geo", 0, 0, 0, false);
    EXPECT_EQ(zero.LookUp()->m_MeshCount, 1);
    EXPECT_EQ(zero.LookUp()->m_pCollision, nullptr);

    // Without FORM "FILE": an empty bundle, and the options stay pending.
    Write("odd.geo", Geometry(1, {1}, false, false));
    GeoHandle odd = m.LoadResources("odd.geo", 0, 0, 0, false);
    ASSERT_TRUE(odd.IsLoaded());
    EXPECT_EQ(odd.LookUp()->m_MeshCount, 0);
    EXPECT_EQ(m.GetNumPendingArgs(), 1u);

    // A mesh option parses the file by name during the request.
    Write("byname.geo", Geometry(-1, {1}));
    GeoHandle byName = m.LoadResources("byname.geo", 1, 0, 0, false);
    EXPECT_TRUE(byName.IsLoaded());
    EXPECT_EQ(byName.LookUp()->m_MeshCount, 1);

    GeoHandle missing = m.LoadResources("missing.geo", 0, 0, 0, false);
    ASSERT_TRUE(missing.IsLoaded());
    EXPECT_EQ(missing.LookUp()->m_pMeshes, nullptr);
}

// An actor's geometry file brings its octree as the actor's collision part;
// a second actor of the file gets it at once, and a file that cannot be read
// still ends loaded, with no part.
// The geometry and animation managers stand above the cache, which knows
// their objects by name only: it still holds their finished loads, once, and
// a shortfall of memory destroys them through their own managers.
TEST_F(Resources, AnEnabledCacheHoldsGeometryAndAnimationsUntilMemoryRunsOut)
{
    gResourceCacheManager->m_Enabled = 1;
    Write("two.geo", Geometry(2, {1, 2, 1}));
    Write("walk.anm", AnimationFile(2, 2));
    unsigned int geoKey, animKey;
    {
        GeoHandle  g = gGeometryResourceManager->LoadResources("two.geo", 0, 0, 1, false);
        AnimHandle a = gAnimResourceManager->LoadResource("walk.anm");
        ASSERT_NE(g.LookUp(), nullptr);
        ASSERT_NE(a.LookUp(), nullptr);
        geoKey  = g.GetResourceKey();
        animKey = a.GetResourceKey();
        (void)gAnimResourceManager->LoadResource("walk.anm");
    }
    EXPECT_TRUE(gGeometryResourceManager->IsLoaded(geoKey));
    EXPECT_TRUE(gAnimResourceManager->IsLoaded(animKey));
    EXPECT_EQ(gResourceCacheManager->m_Geometry.size(), 1u);
    EXPECT_EQ(gResourceCacheManager->m_Animations.size(), 1u);

    EXPECT_EQ(gResourceMemoryHeap->AllocateMemory(0x7FFFFFF0u, nullptr, 0), 0u);
    EXPECT_FALSE(gGeometryResourceManager->IsLoaded(geoKey));
    EXPECT_FALSE(gAnimResourceManager->IsLoaded(animKey));
    EXPECT_TRUE(gResourceCacheManager->m_Geometry.empty());
    EXPECT_TRUE(gResourceCacheManager->m_Animations.empty());
}

TEST_F(Resources, AnActorsGeometryFileGivesItsOctreeAsACollisionPart)
{
    Write("two.geo", Geometry(2, {1, 2, 1}));
    auto octreeOf = [](const CActor& a) -> const CCollisionOctree*
    {
        const auto* part = a.m_pCollisionGeometry && a.m_pCollisionGeometry->m_Parts.size() == 1
                               ? dynamic_cast<const COctreeCollisionPart*>(a.m_pCollisionGeometry->m_Parts[0])
                               : nullptr;
        return part ? part->m_Octree : nullptr;
    };
    CActor first, second;
    first.m_TypeFlags = second.m_TypeFlags = 4;
    first.LoadGeometry("two.geo", 1);
    second.LoadGeometry("two.geo", 1);
    EXPECT_TRUE(first.ResourcesAreLoaded());
    ASSERT_NE(octreeOf(first), nullptr);
    EXPECT_EQ(octreeOf(first)->m_FaceCount, 1u);
    EXPECT_EQ(octreeOf(second), octreeOf(first));

    first.UnloadGeometry();
    EXPECT_TRUE(first.m_pCollisionGeometry->m_Parts.empty());
    first.LoadGeometry("missing.geo", 1);
    EXPECT_TRUE(first.ResourcesAreLoaded());
    EXPECT_TRUE(first.m_pCollisionGeometry->m_Parts.empty());
}

// A geometry dropped while its file is still streaming is never called back;
// an actor that waits gets the file once the stream completes.
TEST_F(Resources, AGeometryGoneBeforeItsFileArrivesIsForgotten)
{
    CGeometryResourceManager& m = *gGeometryResourceManager;
    Write("late.geo", Geometry(1, {1}));
    GeoHandle streaming = m.LoadResources("late.geo", 0, 0, 1, true);
    CActor    gone, waiting;
    gone.m_TypeFlags = waiting.m_TypeFlags = 4;
    gone.LoadGeometry("late.geo", 0);
    EXPECT_FALSE(gone.ResourcesAreLoaded());
    gone.UnloadGeometry();
    waiting.LoadGeometry("late.geo", 1);
    EXPECT_TRUE(waiting.ResourcesAreLoaded());
    ASSERT_NE(waiting.m_pCollisionGeometry, nullptr);
    EXPECT_EQ(waiting.m_pCollisionGeometry->m_Parts.size(), 1u);
    EXPECT_EQ(gone.m_pCollisionGeometry, nullptr);
}

// A damaged geometry file whose form table chains back on itself (a "MESH"
// form inside a "FILE" form whose sizes run backwards) ends its mesh walk
// instead of reading the same form for ever.
TEST_F(Resources, AGeometryFileWhoseFormsChainInACircleEnds)
{
    const std::vector<u8> bytes = {0x02, 0x00, 0x00, 0x00, 'E',  'L',  'I',  'F',  0xff, 0x27, 0xff, 0xff, 0x6c, 0x00,
                                   0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xfb, 0xff, 0xff, 0xff, 0xff,
                                   'H',  'S',  'E',  'M',  0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff, 0xa8};
    GeoHandle             h     = gGeometryResourceManager->ReserveResource("circle.geo");
    CGeometryResourceManager::AsyncCallback(bytes.data(), (unsigned int)bytes.size(),
                                            HOST_KeyHandle(h.GetResourceKey()));
    if (h.IsLoaded())
    {
        EXPECT_LE(h.LookUp()->m_MeshCount, (int)CGeometryResources::MAX_MESHES);
    }
}

TEST_F(Resources, EngineInterfaceHandlesCountTheirReferences)
{
    CEngineResources& e = *g_pEngineResourceManager;
    Write("t.tga", StoredImage(4, 4, color(1, 2, 3, 4)));
    g_Ready = 0;
    unsigned int key;
    {
        t_TextureResHandle t = e.LoadTexture("t.tga");
        key                  = t.GetKey();
        EXPECT_EQ(gTextureResourceManager->GetResourceEntry(key)->m_RefCount, 1u);
        t_TextureResHandle copy = t;
        EXPECT_EQ(gTextureResourceManager->GetResourceEntry(key)->m_RefCount, 2u);
        const t_TextureResHandle& self = copy;
        copy                           = self; // self-assignment
        copy                           = t;
        EXPECT_EQ(gTextureResourceManager->GetResourceEntry(key)->m_RefCount, 2u);
        EXPECT_EQ(e.IsTextureLoaded(t), 1);
        EXPECT_EQ(e.GetAllocSize(t), 32u + 64);
        EXPECT_EQ(e.TextureExists("T.TGA"), 1);
        e.SetTextureLoadedCallback(t, CountReady, nullptr);
        EXPECT_EQ(g_Ready, 1);
        EXPECT_EQ(((x_bitmap*)e.GetPtr(t))->m_Height, 4);
        // An extra reference released through Free has the effect of DelRef.
        e.AddRef(t);
        static_cast<CGameEngineResources&>(e).Free(t);
        EXPECT_EQ(gTextureResourceManager->GetResourceEntry(key)->m_RefCount, 2u);
    }
    EXPECT_TRUE(gTextureResourceManager->GetResourceEntry(key)->IsEmpty());

    t_AnimResHandle a = e.LoadAnim("ANIMS/Run.ANM");
    EXPECT_EQ(e.GetNameCRC(a), x_crc32((const unsigned char*)"anims\\run.anm", 13, 0));
    EXPECT_STREQ(e.GetName(a), "Filename not saved in release builds.");
    EXPECT_EQ(e.IsAnimLoaded(a), 1);

    t_MorphTargetResHandle targets = e.AllocMorphTargetsArray(3);
    EXPECT_EQ(std::memcmp(e.GetConstArrayPtr(targets), "\xFF\xFF\xFF\xFF\xFF\xFF", 6), 0);
    e.FreeArray(targets, 3);
    e.FreeArray(t_MorphTargetResHandle(), 3); // key 0: nothing
}

namespace
{
int s_MissBytes = 400;
// A block of one buffer of s_MissBytes.
void MissOf(void*, int, UncompressedAnimation::CCacheMissInfo& info)
{
    info.m_first     = g_pEngineResourceManager->AllocCacheData(s_MissBytes, __FILE__, __LINE__);
    info.m_firstSize = s_MissBytes;
}
} // namespace

TEST_F(Resources, TheAnimationCacheEvictsItsOldestBlockWhenItsMemoryIsFull)
{
    CGameEngineResources& e = static_cast<CGameEngineResources&>(*g_pEngineResourceManager);
    UncompressedAnimation::Install(32, 1000);
    ASSERT_NE(e.GetCacheMemory(), nullptr);
    UncompressedAnimation::CCache& cache = *UncompressedAnimation::gUncompressedAnimationCache;
    s_MissBytes                          = 400;
    ASSERT_NE(cache.GetUncompressedData(1, 0, MissOf, nullptr), nullptr);
    ASSERT_NE(cache.GetUncompressedData(1, 1, MissOf, nullptr), nullptr);
    // No room for a third: the memory asks the cache to throw away its
    // oldest block, never the previous request's.
    ASSERT_NE(cache.GetUncompressedData(1, 2, MissOf, nullptr), nullptr);
    EXPECT_EQ(cache.HitCheck(1, 0), nullptr);
    EXPECT_NE(cache.HitCheck(1, 1), nullptr);
    // A block larger than the whole memory ends the eviction loop and is not
    // stored.
    s_MissBytes = 2000;
    EXPECT_EQ(cache.GetUncompressedData(1, 3, MissOf, nullptr), nullptr);
    EXPECT_EQ(cache.HitCheck(1, 3), nullptr);
    UncompressedAnimation::Remove();
    EXPECT_EQ(e.GetCacheMemory(), nullptr);
    e.RemoveUncompressedAnimationCache(); // twice is harmless
}
