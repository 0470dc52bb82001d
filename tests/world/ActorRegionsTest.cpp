#include "world/ActorRegions.h"

#include "RegionTestSupport.h"
#include "collision/CollisionSubspace.h"
#include "debug/DebugEventCounters.h"

#include <memory>

using namespace RegionTest;

namespace
{
// A body that tracks regions, updated with a subspace of its own as the
// actor's update lends one.
struct Tracked
{
    Tracked(World& w, const vector3& at, const char* name = "X", float mass = 1.0f) : body(w.Body(at, mass, name))
    {
        body->m_PublicSettings |= CActor::PUBLIC_IN_REGIONS;
        regions = CActorRegions::AddRegions(*body);
    }
    void Update()
    {
        CCollisionSubspace subspace;
        Update(subspace);
    }
    void Update(CCollisionSubspace& subspace)
    {
        ScopedGlobal<CCollisionSubspace*> lent(CActor::m_CurrentUpdateInfo.m_pSubspace, &subspace);
        regions->Update(*body, 1.0f / 60.0f);
    }
    float Depth() const { return body->m_pFloatingPhysics->m_Values[CFloatingPhysics::DEPTH]; }

    CBody*         body;
    CActorRegions* regions;
};
} // namespace

// Leaving A for B in one frame: both exits come before both entries.
TEST(ActorRegions, ExitsComeBeforeEntriesOnBothSides)
{
    World w;
    w.Add<CListeningBox>(vector3(0, 0, 0), vector3(2, 2, 2), "A");
    CRegion* b = w.Add<CListeningBox>(vector3(3, 0, 0), vector3(2, 2, 2), "B");
    Tracked  x(w, vector3(0, 0, 0));
    x.Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"X enters A", "A entered by X"}));
    EXPECT_EQ(x.regions->m_Regions.size(), 1u);

    Heard().clear();
    x.body->SetPosition(3, 0, 0);
    x.Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"X exits A", "A exited by X", "X enters B", "B entered by X"}));

    // Staying raises nothing; the summary names the regions.
    Heard().clear();
    x.Update();
    EXPECT_TRUE(Heard().empty());
    char text[128];
    x.regions->Summarize(text, sizeof text);
    EXPECT_STREQ(text, "Region: 'B'\n");

    // A region turned off stops holding the body, which hears the exit.
    b->m_PublicSettings |= CActor::PUBLIC_OFF;
    x.Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"X exits B", "B exited by X"}));
    EXPECT_TRUE(x.regions->m_Regions.empty());
    b->m_PublicSettings &= ~u32(CActor::PUBLIC_OFF);

    // Without region tracking the list empties with the exits.
    x.Update();
    Heard().clear();
    x.body->m_PublicSettings &= ~u32(CActor::PUBLIC_IN_REGIONS);
    x.Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"X exits B", "B exited by X"}));
    Heard().clear();
    x.Update();
    EXPECT_TRUE(Heard().empty());
}

// A pool from y = -2 to 0; the body samples its depth.
TEST(ActorRegions, DepthAndSurfaceInAFluid)
{
    struct Case
    {
        const char* name;
        float       y, sampling;
        bool        inFluid, atSurface;
        float       depth, tolerance;
    };
    const Case cases[] = {
        {"deep: the probe 0.3 above is inside", -1.0f, 1, true, false, 0.3f, 0.0f},
        {"0.1 below: at the surface", -0.1f, 1, true, true, 0.1f, 0.01f},
        {"0.2 below: not at the surface", -0.2f, 1, true, false, 0.2f, 0.01f},
        {"without sampling the depth is 0", -0.1f, 0, true, false, 0.0f, 0.0f},
        {"above the pool", 0.5f, 1, false, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        World w;
        w.AddFluid(vector3(0, -1, 0), vector3(4, 2, 4));
        Tracked x(w, vector3(0, c.y, 0));
        x.body->AddFloatingPhysics()->m_Values[CFloatingPhysics::SURFACE_DAMPING] = c.sampling;
        x.Update();
        EXPECT_EQ((x.body->m_CollisionStatus & CActorRegions::STATUS_IN_FLUID) != 0, c.inFluid) << c.name;
        EXPECT_EQ((x.body->m_CollisionStatus & CActorRegions::STATUS_AT_SURFACE) != 0, c.atSurface) << c.name;
        EXPECT_NEAR(x.Depth(), c.depth, c.tolerance) << c.name;
    }
}

TEST(ActorRegions, EstimateDepthSearchesTheSurfaceInFewTests)
{
    World         w;
    CRegion*      pool         = w.AddFluid(vector3(0, -1, 0), vector3(4, 2, 4));
    CRegion*      dry          = w.Add(vector3(0, -1, 0), vector3(4, 4, 4), "Dry"); // holds the probe but is no fluid
    const CActor* candidates[] = {dry, pool};

    EXPECT_EQ(EstimateDepth(vector3(0, -1, 0), nullptr, nullptr), 0.0f);
    EXPECT_EQ(EstimateDepth(vector3(0, 1, 0), candidates, candidates + 2), 0.0f);
    int before = DebugEventCounters::RegionPointTests.m_Count;
    EXPECT_EQ(EstimateDepth(vector3(0, -1, 0), candidates, candidates + 2), 0.3f);
    EXPECT_EQ(DebugEventCounters::RegionPointTests.m_Count - before, 1);

    // Near the surface: the walk tests the probe and the point, then at most
    // five rounds of halving.
    for (const float y : {-0.02f, -0.1f, -0.15f, -0.28f})
    {
        before        = DebugEventCounters::RegionPointTests.m_Count;
        const float d = EstimateDepth(vector3(0, y, 0), candidates, candidates + 2);
        EXPECT_LE(DebugEventCounters::RegionPointTests.m_Count - before, 2 + 5) << y;
        EXPECT_NEAR(d, -y, 0.03f) << y;
    }
    // A fluid turned off is no candidate.
    pool->m_PublicSettings |= CActor::PUBLIC_OFF;
    EXPECT_EQ(EstimateDepth(vector3(0, -1, 0), candidates, candidates + 2), 0.0f);
}

// Entering a fluid damps the fall once, on the frame of entry; every
// tracked actor carries floating physics from its first update.
TEST(ActorRegions, EnteringAFluidDampsTheFallOnce)
{
    World w;
    w.AddFluid(vector3(0, -1, 0), vector3(4, 2, 4));
    Tracked dry(w, vector3(10, 0, 0), "Dry");
    dry.Update();
    ASSERT_NE(dry.body->m_pFloatingPhysics, nullptr);

    Tracked x(w, vector3(0, 0.5f, 0));
    x.body->AddFloatingPhysics()->m_Values[CFloatingPhysics::ENTRY_DAMPING] = 0.5f;
    x.body->m_pPhysics->m_Velocity                                          = vector3(1, -4, 0);
    x.Update();
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.y, -4.0f);
    x.body->SetPosition(0, -0.5f, 0);
    x.Update();
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.y, -2.0f);
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.x, 1.0f);
    x.Update();
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.y, -2.0f);

    // A body without physics gets some on entry.
    Tracked still(w, vector3(0, -1, 0), "Still", 0.0f);
    ASSERT_EQ(still.body->m_pPhysics, nullptr);
    still.Update();
    EXPECT_NE(still.body->m_pPhysics, nullptr);
}

