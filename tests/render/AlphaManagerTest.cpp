/*
 * Queues alpha-blended triangle containers in a CAlphaManager and checks which ones reach the
 * draw, in what order and with which group data. A test registers matrices, adds containers that
 * refer to them by index, then calls Render, which sorts by view depth and hands the result to
 * SystemDraw, overridden here to record it. Render also takes back what it consumed, so several
 * tests run further frames on one manager. The rest covers the limits on triangles, matrices and
 * scratch memory, and the Push and Pop pair that sets a portal's containers apart.
 */
#include "render/AlphaManager.h"

#include "base/x_memory.h"
#include "engine/gfx/SMEM.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
const char* const kTooMany = "WARNING: TOO MANY ALPHA TRIANGLES IN THIS SCENE. SOME WILL BE DROPPED";

// Notes what the draw was handed: each container's depth and material, far
// to near.
class CRecordingAlphaManager : public CAlphaManager
{
public:
    struct Drawn
    {
        float z;
        int   material;
        float value;
    };
    // Runs inside Render, once the records are sorted. Each record holds only indices, one to the
    // container and one to its group, so depth is read through the first and material and value
    // through the second.
    void SystemDraw(const matrix4&) override
    {
        for (int i = 0; i < SortedCount(); ++i)
        {
            const SortTri& s = *Sorted(i);
            m_Drawn.push_back({m_pTriangles[s.m_TriangleIndex]->m_Centre.z, m_Groups[s.m_GroupIndex].m_MaterialIndex,
                               m_Groups[s.m_GroupIndex].m_Value});
        }
    }
    std::vector<float> DrawnDepths() const
    {
        std::vector<float> z;
        for (const Drawn& d : m_Drawn)
            z.push_back(d.z);
        return z;
    }
    std::vector<Drawn> m_Drawn;
};

class AlphaManagerTest : public ::testing::Test
{
protected:
    // The scratch module is started after the memory system and shut down before it.
    void SetUp() override
    {
        x_MemoryInit();
        SMEM_InitModule(64 * 1024);
        m_Identity.Identity();
        // Depth equals pool index, so a container can be told by its z.
        for (int i = 0; i < CAlphaManager::MAX_TRIANGLES; ++i)
            m_Pool[i] = Container((float)i);
    }
    void TearDown() override
    {
        SMEM_KillModule();
        x_MemoryKill();
    }
    static AlphaTriContainer Container(float z)
    {
        AlphaTriContainer c{};
        c.m_Centre.Set(0.0f, 0.0f, z);
        return c;
    }
    // Queues containers at depths Z (identity world and view: depth is z).
    void Queue(std::vector<AlphaTriContainer>& store, const std::vector<float>& z, int material = 0)
    {
        // The manager keeps the containers' addresses, not copies. The store must therefore be
        // filled before it is handed over, and neither changed nor destroyed until its containers
        // have been drawn.
        store.clear();
        for (float d : z)
            store.push_back(Container(d));
        // Registering the same matrix again still yields a new index, and groups match on that
        // index, so each call to Queue opens a group of its own.
        const int matrix = m_Alpha.RegisterMatrixForUse(&m_Identity);
        m_Alpha.AddAlphaTriContainers(store.data(), (int)store.size(), matrix, material, 1.0f, 0.0f);
    }

    matrix4                m_Identity;
    CRecordingAlphaManager m_Alpha;
    AlphaTriContainer      m_Pool[CAlphaManager::MAX_TRIANGLES];
};

TEST_F(AlphaManagerTest, ACallThatWouldReachTheLimitIsDroppedWhole)
{
    struct Case
    {
        int         add;
        int         countAfter;
        const char* warning;
    };
    // The total has to stay below 1024: 1000 + 23 = 1023 is accepted, while 1000 + 24 = 1024 is
    // refused and leaves the count at 1000, with none of the 24 taken.
    const Case cases[] = {
        {30, 1000, "(1030 vs 1024)\n"},
        {24, 1000, "(1024 vs 1024)\n"},
        {23, 1023, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.add);
        CAlphaManager alpha;
        alpha.AddAlphaTriContainers(m_Pool, 1000, 0, 0, 1.0f, 0.0f);
        // Capturing starts after the first 1000 are in, so the text can only come from the second
        // call.
        PrintCapture printed;
        alpha.AddAlphaTriContainers(m_Pool + 1000, c.add, 0, 0, 1.0f, 0.0f);
        EXPECT_EQ(alpha.m_TriangleCount, c.countAfter);
        if (c.warning)
            EXPECT_EQ(printed.Text(), std::string(kTooMany) + " " + c.warning);
        else
            EXPECT_EQ(printed.Text(), "");
    }
}

