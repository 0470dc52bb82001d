/*
 * Runs the level's collision queries on small hand-placed worlds whose distances make the expected
 * answers easy to work out. Each level test builds its own PhysicsWorld, places actors with chosen
 * type lists, and then sweeps, lists or looks up through world.level or its grids. Results and
 * actor states carry over from one check to the next within a test, so masks, positions and level
 * pointers are changed and put back in order. The last test needs no world and fills one actor's
 * geometry to its limit.
 */
#include "PhysicsTestSupport.h"
#include "actors/ActorList.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "collision/octree/CollisionOctree.h"
#include "debug/DebugEventCounters.h"
#include "world/Region.h"

#include <vector>

namespace
{
// The far-off time of 100000 marks a result that no query has touched, so a call that returns
// early can be told from one that wrote a contact.
CCollision FreshLevelCollision()
{
    CCollision c;
    c.Reset(nullptr, nullptr);
    c.m_Contact.m_Time = 100000.0f;
    return c;
}
} // namespace

TEST(LevelCollision, SphereSweepSubSteps)
{
    PhysicsWorld world;
    world.Add(vector3(13.5f, 0, 0), 1, 0, 0.5f);
    CCollision    c = FreshLevelCollision();
    const vector3 start(0, 0, 0), move(25, 0, 0);

    // Lists 0: no query at all.
    EXPECT_FALSE(world.level.FindClosestBlockingCollisionFromSphere(c, nullptr, 0, start, move, 0.5f));
    EXPECT_EQ(c.m_Contact.m_Time, 100000.0f);

    // 25 with maximum step 10: sub-steps of 8.333, a hit at half of the
    // second is reported over the whole sweep as (1 + 0.5) / 3.
    u32 steps = world.level.m_CollisionQueryCounter;
    // Both spheres have radius 0.5, so contact comes with the centres 1 apart, at x = 12.5. That
    // is halfway through the second sub-step, 8.333 to 16.667. The counter rises by 2, not 3,
    // because the sweep ends at the first sub-step with a hit.
    ASSERT_TRUE(world.level.FindClosestBlockingCollisionFromSphere(c, nullptr, 1, start, move, 0.5f));
    EXPECT_EQ(world.level.m_CollisionQueryCounter - steps, 2u);
    EXPECT_NEAR(c.m_Contact.m_Time, 0.5f, 1e-5f);
    ExpectNear(c.m_SourceStart, start);
    ExpectNear(c.m_Movement, move);
    ExpectNear(c.SourcePosition(), vector3(12.5f, 0, 0), 1e-3f);

    // Maximum step 0 runs one step; so does a sweep within the maximum.
    steps = world.level.m_CollisionQueryCounter;
    ASSERT_TRUE(
        world.level.FindClosestBlockingCollisionFromSphere(c, nullptr, 1, start, move, 0.5f, 0, 0, 0, nullptr, 0.0f));
    EXPECT_EQ(world.level.m_CollisionQueryCounter - steps, 1u);
    EXPECT_NEAR(c.m_Contact.m_Time, 0.5f, 1e-5f);

    // The ignored actor, excluded lists and other lists see nothing.
    CActor* ball = world.level.m_TopActors.first();
    EXPECT_FALSE(world.level.FindClosestBlockingCollisionFromSphere(c, ball, 1, start, move, 0.5f));
    // Lists 3 include the ball's list 1, but the last argument excludes that list again, so
    // exclusion wins over inclusion.
    EXPECT_FALSE(world.level.FindClosestBlockingCollisionFromSphere(c, nullptr, 3, start, move, 0.5f, 0, 0, 1));
    EXPECT_FALSE(world.level.FindClosestBlockingCollisionFromSphere(c, nullptr, 4, start, move, 0.5f));

    // An endless sweep without a world octree ends in a bounded number of steps.
    EXPECT_TRUE(world.level.FindClosestBlockingCollisionFromSphere(c, nullptr, 1, start, vector3(5e9f, 0, 0), 0.5f));
}

