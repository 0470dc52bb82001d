/*
 * Checks the force fields that a region puts on bodies: point, linear, axial, planar, circular and
 * path. Most cases use mode 3 with a step of one second, where the displacement left in m_Movement
 * equals the force and can be compared directly with a table. The helpers build an effect, clear
 * the movement, apply the effect and return what it left. Later tests turn the region, follow a
 * path, vary the mode, and finally drive the fields through the region's own ApplyTo.
 */
#include "world/RegionEffects.h"

#include "RegionTestSupport.h"
#include "WorldTestSupport.h"

#include <functional>
#include <memory>

using namespace RegionTest;

namespace
{
// The force an effect hands over, read as a displacement over one second.
template <class Effect> vector3 Force(const Effect& e, CRegion& r, CActor& a)
{
    // Effects add to m_Movement instead of replacing it, so whatever an earlier call left would be
    // counted as part of this force.
    a.m_Movement.Zero();
    e.Apply(r, a, 1.0f);
    return a.m_Movement;
}

// Builds a field that has a strength and a range for each axis. Mode 3 is required by Force, which
// reads the result from m_Movement; relative 0 works in world axes and 1 in the region's.
template <class Effect>
std::unique_ptr<Effect> Spatial(const vector3& strength, const vector3& range = vector3(0, 0, 0), u8 relative = 0)
{
    auto e        = std::make_unique<Effect>();
    e->m_Mode     = 3;
    e->m_Relative = relative;
    for (int k = 0; k < 3; k++)
    {
        e->m_Strength[k] = strength[k];
        e->m_Range[k]    = range[k];
    }
    return e;
}
} // namespace