TEST_F(AlphaManagerTest, GroupsMatchOnMatrixMaterialAndAlphaNotTheSecondValue)
{
    m_Alpha.AddAlphaTriContainers(m_Pool, 2, 0, 7, 0.5f, 1.0f);
    m_Alpha.AddAlphaTriContainers(m_Pool + 2, 1, 0, 7, 0.5f, 2.0f); // shares group 0
    m_Alpha.AddAlphaTriContainers(m_Pool + 3, 1, 0, 7, 0.25f, 1.0f);
    m_Alpha.AddAlphaTriContainers(m_Pool + 4, 1, 0, 8, 0.5f, 1.0f);
    m_Alpha.AddAlphaTriContainers(m_Pool + 5, 1, 1, 7, 0.5f, 1.0f);
    ASSERT_EQ(m_Alpha.m_GroupCount, 4);
    // The group keeps the second value it was created with, so the container added with 2.0 is
    // drawn with 1.0.
    EXPECT_EQ(m_Alpha.m_Groups[0].m_Value, 1.0f);
    const int groups[] = {0, 0, 0, 1, 2, 3};
    for (int t = 0; t < 6; ++t)
    {
        EXPECT_EQ(m_Alpha.m_TriangleGroups[t], groups[t]) << t;
        EXPECT_EQ(m_Alpha.m_pTriangles[t], &m_Pool[t]) << t;
    }
}

TEST_F(AlphaManagerTest, ContainersDrawFarToNearInAStableOrder)
{
    struct Case
    {
        std::vector<float> queued;
        std::vector<float> drawn;
    };
    const Case cases[] = {
        {{5.0f, 1.0f, 3.0f}, {5.0f, 3.0f, 1.0f}},
        {{-2.0f, 0.0f, -0.5f}, {0.0f, -0.5f, -2.0f}},
        // A key below 0 sorts on its low 24 bits only: 10000000 - 10010000
        // is 0xFFD8F0 there, larger than any on-screen depth's key.
        {{5.0f, -1001.0f, 1.0f}, {-1001.0f, 5.0f, 1.0f}},
    };
    std::vector<AlphaTriContainer> store;
    for (const Case& c : cases)
    {
        // The recording grows with every Render, while the manager's own queue is empty again
        // after each one.
        m_Alpha.m_Drawn.clear();
        Queue(store, c.queued);
        m_Alpha.Render(m_Identity);
        EXPECT_EQ(m_Alpha.DrawnDepths(), c.drawn);
    }
    // Equal depths keep the order of submission, across groups as well.
    m_Alpha.m_Drawn.clear();
    Queue(store, {2.0f, 2.0f});
    std::vector<AlphaTriContainer> second;
    // A second store is needed because the first batch is still queued by address.
    Queue(second, {2.0f}, 5);
    m_Alpha.Render(m_Identity);
    ASSERT_EQ(m_Alpha.m_Drawn.size(), 3u);
    EXPECT_EQ(m_Alpha.m_Drawn[0].material, 0);
    EXPECT_EQ(m_Alpha.m_Drawn[2].material, 5);
    EXPECT_EQ(m_Alpha.SortedCount(), 3);
    EXPECT_EQ(m_Alpha.Sorted(0)->m_TriangleIndex, 0);
    EXPECT_EQ(m_Alpha.Sorted(1)->m_TriangleIndex, 1);
}

