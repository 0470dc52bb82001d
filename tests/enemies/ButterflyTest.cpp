// The butterfly: its one mode, the leash to the smallest region around it,
// the pause at each meander point, throttling while turning and the pushes
// shared between butterflies.
#include "enemies/ambient/Butterfly.h"

#include "actors/ActorMode.h"
#include "assembly/CorvaneActorFactory.h"
#include "collision/BasicPhysics.h"
#include "collision/octree/CollisionOctree.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/BoxRegion.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Drives a butterfly in a real level with a collision octree, calling its methods directly with
// chosen time steps instead of running a game loop. A test places its regions first and then the
// butterfly, because the leash is already picked when AddButterfly returns. From there the tests
// read the leash, the meander point, the pause timer, the velocity and the yaw straight from the
// object. A fresh world is built for each test or case, but the static DoPerturb counter outlives
// them and has to be set before it is relied on.
struct ButterflyWorld
{
    CTestGame        game;
    // Members are built in this order, so the game is installed before the level exists and is
    // still installed while the level is destroyed.
    ScopedGame       installed{game};
    CLevel           level;
    CCollisionOctree world;

    ButterflyWorld() { level.m_pWorldCollisionOctree = &world; }
    // The octree is declared after the level and so is destroyed before it; clearing the pointer
    // keeps the level from holding a dead octree.
    ~ButterflyWorld() { level.m_pWorldCollisionOctree = nullptr; }

    CBoxRegion* AddBox(const vector3& centre, const vector3& size)
    {
        CBoxRegion* r = new CBoxRegion;
        level.AddActor(r, nullptr);
        // The scale is the full edge length, not the half: a box of 4, 2, 6 reaches 2, 1 and 3
        // from its centre.
        r->SetScale(size);
        r->SetPosition(centre);
        r->Setup();
        return r;
    }
    CButterfly* AddButterfly(const vector3& at)
    {
        CButterfly* b = new CButterfly;
        level.AddActor(b, nullptr);
        // The position must be set before Setup and Begin, since the choice of region depends on
        // where the butterfly stands.
        b->SetPosition(at);
        b->Setup();
        b->Begin();
        return b;
    }
};

float Yaw(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r.yaw;
}
} // namespace

TEST(Butterfly, OneFlyModeWithNoParentAndNoOwnProperties)
{
    const CActorModeInfo& fly = CButterfly::m_ModeTable[0];
    EXPECT_EQ(fly.m_Id, 1);
    EXPECT_EQ(std::string(fly.m_Name), "Fly");
    EXPECT_EQ(fly.m_Priority, 100);
    EXPECT_EQ(fly.m_Flags, 0u);
    // A null name ends the table, so row 0 is the whole of it.
    EXPECT_EQ(CButterfly::m_ModeTable[1].m_Name, nullptr);
    EXPECT_EQ(CButterfly::m_ModeHierarchy.m_pParent, nullptr);
    EXPECT_EQ(CButterfly::MemberProperties[0].tag, nullptr);

    CButterfly b;
    EXPECT_EQ(b.m_Speed, 1.0f);
    EXPECT_FLOAT_EQ(b.m_TurnRate, X_TWO_PI);
    EXPECT_EQ(b.LeashRegion(), nullptr);
    ASSERT_NE(b.ModeInfo("Fly"), nullptr);
    EXPECT_EQ(b.ModeInfo("Fly")->m_Id, CButterfly::MODE_FLY);

    CTestGame  game;
    ScopedGame installed{game};
    CActor*    made = CorvaneActorFactory::CreateActor(game, "Butterfly");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(CActor::dynamic_cast_type_is_in_hierarchy(&CButterfly::m_dynamic_cast_info, made->dynamic_cast_info()));
    // It never joined a level, so the test has to delete it.
    delete made;
}