// A floating body rising inside a pool, moved through the subspace its
// region update filled, is still in the fluid: its speed and rise are kept.
// Without the subspace's regions it would be damped and pulled back as if
// it were leaving the surface.
TEST(ActorRegions, RisingInsideAFluidThroughASubspaceIsLeftAlone)
{
    World w;
    w.AddFluid(vector3(0, -1, 0), vector3(4, 2, 4));
    Tracked x(w, vector3(0, -1, 0));
    x.body->SetCollision(0.25f, 1);
    x.body->SetCollides(true);
    CFloatingPhysics* f                            = x.body->AddFloatingPhysics();
    f->m_Values[CFloatingPhysics::SURFACE_DAMPING] = 0.5f;
    f->m_Values[CFloatingPhysics::BUOYANCY]        = 1.0f;
    CCollisionSubspace subspace;
    x.Update(subspace);
    ASSERT_TRUE(x.body->m_CollisionStatus & CActorRegions::STATUS_IN_FLUID);
    ASSERT_FALSE(subspace.m_Regions.empty());
    ASSERT_TRUE(subspace.m_Actors.empty());

    x.body->m_pPhysics->m_Velocity = vector3(0, 0.2f, 0);
    EXPECT_TRUE(x.body->Move(vector3(0, 0.1f, 0), &subspace, false));
    ExpectNear(x.body->m_Position, vector3(0, -0.9f, 0));
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.y, 0.2f);

    // Through the surface the correction still applies: a quarter of the
    // rise is kept while the lowered point is in the water, the speed damped.
    x.body->SetPosition(0, -0.05f, 0);
    subspace.m_Regions.clear();
    x.Update(subspace);
    EXPECT_TRUE(x.body->Move(vector3(0, 0.1f, 0), &subspace, false));
    ExpectNear(x.body->m_Position, vector3(0, -0.025f, 0));
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.y, 0.1f);

    // A subspace whose regions are not filled yet gets them from the level.
    CCollisionSubspace fresh;
    x.body->SetPosition(0, -1, 0);
    x.body->m_pPhysics->m_Velocity = vector3(0, 0.2f, 0);
    EXPECT_TRUE(x.body->Move(vector3(0, 0.1f, 0), &fresh, false));
    ExpectNear(x.body->m_Position, vector3(0, -0.9f, 0));
    EXPECT_FLOAT_EQ(x.body->m_pPhysics->m_Velocity.y, 0.2f);
}

// More than 40 regions at one place: reported, and only 40 taken in, each
// entry later matched by its exit.
TEST(ActorRegions, MoreThanFortyOverlappingRegionsAreReportedAndCapped)
{
    World w;
    for (int i = 0; i < 45; i++)
        w.Add(vector3(0, 0, 0), vector3(2, 2, 2));
    Tracked x(w, vector3(0, 0, 0));
    x.Update();
    EXPECT_TRUE(Warned("More than 40 regions overlap in one place."));
    EXPECT_EQ(x.regions->m_Regions.size(), 40u);
    EXPECT_EQ(Heard().size(), 40u);
    x.Update();
    EXPECT_EQ(Heard().size(), 40u); // the same 40: nothing new heard
    x.body->SetPosition(10, 0, 0);
    x.Update();
    EXPECT_EQ(Heard().size(), 80u);
    EXPECT_EQ(Heard().back(), "X exits R");
}