// Every field by its force on a body at a place, with the region at the
// origin (strength S = 1 unless said).
TEST(RegionEffects, FieldsPushByTheTable)
{
    struct Case
    {
        const char*                               name;
        vector3                                   at;
        float                                     regionStrength;
        // Builds the effect, applies it to the given region and body, and returns the
        // displacement.
        std::function<vector3(CRegion&, CActor&)> force;
        vector3                                   expected;
    };
    auto point = [](float st, float ra)
    {
        return [st, ra](CRegion& r, CActor& a)
        {
            CRegionPointEffect e;
            e.m_Mode     = 3;
            e.m_Strength = st;
            e.m_Range    = ra;
            return Force(e, r, a);
        };
    };
    // Takes a function that makes the effect, not the effect itself: std::function needs a
    // copyable target, and a lambda holding a unique_ptr could not be copied.
    auto       spatial = [](auto make) { return [make](CRegion& r, CActor& a) { return Force(*make(), r, a); }; };
    // The magnitude is |strength| + distance x range, and the sign of the strength picks the
    // direction. Point at distance 3 with strength 2 and range 1: 2 + 3 = 5 inwards. Axial at (3,
    // 5, 4): the distance from the Y axis is 5 and the height plays no part, so strength -1 with
    // range 1 gives 6 outwards along (0.6, 0, 0.8), which is (3.6, 0, 4.8). Planar at x = -2 with
    // range 0.5: 1 + 1 = 2 back towards the plane. Circular at distance 2 with range 1: 1 + 2 = 3
    // along the tangent.
    const Case cases[] = {
        {"point: none at the centre", vector3(0, 0, 0), 1, point(2, 1), vector3(0, 0, 0)},
        {"point: towards the centre", vector3(3, 0, 0), 1, point(2, 0), vector3(-2, 0, 0)},
        {"point: grows with range", vector3(3, 0, 0), 1, point(2, 1), vector3(-5, 0, 0)},
        {"point: grows linearly", vector3(6, 0, 0), 1, point(2, 1), vector3(-8, 0, 0)},
        {"point: negative strength pushes out by |St| + d Ra", vector3(3, 0, 0), 1, point(-2, 1), vector3(5, 0, 0)},
        {"point: region strength scales", vector3(0, 4, 0), 2, point(2, 0), vector3(0, -4, 0)},
        {"linear", vector3(5, 5, 5), 2, spatial([] { return Spatial<CRegionLinearEffect>(vector3(1, 2, 0)); }),
         vector3(2, 4, 0)},
        {"axial: towards the Y axis", vector3(3, 5, 4), 1,
         spatial([] { return Spatial<CRegionAxialEffect>(vector3(0, 1, 0)); }), vector3(-0.6f, 0, -0.8f)},
        {"axial: range grows with distance", vector3(3, 5, 4), 1,
         spatial([] { return Spatial<CRegionAxialEffect>(vector3(0, -1, 0), vector3(0, 1, 0)); }),
         vector3(3.6f, 0, 4.8f)},
        {"planar: on the plane, towards negative k", vector3(0, 0, 0), 1,
         spatial([] { return Spatial<CRegionPlanarEffect>(vector3(1, 0, 0)); }), vector3(-1, 0, 0)},
        {"planar: on the plane, negative strength, towards positive k", vector3(0, 0, 0), 1,
         spatial([] { return Spatial<CRegionPlanarEffect>(vector3(-1, 0, 0)); }), vector3(1, 0, 0)},
        {"planar: towards the plane from either side", vector3(-2, 0, 0), 1,
         spatial([] { return Spatial<CRegionPlanarEffect>(vector3(1, 0, 0), vector3(0.5f, 0, 0)); }), vector3(2, 0, 0)},
        {"circular: round the Y axis", vector3(1, 0, 0), 1,
         spatial([] { return Spatial<CRegionCircularEffect>(vector3(0, 1, 0)); }), vector3(0, 0, -1)},
        {"circular: range grows with distance", vector3(2, 0, 0), 1,
         spatial([] { return Spatial<CRegionCircularEffect>(vector3(0, 1, 0), vector3(0, 1, 0)); }), vector3(0, 0, -3)},
        {"circular: negative strength turns the other way", vector3(2, 0, 0), 1,
         spatial([] { return Spatial<CRegionCircularEffect>(vector3(0, -1, 0)); }), vector3(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        // A fresh world for each case keeps one region's strength and one body's movement out of
        // the next.
        World    w;
        CRegion* r = w.Add(vector3(0, 0, 0), vector3(20, 20, 20));
        r->SetStrength(c.regionStrength);
        CBody* a = w.Body(c.at);
        ExpectNear(c.force(*r, *a), c.expected, c.name);
    }
}

// Relative fields work in the region's own axes: a region turned a quarter
// about Y.
TEST(RegionEffects, RelativeFieldsTurnWithTheRegion)
{
    World    w;
    CRegion* r = w.Add(vector3(0, 0, 0), vector3(20, 20, 20));
    r->SetRotations(0.0f, X_HALF_PI, 0.0f);
    CBody*        a = w.Body(vector3(0, 0, 0));
    // The expected pushes are built from the region's own axis, so the test does not depend on
    // which way the turn goes.
    const vector3 x = r->XAxisInWorld();
    // Without a real turn, a field that ignored m_Relative would give the same pushes and the
    // checks below would prove nothing.
    ASSERT_LT(x.x * x.x, 0.01f); // turned off the world's X
    ExpectNear(Force(*Spatial<CRegionLinearEffect>(vector3(2, 0, 0), vector3(0, 0, 0), 1), *r, *a), x * 2.0f, "linear");
    // On the region's X plane the push runs along its turned X axis.
    ExpectNear(Force(*Spatial<CRegionPlanarEffect>(vector3(1, 0, 0), vector3(0, 0, 0), 1), *r, *a), x * -1.0f,
               "planar");
}

// A path field along a straight path on x from 0 to 10.
TEST(RegionEffects, PathFieldPushesAlongAndPullsIn)
{
    auto path = WorldTest::ReadPath(WorldTest::PathText("Open", {0, 5, 10}, {0, 1, 1}));
    ASSERT_NE(path, nullptr);
    path->NormalizeToUnitySeparation();
    // Both points lie at x = 3, so the path has no length from end to end.
    auto flat = WorldTest::ReadPath(WorldTest::PathText("Open", {3, 3}, {0, 1}));
    struct Case
    {
        const char* name;
        vector3     at;
        float       st, ra, inS, inR;
        int         horizontal;
        vector3     expected;
    };
    // Half way along, 5 units are made, so range 0.5 gives 1 + 5 x 0.5 = 3.5 along x. The body is
    // 3 above the path, so an inward strength and range of 1 pull it down by 1 + 3 = 4. With the
    // horizontal flag only the z offset of 2 counts, and the pull of 1 runs along -z.
    const Case cases[] = {
        {"along only", vector3(5, 3, 0), 1, 0, 0, 0, 0, vector3(1, 0, 0)},
        {"along grows with the way made", vector3(5, 3, 0), 1, 0.5f, 0, 0, 0, vector3(3.5f, 0, 0)},
        {"negative strength goes back", vector3(5, 3, 0), -1, 0, 0, 0, 0, vector3(-1, 0, 0)},
        {"pulled in", vector3(5, 3, 0), 1, 0, 1, 0, 0, vector3(1, -1, 0)},
        {"pull grows with distance", vector3(5, 3, 0), 1, 0, 1, 1, 0, vector3(1, -4, 0)},
        {"horizontal pull ignores height", vector3(5, 3, 2), 1, 0, 1, 0, 1, vector3(1, 0, -1)},
        {"horizontal, on the path below: no pull", vector3(5, 3, 0), 1, 0, 1, 0, 1, vector3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        World             w;
        CRegion*          r = w.Add(vector3(0, 0, 0), vector3(40, 40, 40));
        CBody*            a = w.Body(c.at);
        CRegionPathEffect e;
        e.m_Mode           = 3;
        e.m_Strength       = c.st;
        e.m_Range          = c.ra;
        e.m_InwardStrength = c.inS;
        e.m_InwardRange    = c.inR;
        e.m_Horizontal     = c.horizontal;
        e.Apply(*r, *a, 1.0f, *path);
        ExpectNear(a->m_Movement, c.expected, c.name);
    }
    // A path whose ends meet has no direction: no push.
    World             w;
    CRegion*          r = w.Add(vector3(0, 0, 0), vector3(40, 40, 40));
    CBody*            a = w.Body(vector3(1, 0, 0));
    CRegionPathEffect e;
    e.m_Mode           = 3;
    e.m_Strength       = 1;
    // The inward strength is set and the body stands 2 units from the path's point, so a zero
    // result shows that the pull is dropped along with the push.
    e.m_InwardStrength = 1;
    e.Apply(*r, *a, 1.0f, *flat);
    ExpectNear(a->m_Movement, vector3(0, 0, 0), "closed ends");
}

// How a point field's force F = (-2, 0, 0) reaches a body of mass 2 in a
// step of 0.01, by mode.
TEST(RegionEffects, ModesDecideHowTheForceActs)
{
    struct Case
    {
        const char* name;
        u8          mode;
        bool        physics;
        float       dragFactor;
        vector3     velocity, movement;
    };
    // Mode 1 changes the x velocity by -1, from 1 to 0. Mode 2 scales that change by drag rate x
    // factor, 0.5 x 0.4 = 0.2, which leaves 0.8. Mode 3 moves the body by -2 x 0.01 = -0.02. Mode
    // 4 replaces the whole vector, so the y velocity of 1 is lost too.
    const Case cases[] = {
        {"0: none", 0, true, 0, vector3(1, 1, 0), vector3(0, 0, 0)},
        {"1: force", 1, true, 0, vector3(0, 1, 0), vector3(0, 0, 0)}, // -2 x 100 x 0.01 / 2
        {"2: buoyant force by the drag product", 2, true, 0.4f, vector3(0.8f, 1, 0), vector3(0, 0, 0)},
        {"2: no floating drag, no force", 2, true, 0, vector3(1, 1, 0), vector3(0, 0, 0)},
        {"3: displacement leaves the velocity", 3, true, 0, vector3(1, 1, 0), vector3(-0.02f, 0, 0)},
        {"4: velocity overwritten", 4, true, 0, vector3(-2, 0, 0), vector3(0, 0, 0)},
        {"4: physics added when missing", 4, false, 0, vector3(-2, 0, 0), vector3(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        World    w;
        CRegion* r    = w.Add(vector3(0, 0, 0), vector3(20, 20, 20));
        r->m_DragRate = 0.5f;
        CBody* a      = w.Body(vector3(3, 0, 0), c.physics ? 2.0f : 0.0f);
        if (c.physics)
            a->m_pPhysics->m_Velocity = vector3(1, 1, 0);
        // A factor of 0 adds no floating physics at all, so that case covers a body that lacks it.
        if (c.dragFactor > 0.0f)
            a->AddFloatingPhysics()->m_Values[CFloatingPhysics::REGION_EFFECT_FACTOR] = c.dragFactor;
        CRegionPointEffect e;
        e.m_Mode     = c.mode;
        e.m_Strength = 2.0f;
        e.Apply(*r, *a, 0.01f);
        // In the case that starts without physics, Apply itself must have created it; stopping
        // here keeps the next line from reading through null.
        ASSERT_NE(a->m_pPhysics, nullptr) << c.name;
        ExpectNear(a->m_pPhysics->m_Velocity, c.velocity, c.name);
        ExpectNear(a->m_Movement, c.movement, c.name);
    }
}

// The region applies its fields after buoyancy and drag, through ApplyTo,
// and a withdrawn field no longer acts.
TEST(RegionEffects, ARegionAppliesItsFieldsEachStep)
{
    World              w;
    CRegion*           r = w.Add(vector3(0, 0, 0), vector3(20, 20, 20));
    CBody*             a = w.Body(vector3(3, 0, 0), 1.0f);
    CRegionPointEffect point;
    point.m_Mode     = 3;
    point.m_Strength = 2.0f;
    auto linear      = Spatial<CRegionLinearEffect>(vector3(0, 1, 0));
    r->AddPointField(&point);
    r->AddLinearField(linear.get());
    vector3 g(0, -9.8f, 0);
    // The step is 0.5, so the point field gives -2 x 0.5 = -1 on x and the linear field 1 x 0.5 on
    // y. Gravity does not show in m_Movement.
    r->ApplyTo(*a, 0.5f, g, 1.0f);
    ExpectNear(a->m_Movement, vector3(-1, 0.5f, 0), "both");
    r->WithdrawField(&point);
    // Without this the second step would add to the first and read (-1, 1, 0).
    a->m_Movement.Zero();
    r->ApplyTo(*a, 0.5f, g, 1.0f);
    ExpectNear(a->m_Movement, vector3(0, 0.5f, 0), "linear only");
}