TEST_F(AlphaManagerTest, DepthComesFromTheContainersMatrixTimesTheView)
{
    // The near container goes 1 + 10 = 11, then -11 after the turn; the far one goes from -4 to 4
    // and so draws first. Without the view the depths would be 11 and -4 and the order would flip.
    matrix4 world, view;
    world.Identity();
    world.SetTranslation(vector3(0.0f, 0.0f, 10.0f));
    view.Identity();
    view.SetRotationY(3.14159265f); // z turns to -z
    AlphaTriContainer near = Container(1.0f), far = Container(-4.0f);
    const int         moved = m_Alpha.RegisterMatrixForUse(&world);
    const int         still = m_Alpha.RegisterMatrixForUse(&m_Identity);
    m_Alpha.AddAlphaTriContainers(&near, 1, moved, 1, 1.0f, 0.0f); // view depth -11
    m_Alpha.AddAlphaTriContainers(&far, 1, still, 2, 1.0f, 0.0f);  // view depth 4
    m_Alpha.Render(view);
    ASSERT_EQ(m_Alpha.m_Drawn.size(), 2u);
    EXPECT_EQ(m_Alpha.m_Drawn[0].material, 2);
    EXPECT_EQ(m_Alpha.m_Drawn[1].material, 1);
}

TEST_F(AlphaManagerTest, TheKeyIsTheDepthScaledAndTruncated)
{
    struct Case
    {
        float z;
        s32   key;
    };
    // The key is (z + 1000) x 10000, cut toward zero and held to the s32 range: 1.5 gives
    // 10015000. For -0.00005 the product is about 9999999.5, which single precision cannot hold,
    // as its steps are 1 wide at that size. 677.7 lies just under the 24-bit ceiling of 16777215.
    const Case cases[] = {
        {0.0f, 10000000},     {1.5f, 10015000},           {-0.00005f, 9999999},
        {-1000.0f, 0},        {677.7f, 16777000},         {-1000.5f, -5000},
        {1.0e9f, 0x7FFFFFFF}, {-1.0e9f, (s32)0x80000000}, {0.12345678f, 10001234},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAlphaManager::DepthKey(c.z), c.key) << c.z;
}

TEST_F(AlphaManagerTest, ThePortalPassDrawsOnlyWhatItQueuedAndRewindsToThePush)
{
    std::vector<AlphaTriContainer> before, during, after;
    Queue(before, {1.0f, 2.0f}, 10);
    const int matrices = m_Alpha.m_MatrixCount;
    m_Alpha.Push();
    Queue(during, {3.0f, 4.0f, 5.0f}, 20);
    m_Alpha.Render(m_Identity);
    EXPECT_EQ(m_Alpha.DrawnDepths(), (std::vector<float>{5.0f, 4.0f, 3.0f}));
    // Render inside the push drops the three portal containers along with their matrix and group,
    // leaving the counts that Push saved.
    EXPECT_EQ(m_Alpha.m_TriangleCount, 2);
    EXPECT_EQ(m_Alpha.m_MatrixCount, matrices);
    EXPECT_EQ(m_Alpha.m_GroupCount, 1);
    m_Alpha.Pop();
    EXPECT_EQ(m_Alpha.m_Level, 0);
    // Back at level 0 a new group must not take the place of the one the
    // first containers still use.
    Queue(after, {0.5f}, 30);
    m_Alpha.m_Drawn.clear();
    m_Alpha.Render(m_Identity);
    ASSERT_EQ(m_Alpha.m_Drawn.size(), 3u);
    EXPECT_EQ(m_Alpha.m_Drawn[0].material, 10);
    EXPECT_EQ(m_Alpha.m_Drawn[1].material, 10);
    EXPECT_EQ(m_Alpha.m_Drawn[2].material, 30);
    EXPECT_EQ(m_Alpha.m_TriangleCount, 0);
    EXPECT_EQ(m_Alpha.m_MatrixCount, 0);
    EXPECT_EQ(m_Alpha.m_GroupCount, 0);
    // The peak was reached inside the push, 2 waiting plus 3 portal containers, and outlasts the
    // resets.
    EXPECT_EQ(m_Alpha.m_PeakTriangles, 5);
}

