/*
 * Checks which points regions hold, how they merge into one another, and what they do to the
 * bodies inside them. The tests build a World from the support header, whose Add places a region
 * and then calls Setup, and whose Body places an actor of kind 1 that records nudges and damage.
 * Geometry is asked through ContainsPoint, effects through a direct call of ApplyTo, and refusals
 * through the warning list. The World constructor clears that list, so a World has to stand before
 * the steps whose warnings are looked for.
 */
#include "RegionTestSupport.h"
#include "WorldTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "collision/CollisionGeometry.h"
#include "data/PlainTextFileParser.h"
#include "debug/DebugEventCounters.h"
#include "world/ComplexRegion.h"
#include "world/CylinderRegion.h"
#include "world/PathFollower.h"
#include "world/RegionEffects.h"
#include "world/SphereRegion.h"
#include "world/SplitRegion.h"

#include <functional>
#include <memory>

using namespace RegionTest;

// Each shape takes the placed scale as its size, then stands at scale 1,
// never colliding, acting on kind 1 by default.
TEST(Region, ShapesTakeThePlacedScaleAsTheirSize)
{
    struct Case
    {
        const char*                     name;
        // A callback rather than a ready region, since the region must go into the World that the
        // loop makes afresh for the case.
        std::function<CRegion*(World&)> make;
        std::vector<vector3>            inside, outside;
        // Radius expected of the local bounding sphere; 0 means the case does not check it.
        float                           bounding;
    };
    const vector3 at(10, 0, 0);
    // The placed scale is the full size, so half of it is the reach from the centre: the box at x
    // = 10 with scale 2 spans 9 to 11. The cylinder's radius is 1, so an offset of (0.7, 0.7) at
    // distance 0.99 is inside and (0.8, 0.8) at 1.13 is outside. In the ellipsoid, (0.9, 0.9)
    // gives 0.81 + 0.2025 = 1.0125, just over 1 and so outside.
    const Case    cases[] = {
           {"box",
            [&](World& w) { return w.Add<CBoxRegion>(at, vector3(2, 4, 6)); },
            {vector3(10.9f, 1.9f, 2.9f), vector3(9.1f, -1.9f, -2.9f)},
            {vector3(11.1f, 0, 0), vector3(10, 2.1f, 0), vector3(10, 0, -3.1f)},
            0.0f},
           {"split box",
            [&](World& w) { return w.Add<CSplitRegion>(at, vector3(2, 4, 6)); },
            {vector3(10.9f, 1.9f, 2.9f)},
            {vector3(11.1f, 0, 0)},
            0.0f},
           {"cylinder",
            [&](World& w) { return w.Add<CCylinderRegion>(at, vector3(2, 4, 2)); },
            {vector3(10.7f, 1.9f, 0.7f)},
            {vector3(10.8f, 0, 0.8f), vector3(10, 2.1f, 0)},
            0.0f},
           {"sphere of scale (2, 2, 2): radius 1",
            [&](World& w) { return w.Add<CSphereRegion>(at, vector3(2, 2, 2)); },
            {vector3(10.99f, 0, 0), vector3(10, -0.99f, 0)},
            {vector3(10.6f, 0.6f, 0.6f), vector3(10, 1.01f, 0)},
            1.0f},
           {"sphere of scale (2, 4, 2): ellipsoid of radii (1, 2, 1)",
            [&](World& w) { return w.Add<CSphereRegion>(at, vector3(2, 4, 2)); },
            {vector3(10, 1.9f, 0), vector3(10.9f, 0, 0)},
            {vector3(10.9f, 0.9f, 0), vector3(10, 2.1f, 0), vector3(10, 0, 1.1f)},
            2.0f},
           {"complex without merged regions",
            [&](World& w) { return w.Add<CComplexRegion>(at, vector3(2, 2, 2)); },
            {},
            {at, vector3(10.5f, 0, 0)},
            0.0f},
    };
    for (const Case& c : cases)
    {
        World    w;
        CRegion* r = c.make(w);
        // Setup has moved the placed scale into the shape, so the actor's own scale must be back
        // at 1 or the size would count twice.
        ExpectNear(r->m_Scale, vector3(1, 1, 1), c.name);
        EXPECT_FALSE(r->Collides()) << c.name;
        // The two masks are joined so that one comparison with 0 proves both empty.
        EXPECT_EQ(r->m_SolidMask | r->m_GhostMask, 0u) << c.name;
        EXPECT_EQ(r->m_TypeFlags & 0x80, 0x80) << c.name;
        EXPECT_EQ(r->m_AffectedKinds, 1) << c.name;
        for (const vector3& p : c.inside)
            EXPECT_TRUE(r->ContainsPoint(p)) << c.name << " at " << p.x << ", " << p.y << ", " << p.z;
        for (const vector3& p : c.outside)
            EXPECT_FALSE(r->ContainsPoint(p)) << c.name << " at " << p.x << ", " << p.y << ", " << p.z;
        if (c.bounding > 0.0f)
        {
            // For the ellipsoid the sphere has to reach the longest half axis, so radii (1, 2, 1)
            // give 2.
            EXPECT_FLOAT_EQ(r->m_pCollisionGeometry->m_LocalSphere.Radius, c.bounding) << c.name;
        }
    }
}