TEST(LevelCollision, SolidPairsStampsAndLists)
{
    PhysicsWorld world;
    CActor*      mover = world.Add(vector3(0, 0, 0), 4, 1, 0.5f);
    CActor*      wall  = world.AddBox(vector3(3, 0, 0), vector3(0.5f, 2, 2), 1);
    CCollision   c;
    // The wall's near face is at x = 2.5 and the mover's radius is 0.5, so the centre stops at 2,
    // which is 2 / 5 = 0.4 of the move.
    ASSERT_TRUE(world.level.FindClosestSolidCollision(c, *mover, vector3(5, 0, 0)));
    EXPECT_NEAR(c.m_Contact.m_Time, 0.4f, 1e-4f);
    EXPECT_EQ(c.m_Target, wall);
    EXPECT_EQ(c.m_Source, mover);

    // A ghost relation in either direction cancels blocking.
    wall->m_GhostMask = 4;
    EXPECT_FALSE(world.level.FindClosestSolidCollision(c, *mover, vector3(5, 0, 0)));
    // The earlier hit left 0.4 in the same result, so this also shows that a failed query resets
    // the time.
    EXPECT_EQ(c.m_Contact.m_Time, 100000.0f);
    // The wall's mask is cleared first, so the next refusal can come only from the mover's mask,
    // whose 1 matches the wall's list.
    wall->m_GhostMask  = 0;
    mover->m_GhostMask = 1;
    EXPECT_FALSE(world.level.FindClosestSolidCollision(c, *mover, vector3(5, 0, 0)));
    mover->m_GhostMask = 0;

    // Listed twice, tested once.
    CQuickVectorN<CActor*, 4> twice;
    twice.push_back(wall);
    twice.push_back(wall);
    // The counter is shared and has already counted earlier queries, so only its growth is
    // compared.
    const int quick = DebugEventCounters::ActorQuickCollisionTestsToActor.m_Count;
    EXPECT_TRUE(world.level.FindClosestSolidCollision(c, *mover, vector3(5, 0, 0), twice));
    EXPECT_EQ(DebugEventCounters::ActorQuickCollisionTestsToActor.m_Count - quick, 1);

    // The subspace form tests geometry spheres instead of boxes.
    CCollisionSubspace subspace;
    subspace.m_Box.m_Min = vector3(-10, -10, -10);
    subspace.m_Box.m_Max = vector3(10, 10, 10);
    // The mask 1 | 4 gathers the mover along with the wall. The upward sweep below must therefore
    // pass over the mover itself, and it stays clear of the wall's face at x = 2.5.
    subspace.SetActors(world.level, 1 | 4);
    EXPECT_EQ(subspace.m_Actors.size(), 2);
    EXPECT_TRUE(world.level.FindClosestSolidCollision(c, *mover, vector3(5, 0, 0), subspace));
    EXPECT_FALSE(world.level.FindClosestSolidCollision(c, *mover, vector3(0, 5, 0), subspace));

    // Lists 10 take every colliding player, whatever its lists, and the world.
    CActor* player = world.Add(vector3(1, 0, 0), 0, 0, 0.5f);
    world.level.m_Players.push_back(player);
    world.level.m_pWorldActor = wall;
    CQuickVectorN<CActor*, 8> listed;
    Intersection::CBox        box;
    box.Enclose(vector3(0, 0, 0), 1.0f, vector3(1, 0, 0));
    // 10 is 8 | 2, which matches neither the player's empty lists nor the wall's list 1. The wall
    // appears only because it is set as the world actor, and with 8 alone one of the two entries
    // drops out.
    world.level.ListCollidingActors(listed, box, 10);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], player);
    EXPECT_EQ(listed[1], wall);
    listed.clear();
    world.level.ListCollidingActors(listed, box, 8);
    EXPECT_EQ(listed.size(), 1);
    world.level.m_pWorldActor = nullptr;
}