TEST_F(AlphaManagerTest, OnlyTheFirstOfNestedPushesSavesCounts)
{
    std::vector<AlphaTriContainer> a, b, c;
    Queue(a, {1.0f});
    m_Alpha.Push();
    Queue(b, {2.0f});
    m_Alpha.Push();
    m_Alpha.Push();
    EXPECT_EQ(m_Alpha.m_Level, 1);
    // Saved with only the first container queued. Had the later pushes saved again, the count
    // would be 2 and the container at depth 2 would be left out of the draw.
    EXPECT_EQ(m_Alpha.m_SavedTriangleCounts[1], 1);
    Queue(c, {3.0f});
    m_Alpha.Render(m_Identity);
    EXPECT_EQ(m_Alpha.DrawnDepths(), (std::vector<float>{3.0f, 2.0f}));
    EXPECT_EQ(m_Alpha.m_TriangleCount, 1);
    // Three pushes need three pops: the level stays 1 until the last of them.
    m_Alpha.Pop();
    m_Alpha.Pop();
    EXPECT_EQ(m_Alpha.m_Level, 1);
    m_Alpha.Pop();
    m_Alpha.Pop(); // one too many changes nothing
    EXPECT_EQ(m_Alpha.m_Level, 0);
    EXPECT_EQ(m_Alpha.m_PushDepth, 0);
    EXPECT_EQ(m_Alpha.m_TriangleCount, 1);
}

TEST_F(AlphaManagerTest, PastTheMatrixLimitRegistrationsGetMatrixZero)
{
    matrix4 m = m_Identity;
    for (int i = 0; i < CAlphaManager::MAX_MATRICES; ++i)
    {
        m.m[3][0] = (float)i;
        ASSERT_EQ(m_Alpha.RegisterMatrixForUse(&m), i);
    }
    // The 257th matrix is not stored: its user falls back on index 0, whose contents stay as they
    // were.
    m.m[3][0] = 999.0f;
    EXPECT_EQ(m_Alpha.RegisterMatrixForUse(&m), 0);
    EXPECT_EQ(m_Alpha.m_MatrixCount, 256);
    EXPECT_EQ(m_Alpha.m_Matrices[0].m[3][0], 0.0f);
    EXPECT_EQ(m_Alpha.m_Matrices[255].m[3][0], 255.0f);
}

TEST_F(AlphaManagerTest, WithoutScratchRoomTheFramesContainersAreSkipped)
{
    SMEM_KillModule();
    SMEM_InitModule(4 * 1024); // 64 matrices at most
    matrix4 m = m_Identity;
    // At 64 bytes each, 100 matrices need 6400 bytes of the 4096 available.
    for (int i = 0; i < 100; ++i)
        m_Alpha.RegisterMatrixForUse(&m);
    m_Alpha.AddAlphaTriContainers(m_Pool, 10, 99, 0, 1.0f, 0.0f);
    PrintCapture printed;
    m_Alpha.Render(m_Identity);
    EXPECT_TRUE(m_Alpha.m_Drawn.empty());
    EXPECT_NE(printed.Text().find("WARNING: no scratch memory for 100 alpha matrices"), std::string::npos);
    // The queue is emptied even though nothing was drawn, so the skipped containers do not pile up
    // into the next frame.
    EXPECT_EQ(m_Alpha.m_TriangleCount, 0);
    EXPECT_EQ(m_Alpha.m_MatrixCount, 0);
    // The scratch stack is whole again: the next frame draws.
    EXPECT_EQ(SMEM_StackPushMarker(), 4 * 1024);
    SMEM_StackPopToMarker();
    m_Alpha.AddAlphaTriContainers(m_Pool, 3, 0, 0, 1.0f, 0.0f);
    m_Alpha.Render(m_Identity);
    EXPECT_EQ(m_Alpha.m_Drawn.size(), 3u);
}

TEST_F(AlphaManagerTest, RadixSortAgreesWithAStableSortOnTheLow24Bits)
{
    // Keys that differ only above bit 24, and equal keys, across all digits.
    CAlphaManager::SortTri records[8] = {
        {0x01000005, 0, 0}, {0x00000005, 1, 0}, {0x00FFFFFF, 2, 0}, {0x00000000, 3, 0},
        {0x00123456, 4, 0}, {0x00123456, 5, 0}, {-1, 6, 0},         {0x00100000, 7, 0},
    };
    m_Alpha.RadixSortTriangles(records, 8);
    // Largest first on the low 24 bits: -1 counts as 0xFFFFFF and ties with record 2, and
    // 0x01000005 ties with 0x00000005. Tied records keep their input order, giving 2 before 6, 4
    // before 5 and 0 before 1.
    const int order[] = {2, 6, 4, 5, 7, 0, 1, 3};
    ASSERT_EQ(m_Alpha.SortedCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_Alpha.Sorted(i)->m_TriangleIndex, order[i]) << i;
}

} // namespace