// A complex region of two added boxes with a smaller box cut out of the first.
TEST(Region, MergedPartsAddAndCutAndATurnedOffRegionHoldsNothing)
{
    // Along x, A spans -1 to 1, B spans 0.5 to 2.5 and the cut -0.5 to 0.5. A and B overlap
    // between 0.5 and 1, which matters for the checks at x = 0.8.
    World           w;
    CComplexRegion* whole = w.Add<CComplexRegion>(vector3(0, 0, 0), vector3(1, 1, 1), "Whole");
    CRegion*        a     = w.Add(vector3(0, 0, 0), vector3(2, 2, 2), "A");
    CRegion*        b     = w.Add(vector3(1.5f, 0, 0), vector3(2, 2, 2), "B");
    CRegion*        cut   = w.Add(vector3(0, 0, 0), vector3(1, 1, 1), "Cut");
    EXPECT_TRUE(whole->Merge(*a, 1));
    // The second argument picks the list: 0 cuts the region out, and 7 adds it just as 1 does.
    EXPECT_TRUE(whole->Merge(*b, 7));
    EXPECT_TRUE(whole->Merge(*cut, 0));
    EXPECT_EQ(a->m_pMergedInto, whole);

    const struct
    {
        vector3 p;
        bool    inside;
    } points[] = {
        {vector3(0, 0, 0), false},      // in A and in the cut: the cut wins
        {vector3(0.8f, 0, 0), true},    // in A only
        {vector3(2.2f, 0, 0), true},    // in B only
        {vector3(5, 0, 0), false},      // in nothing
        {vector3(-0.8f, 0.8f, 0), true} // in A beside the cut
    };
    for (const auto& c : points)
        EXPECT_EQ(whole->ContainsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y;

    // Every region asked counts one point test.
    const int before = DebugEventCounters::RegionPointTests.m_Count;
    whole->ContainsPoint(vector3(5, 0, 0));
    // Four is the whole itself, A, B and the cut. The point lies in none of them, so no early hit
    // shortens the count.
    EXPECT_EQ(DebugEventCounters::RegionPointTests.m_Count - before, 4);

    // Turned off, the whole holds nothing even through its parts; a part
    // turned off drops out of the whole.
    whole->m_PublicSettings |= CActor::PUBLIC_OFF;
    EXPECT_FALSE(whole->ContainsPoint(vector3(0.8f, 0, 0)));
    // The whole is turned on again first, so that the next failure to hold a point comes from B
    // alone.
    whole->m_PublicSettings &= ~u32(CActor::PUBLIC_OFF);
    b->m_PublicSettings |= CActor::PUBLIC_OFF;
    EXPECT_FALSE(whole->ContainsPoint(vector3(2.2f, 0, 0)));
    // With B off, x = 0.8 is still held through A, which shows that a part turned off does not
    // take its neighbours with it.
    EXPECT_TRUE(whole->ContainsPoint(vector3(0.8f, 0, 0)));
}

// Merge answers false and leaves both lists as they were when the other actor is no region or when
// the link would close a loop. Joining a second holder is allowed, but takes the region out of the
// first.
TEST(Region, MergeRefusesNonRegionsAndLoopsAndWarnsOfASecondHolder)
{
    World    w;
    CRegion* whole = w.Add<CComplexRegion>(vector3(0, 0, 0), vector3(1, 1, 1), "Whole");
    CRegion* a     = w.Add(vector3(0, 0, 0), vector3(2, 2, 2), "A");
    // A CBody derives straight from CActor, so it can be passed to Merge without being a region.
    CActor*  plain = w.Body(vector3(0, 0, 0));
    EXPECT_FALSE(whole->Merge(*plain, 1));
    EXPECT_TRUE(whole->m_MergeLists[0].empty());

    // The loop checks below need A to be held already, so a failure here ends the test.
    ASSERT_TRUE(whole->Merge(*a, 1));
    // Into itself, or into a region it holds: refused, so point tests end.
    EXPECT_FALSE(whole->Merge(*whole, 1));
    // Tried as a cut this time: a loop through the second list is refused as well, which is why
    // list 1 of A is looked at below.
    EXPECT_FALSE(a->Merge(*whole, 0));
    EXPECT_TRUE(Warned("it would contain itself"));
    EXPECT_TRUE(a->m_MergeLists[1].empty());
    EXPECT_EQ(whole->m_MergeLists[0].size(), 1u);
    EXPECT_TRUE(whole->ContainsPoint(vector3(0.5f, 0, 0)));

    // A region merged into a second holder warns and moves on.
    CRegion* other = w.Add<CComplexRegion>(vector3(0, 0, 0), vector3(1, 1, 1), "Other");
    EXPECT_TRUE(other->Merge(*a, 1));
    // Warned searches for a part of the text; the doubled single quotes are characters of the
    // warning itself.
    EXPECT_TRUE(Warned("Region ''Other'' merged into two different regions"));
    EXPECT_EQ(a->m_pMergedInto, other);
    EXPECT_TRUE(whole->m_MergeLists[0].empty()); // left its first holder
}

// The merge links are plain pointers both ways: whichever region goes first
// unhooks itself from the other.
TEST(Region, ARegionThatGoesUnhooksItsMerges)
{
    // The regions are held by unique_ptr and not given to the level, so the test can choose which
    // goes first. The World is declared before them and therefore outlives them.
    World w;
    auto  holder = std::make_unique<CComplexRegion>();
    auto  part   = std::make_unique<CBoxRegion>();
    auto  cut    = std::make_unique<CBoxRegion>();
    ASSERT_TRUE(holder->Merge(*part, 1));
    ASSERT_TRUE(holder->Merge(*cut, 0));
    // The part goes before its holder, so it must take itself out of the list of added regions
    // while the cut stays in the other.
    part.reset();
    EXPECT_TRUE(holder->m_MergeLists[0].empty());
    EXPECT_EQ(holder->m_MergeLists[1].size(), 1u);
    // Now the holder goes first, and the cut that is left must not keep a pointer to it.
    holder.reset();
    EXPECT_EQ(cut->m_pMergedInto, nullptr);
}

// A merged part and a holder with parts both ignore End and print a warning, since ending either
// would break up the merged shape. The region named Alone shows that End works once no merge is
// involved.
TEST(Region, MergedRegionsAndTheirHoldersRefuseToEnd)
{
    World    w;
    CRegion* whole = w.Add<CComplexRegion>(vector3(0, 0, 0), vector3(1, 1, 1), "Whole");
    CRegion* a     = w.Add(vector3(0, 0, 0), vector3(2, 2, 2), "A");
    CRegion* alone = w.Add(vector3(0, 0, 0), vector3(2, 2, 2), "Alone");
    // Merged as a cut, so the refusal is shown to cover cut parts as well as added ones.
    whole->Merge(*a, 0);
    a->End();
    whole->End();
    alone->End();
    EXPECT_TRUE(Warned("Cannot remove merged region ''A''"));
    EXPECT_TRUE(Warned("Cannot remove region ''Whole'' with positive/negative merged regions"));
    EXPECT_FALSE(a->m_PrivateFlags & CActor::PRIVATE_ENDED);
    EXPECT_FALSE(whole->m_PrivateFlags & CActor::PRIVATE_ENDED);
    EXPECT_TRUE(alone->m_PrivateFlags & CActor::PRIVATE_ENDED);
}

TEST(Region, KeysAndStrength)
{
    World       w;
    // Made by hand instead of through World::Add, because Add calls Setup at once and the keys
    // have to be read before it.
    CBoxRegion* r = new CBoxRegion;
    w.level.AddActor(r, nullptr);
    const std::string    text = "*r_dr = 0.5\n*r_nk = 3\n*r_np = 2.5\n*r_at = 6\n*Pos = { 1.0, 2.0, 3.0 }\n";
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    int taken = 0;
    while (parser.GetNext())
        taken += r->ParseProperty(parser);
    EXPECT_EQ(taken, 5);
    r->Setup();
    EXPECT_FLOAT_EQ(r->m_DragRate, 0.5f);
    EXPECT_EQ(r->m_NudgeKind, 3);
    EXPECT_FLOAT_EQ(r->m_NudgeStrength, 2.5f);
    EXPECT_EQ(r->m_AffectedKinds, 6); // kept, not made 1
    EXPECT_FLOAT_EQ(r->m_Position.y, 2.0f);
    // Strength is 1 until it is set.
    EXPECT_FLOAT_EQ(r->Strength(), 1.0f);
    r->SetStrength(3.0f);
    EXPECT_FLOAT_EQ(r->Strength(), 3.0f);
}

// One physics step of a body in a region: buoyancy and drag by the table.
TEST(Region, ApplyToBuoysAndDragsBodiesOfTheAffectedKinds)
{
    // The expected speeds follow from submersion x (region density / body density - 1) x 9.8 x dt,
    // upward. Twice as dense and fully under gives 9.8 / 60, half under gives 4.9 / 60, and equal
    // densities give 0. The case with mass 3 shows that buoyancy does not depend on mass.
    const vector3 g(0, -9.8f, 0);
    struct Case
    {
        const char* name;
        // Both dragRate, from the region, and dragFactor, from the body's floating record,
        // multiply the drag; regionDensity and bodyDensity set the buoyancy.
        float       regionDensity, bodyDensity, submersion, dragRate, dragFactor, dt, mass;
        s32         affected;
        vector3     velocity, expected;
        // Whether ApplyTo zeroes the gravity it was handed, which it does once buoyancy has taken
        // gravity's place.
        bool        gravityCleared;
    };
    // Drag scales the speed by 1 - f, so f = 0.125 turns 3 into 2.625. With a drag rate of 100 the
    // same product is 50, and the body must stop at 0 instead of being thrown backwards.
    const Case cases[] = {
        {"kind missed", 2, 1, 1, 1, 1, 1.0f / 60, 1, 2, vector3(0, -1, 0), vector3(0, -1, 0), false},
        {"equal densities: no gravity at all", 1, 1, 1, 0, 0, 1.0f / 60, 1, 1, vector3(0, -1, 0), vector3(0, -1, 0),
         true},
        {"twice as dense: gravity turned upward", 2, 1, 1, 0, 0, 1.0f / 60, 3, 1, vector3(0, -1, 0),
         vector3(0, -1 + 9.8f / 60, 0), true},
        {"half submerged", 2, 1, 0.5f, 0, 0, 1.0f / 60, 1, 1, vector3(0, 0, 0), vector3(0, 4.9f / 60, 0), true},
        {"no density of its own: no buoyancy", 2, 0, 1, 0, 0, 1.0f / 60, 1, 1, vector3(0, -1, 0), vector3(0, -1, 0),
         false},
        // f = 10 x 1 x 0.5 x 3 x min(1/30, 1/60) / 2 = 0.125
        {"drag over a long step takes a frame", 0, 0, 1, 1, 0.5f, 1.0f / 30, 2, 1, vector3(3, 0, 0),
         vector3(2.625f, 0, 0), false},
        {"drag stops at standing still", 0, 0, 1, 100, 1, 1.0f / 60, 1, 1, vector3(3, 0, 0), vector3(0, 0, 0), false},
        {"too slow to drag", 0, 0, 1, 1, 1, 1.0f / 60, 1, 1, vector3(0.005f, 0, 0), vector3(0.005f, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        World    w;
        CRegion* r                                                    = w.Add(vector3(0, 0, 0), vector3(4, 4, 4));
        CBody*   a                                                    = w.Body(vector3(0, 0, 0), c.mass);
        r->m_AffectedKinds                                            = c.affected;
        r->m_DragRate                                                 = c.dragRate;
        r->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = c.regionDensity;
        CFloatingPhysics* f                                           = a->AddFloatingPhysics();
        f->m_Values[CFloatingPhysics::BUOYANCY]                       = c.bodyDensity;
        f->m_Values[CFloatingPhysics::REGION_EFFECT_FACTOR]           = c.dragFactor;
        a->m_pPhysics->m_Velocity                                     = c.velocity;
        // A copy for the case, since ApplyTo may change it through the reference while g is still
        // needed for the comparison.
        vector3 gravity                                               = g;
        // The answer is 1 for the missed kind too, so it does not tell whether the body was
        // affected.
        EXPECT_EQ(r->ApplyTo(*a, c.dt, gravity, c.submersion), 1) << c.name;
        ExpectNear(a->m_pPhysics->m_Velocity, c.expected, c.name);
        ExpectNear(gravity, c.gravityCleared ? vector3(0, 0, 0) : g, c.name);
    }
}

// Nudge and damage go through the body's handlers and so need no physics record, while buoyancy
// does. The kind test comes before all of them.
TEST(Region, DamageAndNudgeReachBodiesWithoutPhysicsButNotOtherKinds)
{
    World    w;
    CRegion* r                                                    = w.Add(vector3(0, 0, 0), vector3(4, 4, 4));
    r->m_NudgeKind                                                = 3;
    r->m_NudgeStrength                                            = 2.5f;
    r->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = 2.0f;
    CDamageBehaviour::AddDamager(*r)->m_Damage                    = 1.0f;

    // With mass 0, Body skips AddPhysics and m_pPhysics stays null.
    CBody* still                                                      = w.Body(vector3(0, 0, 0), 0.0f);
    still->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = 1.0f;
    vector3 g(0, -9.8f, 0);
    r->ApplyTo(*still, 1.0f / 60, g, 1.0f);
    EXPECT_EQ(still->m_pPhysics, nullptr);
    EXPECT_FLOAT_EQ(g.y, -9.8f); // no buoyancy without physics
    EXPECT_EQ(still->m_Damaged, 1);
    // The region's nudge kind arrives as the mask argument of HandleNudge.
    EXPECT_EQ(still->m_NudgeMask, 3u);
    EXPECT_FLOAT_EQ(still->m_NudgeStrength, 2.5f);

    CBody* other       = w.Body(vector3(0, 0, 0), 0.0f);
    // 4 shares no bit with the affected kind 1, so the body must hear nothing.
    other->m_TypeFlags = 4;
    r->ApplyTo(*other, 1.0f / 60, g, 1.0f);
    EXPECT_EQ(other->m_Damaged, 0);
    EXPECT_EQ(other->m_NudgeMask, 0u);
}

// A region with a path field of a mode keeps the path for the field and
// stops following it; without one it follows the path as any actor does.
TEST(Region, APathFieldTakesTheRegionsPath)
{
    // Points at x = 0, 2 and 10, with 3 as the time of both segments. The path is made once,
    // before both Worlds, and outlives them.
    auto path = WorldTest::ReadPath(WorldTest::PathText("Open", {0, 2, 10}, {0, 3, 3}));
    ASSERT_NE(path, nullptr);
    for (const u8 mode : {u8(0), u8(1)})
    {
        World             w;
        CRegion*          r = w.Add(vector3(0, 0, 0), vector3(4, 4, 4));
        CRegionPathEffect field;
        field.m_Mode = mode;
        r->AddPathField(&field);
        r->SetupPath(path.get());
        // Mode 0 stands for a field that does not claim the path, so an ordinary path follower has
        // to appear.
        if (mode == 0)
        {
            EXPECT_EQ(r->m_pEffectPath, nullptr);
            EXPECT_NE(CPathFollower::Find(*r), nullptr);
            continue;
        }
        EXPECT_EQ(r->m_pEffectPath, path.get());
        EXPECT_EQ(CPathFollower::Find(*r), nullptr);
        const CActorPath* record = CActorPath::Find(*r);
        // A path record may exist, but it must not point at a path, or the region would also be
        // moved along it.
        EXPECT_TRUE(!record || !record->m_pPath);
        // Evenly spaced: node times are the fractions of the way.
        EXPECT_NEAR(path->GetPoint(1)->m_ArrivalTime, 0.2f, 1e-5f);
        EXPECT_NEAR(path->GetPoint(2)->m_ArrivalTime, 1.0f, 1e-5f);
        // The field is a local declared after w and goes before it, so it is taken from the region
        // while both still exist.
        r->WithdrawField(&field);
    }
}