TEST(LevelCollision, GridsFollowTheActors)
{
    PhysicsWorld world;
    CActor*      far = world.Add(vector3(100, 0, 0), 1, 0, 0.5f);
    CActor*      big = world.Add(vector3(0, 0, -200), 1, 0, 300.0f);
    CActor*      off = world.Add(vector3(1, 0, 0), 1, 0, 0.5f);
    off->SetCollides(false);
    // Copies the grid's answer into a std::vector, so the comparisons below check the order of the
    // actors as well as which ones are found.
    auto listed = [&](const vector3& p)
    {
        CQuickVectorN<CActor*, 8> out;
        Intersection::CBox        box;
        box.Enclose(p, 0.5f, vector3(0, 0, 0));
        world.level.m_CollisionGrids.ListActors(out, box, 1);
        std::vector<CActor*> v(out.begin(), out.end());
        return v;
    };
    // The big sphere's centre is about 200 away, but its radius of 300 covers the point. The actor
    // exactly at the point is missing because its collision is switched off.
    EXPECT_EQ(listed(vector3(1, 0, 0)), std::vector<CActor*>{big});
    far->SetPosition(1.6f, 0, 0); // moved into reach, from another square
    EXPECT_EQ(listed(vector3(1, 0, 0)), (std::vector<CActor*>{far, big}));
    EXPECT_EQ(listed(vector3(2.2f, 0, 0)), (std::vector<CActor*>{far, big}));
    far->End();
    EXPECT_EQ(listed(vector3(1, 0, 0)), std::vector<CActor*>{big});
}

TEST(LevelCollision, RegionsHoldingAPoint)
{
    PhysicsWorld  world;
    const vector3 half(1, 1, 1);
    // Builds a 2 x 2 x 2 box region around p. The part goes in before the sphere is set, and the
    // world sphere is refreshed after that.
    auto          region = [&](const vector3& p)
    {
        CRegion* r = new CRegion;
        world.level.AddActor(r, nullptr);
        r->m_TypeFlags         = 0x80;
        CBoxCollisionPart* box = new CBoxCollisionPart(half);
        box->SetRadius();
        r->m_pCollisionGeometry->AddPart(box, *r);
        r->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        r->m_pCollisionGeometry->SetSphere(r);
        r->RefreshWorldSphere();
        r->SetPosition(p);
        return r;
    };
    CRegion* a       = region(vector3(0, 0, 0));
    CRegion* b       = region(vector3(1, 0, 0));
    CRegion* complex = region(vector3(50, 0, 0));
    // With its own box at x = 50 removed, this region can hold a point only through the two merged
    // boxes, which overlap from x = 0 to 1.
    complex->m_pCollisionGeometry->Clear();
    complex->Merge(*a, 1);
    complex->Merge(*b, 1);

    CQuickVectorN<CRegion*, 40> found;
    EXPECT_EQ(world.level.FindRegions(found, vector3(0.5f, 0, 0), nullptr, nullptr), 0); // no world octree

    CCollisionOctree octree;
    world.level.m_pWorldCollisionOctree = &octree;
    // The point 0.5 lies in both merged boxes, yet the larger region is reported once and in place
    // of its parts.
    EXPECT_EQ(world.level.FindRegions(found, vector3(0.5f, 0, 0), nullptr, nullptr), 1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], complex);
    CActorList<CRegion> list;
    EXPECT_EQ(world.level.FindRegions(list, vector3(0.5f, 0, 0), nullptr, nullptr), 1);
    EXPECT_EQ(list.Actor(0), complex);
    EXPECT_EQ(world.level.FluidRegionContaining(vector3(0.5f, 0, 0)), nullptr);
    complex->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = 1.0f;
    EXPECT_EQ(world.level.FluidRegionContaining(vector3(0.5f, 0, 0)), complex);

    // A switched-off larger region hides its parts.
    complex->m_PublicSettings |= CActor::PUBLIC_OFF;
    found.clear();
    EXPECT_EQ(world.level.FindRegions(found, vector3(0.5f, 0, 0), nullptr, nullptr), 0);
    // The octree is declared after the world and so destroyed before it. Without this line the
    // level would keep a dangling pointer during its own teardown.
    world.level.m_pWorldCollisionOctree = nullptr;
}

TEST(CollisionGeometryRoom, PartsBeyond127AreRefused)
{
    CActor a;
    a.SetCollision(0.5f, 0);
    // A request for 200 parts is filled up to the limit rather than refused as a whole. After that
    // a single add returns null, which callers have to expect.
    a.m_pCollisionGeometry->AddSphereParts(200, 0.5f, a);
    EXPECT_EQ(a.m_pCollisionGeometry->m_Parts.size(), 127u);
    EXPECT_EQ(a.m_pCollisionGeometry->AddSpherePart(1.0f, a), nullptr);
    EXPECT_EQ(a.m_pCollisionGeometry->m_Parts.size(), 127u);
}