TEST(Butterfly, LeashesToTheSmallestRegionAroundItOrWarnsAndStaysNearby)
{
    ButterflyWorld w;
    w.AddBox(vector3(0, 0, 0), vector3(40, 40, 40));
    // Spans x -1 to 3, y -1 to 1 and z -3 to 3, so it holds the point (1.5, 0, 0), as the 40-unit
    // cube does. The third box is smaller still but starts at x = 99, which shows that containment
    // is required before size counts.
    CBoxRegion* inner = w.AddBox(vector3(1, 0, 0), vector3(4, 2, 6));
    w.AddBox(vector3(100, 0, 0), vector3(2, 2, 2)); // smaller, but elsewhere

    CButterfly* b = w.AddButterfly(vector3(1.5f, 0, 0));
    EXPECT_EQ(b->LeashRegion(), inner);
    // The list is threaded through a link inside the butterfly itself, which is why a butterfly
    // has to unlink before it is freed.
    EXPECT_EQ(inner->m_pCreatures, &b->m_RegionLink);
    EXPECT_EQ(std::string(b->ModeName()), "Fly");
    // The points fill the box, not only its middle.
    vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 50; i++)
    {
        b->SelectMeanderPosition();
        const vector3& p = b->m_MeanderPoint;
        EXPECT_LE(std::fabs(p.x - 1.0f), 2.0f);
        EXPECT_LE(std::fabs(p.y), 1.0f);
        EXPECT_LE(std::fabs(p.z), 3.0f);
        low  = vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // At least half of each edge must be covered. A choice that stayed at the centre would pass
    // the bounds in the loop and fail here.
    EXPECT_GT(high.x - low.x, 2.0f);
    EXPECT_GT(high.y - low.y, 1.0f);
    EXPECT_GT(high.z - low.z, 3.0f);

    const int   before = w.game.WarningCount();
    // The large cube ends at x = 20 and the far box starts at x = 99, so nothing contains x = 50.
    CButterfly* lost   = w.AddButterfly(vector3(50, 0, 0));
    EXPECT_EQ(lost->LeashRegion(), nullptr);
    EXPECT_EQ(w.game.WarningCount(), before + 1);
    for (int i = 0; i < 50; i++)
    {
        lost->SelectMeanderPosition();
        const vector3 d = lost->m_MeanderPoint - lost->m_Position;
        EXPECT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 4.0f);
    }
}

TEST(Butterfly, RegionAndButterflyMayGoInEitherOrder)
{
    ButterflyWorld w;
    CBoxRegion*    region = w.AddBox(vector3(0, 0, 0), vector3(10, 10, 10));
    CButterfly*    first  = w.AddButterfly(vector3(0, 0, 0));
    CButterfly*    second = w.AddButterfly(vector3(1, 0, 0));
    ASSERT_EQ(second->LeashRegion(), region);
    // Beginning again does not link it twice.
    second->Begin();
    w.level.RemoveActor(second);
    delete second;
    // Exactly the first butterfly must be left: its link is the head and has no successor. A
    // double link from the repeated Begin would show here as a leftover node.
    EXPECT_EQ(region->m_pCreatures, &first->m_RegionLink);
    EXPECT_EQ(first->m_RegionLink.m_pNext, nullptr);
    w.level.RemoveActor(region);
    delete region;
    // The region goes first this time, so its removal has to clear the leash of the creatures
    // still linked to it.
    EXPECT_EQ(first->LeashRegion(), nullptr);
    first->SelectMeanderPosition(); // unleashed now: no stale region read
}

TEST(Butterfly, ReachingThePointPausesALittleOverThreeSeconds)
{
    ButterflyWorld w;
    CButterfly*    b  = w.AddButterfly(vector3(0, 0, 0));
    b->m_MeanderPoint = vector3(0.1f, 0, 0.1f);
    // The point is about 0.14 away and counts as reached. With a zero step the timer still starts
    // at 0.01, because a value above zero is what marks a pause.
    b->AdvanceFlyMode(0.0f);
    EXPECT_FLOAT_EQ(b->m_PauseTimer, 0.01f);
    const vector3 point = b->m_MeanderPoint;
    int           steps = 0;
    // After 29 steps the timer is at 2.91 and the pause goes on; the 30th takes it to 3.01, which
    // ends the pause and clears the timer. The cap of 100 stops a timer that never clears.
    while (b->m_PauseTimer > 0.0f && steps < 100)
    {
        b->AdvanceFlyMode(0.1f);
        steps++;
    }
    // From 0.01 up past 3.0 in tenths: 30 steps, then a new point.
    EXPECT_EQ(steps, 30);
    EXPECT_FALSE(b->m_MeanderPoint == point);
}

TEST(Butterfly, ThrottleFollowsDistanceAndTurnStillToGo)
{
    // The expected speeds are 0.3 times a throttle factor. Three units away the factor falls from
    // 1 ahead to 0.5 at about 72 degrees and 0.25 behind; thirty units away it falls no lower than
    // 0.75, giving 0.225.
    const struct
    {
        const char* name;
        vector3     point;
        float       forward; // blended forward speed after one step from rest
    } cases[] = {
        // Yaw 0 faces -z.
        {"near, ahead", vector3(0, 0, -3), 0.3f},         {"near, beside", vector3(3, 0, -1), 0.3f * 0.5f},
        {"near, behind", vector3(0, 0, 3), 0.3f * 0.25f}, {"far, ahead", vector3(0, 0, -30), 0.3f},
        {"far, behind", vector3(0, 0, 30), 0.3f * 0.75f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ButterflyWorld w;
        CButterfly*    b  = w.AddButterfly(vector3(0, 0, 0));
        b->m_TurnRate     = 0.0f; // no turning, so the measure stays along the start heading
        b->m_MeanderPoint = c.point;
        b->MoveToDestination(0.1f);
        ASSERT_NE(b->m_pPhysics, nullptr);
        // Projecting onto the heading leaves out sideways and vertical motion, so just the
        // throttled part is compared.
        EXPECT_NEAR(b->m_pPhysics->m_Velocity.Dot(b->ForwardInWorld()), c.forward, 1e-4f);
    }
}

TEST(Butterfly, TurnsAtItsRateWithoutOvershoot)
{
    ButterflyWorld w;
    CButterfly*    b = w.AddButterfly(vector3(0, 0, 0));
    b->TurnAI(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(Yaw(*b), 0.0f);
    // At two pi a second, 0.05 s allows about 0.314 radians of the 1.0 asked for.
    b->TurnAI(1.0f, 0.05f);
    EXPECT_NEAR(Yaw(*b), X_TWO_PI * 0.05f, 1e-5f);
    b->SetRotations(0, 0, 0);
    // A full second would allow a whole turn, but the yaw must stop at the 0.1 that is left.
    b->TurnAI(0.1f, 1.0f);
    EXPECT_NEAR(Yaw(*b), 0.1f, 1e-5f);
    b->SetRotations(0, 0, 0);
    b->TurnAI(-0.5f, 0.05f);
    // A negative yaw may be held as two pi minus 0.314, so it is wrapped before the comparison.
    EXPECT_NEAR(x_ModAngle2(Yaw(*b)), -X_TWO_PI * 0.05f, 1e-5f);
}

TEST(Butterfly, OnePushEveryFiveUpdatesAcrossButterflies)
{
    ButterflyWorld w;
    CButterfly*    a      = w.AddButterfly(vector3(0, 0, 0));
    CButterfly*    b      = w.AddButterfly(vector3(1, 0, 0));
    CButterfly::DoPerturb = 0;
    int pushes[2]         = {0, 0};
    for (int i = 0; i < 10; i++)
    {
        CButterfly* which = i % 2 ? b : a;
        // Read before the update, because the update that finds 4 makes the push and sets the
        // counter back to 0.
        const int   was   = CButterfly::DoPerturb;
        which->Update(0.0f);
        if (was == 4)
        {
            pushes[i % 2]++;
            EXPECT_EQ(CButterfly::DoPerturb, 0);
            EXPECT_NEAR(which->m_ScratchDirection.Length(), 1.0f, 1e-4f);
            // The sine of 60 degrees, about 0.866: a unit push may rise or fall no more steeply
            // than that.
            EXPECT_LE(std::fabs(which->m_ScratchDirection.y), std::sin(1.0471976f) + 1e-4f);
        }
    }
    // Updates 5 and 10: one on each butterfly.
    EXPECT_EQ(pushes[0], 1);
    EXPECT_EQ(pushes[1], 1);
}
