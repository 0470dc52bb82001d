/*
 * Exercises a collision geometry directly, with an actor lending only its position and scale.
 * Parts are added at offsets, the bounding spheres are rebuilt by SetSphere, and sweeps and
 * overlap queries then answer with a part index and values in the object's frame. The filter cases
 * alter one part's flags and masks while the sweep stays the same, so a changed answer comes from
 * the filter and not from the shapes.
 */
#include "collision/CollisionGeometry.h"

#include "actors/Actor.h"
#include "collision/Collision.h"
#include "collision/parts/SphereCollisionPart.h"

#include <gtest/gtest.h>

namespace
{
// A time far past the end of a sweep, so that the first hit is taken as the earlier one.
CCollision FreshGeometry()
{
    CCollision c;
    c.m_Contact.m_Time = 100000.0f;
    return c;
}

CSphereCollisionPart* GeometryBall(float radius)
{
    CSphereCollisionPart* p = new CSphereCollisionPart;
    p->SetRadius(radius);
    return p;
}
} // namespace

TEST(CollisionGeometry, BoundingSphereGrowsOverItsParts)
{
    CActor             actor;
    CCollisionGeometry g;
    g.AddPart(GeometryBall(1.0f), vector3(0.0f, 2.0f, 0.0f), actor);
    // The spheres are read after SetSphere has run, so call it again once parts, position or scale
    // have changed.
    g.SetSphere(&actor);
    EXPECT_EQ(g.m_LocalSphere.Center, vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(g.m_LocalSphere.Radius, 1.0f);
    g.AddPart(GeometryBall(1.0f), vector3(0.0f, -2.0f, 0.0f), actor);
    g.SetSphere(&actor);
    // The balls reach from y 3 down to -3, giving centre 0 and radius 3. The small ball added next
    // spans 0.5 to 1.5 and changes nothing.
    EXPECT_NEAR(g.m_LocalSphere.Center.y, 0.0f, 1e-6f);
    EXPECT_NEAR(g.m_LocalSphere.Radius, 3.0f, 1e-6f);
    g.AddPart(GeometryBall(0.5f), vector3(0.0f, 1.0f, 0.0f), actor);
    g.SetSphere(&actor);
    EXPECT_NEAR(g.m_LocalSphere.Radius, 3.0f, 1e-6f);

    actor.SetPosition(5.0f, 0.0f, 0.0f);
    actor.SetScale(2.0f, 2.0f, 2.0f);
    g.SetSphere(&actor);
    EXPECT_NEAR(g.m_WorldSphere.Center.x, 5.0f, 1e-5f);
    // The world sphere is the local one carried to the actor: radius 3 times scale 2.
    EXPECT_NEAR(g.m_WorldSphere.Radius, 6.0f, 1e-5f);

    g.Clear();
    EXPECT_TRUE(g.m_Parts.empty());
    // With no parts left a null actor is accepted, and both radii fall to zero instead of keeping
    // their old values.
    g.SetSphere(nullptr);
    EXPECT_EQ(g.m_LocalSphere.Radius, 0.0f);
    EXPECT_EQ(g.m_WorldSphere.Radius, 0.0f);
}

TEST(CollisionGeometry, SweepsAnswerInTheObjectFrameWithThePartIndex)
{
    CActor actor;
    actor.SetPosition(10.0f, 0.0f, 0.0f);
    CCollisionGeometry g;
    g.AddPart(GeometryBall(1.0f), vector3(0.0f, 2.0f, 0.0f), actor);
    g.AddPart(GeometryBall(1.0f), vector3(0.0f, 2.0f, 0.0f), actor); // the same place: a tie
    CCollision c = FreshGeometry();
    ASSERT_TRUE(g.FindClosestBlockingCollisionFromSphere(c, actor, vector3(10, 10, 0), vector3(0, -20, 0), 0.5f));
    // The centre stops at 2 + 1 + 0.5 = 3.5, so 6.5 of 20 is travelled. The x of 0 below shows the
    // object frame, since the world sweep runs at x 10.
    EXPECT_NEAR(c.m_Contact.m_Time, 0.325f, 1e-5f);
    EXPECT_NEAR(c.m_Contact.m_Point.y, 3.5f, 1e-4f);
    EXPECT_NEAR(c.m_Contact.m_Point.x, 0.0f, 1e-4f);
    // Both parts are hit at the same time; a later part has to be strictly earlier to replace the
    // first.
    EXPECT_EQ(c.m_TargetPartIndex, 0);
    c = FreshGeometry();
    ASSERT_TRUE(g.FindBetterBlockingCollisionFromSphere(c, actor, vector3(10, 10, 0), vector3(0, -20, 0), 0.5f));
    EXPECT_EQ(c.m_TargetPartIndex, 0);
    // Nothing earlier than what the record holds.
    EXPECT_FALSE(g.FindBetterBlockingCollisionFromSphere(c, actor, vector3(10, 10, 0), vector3(0, -20, 0), 0.5f));
    // This sweep passes 10 units to the side, and a miss must leave the record's time alone.
    CCollision missed = FreshGeometry();
    EXPECT_FALSE(g.FindClosestBlockingCollisionFromSphere(missed, actor, vector3(0, 10, 0), vector3(0, -20, 0), 0.5f));
    EXPECT_EQ(missed.m_Contact.m_Time, 100000.0f);
}

TEST(CollisionGeometry, FiltersOfTheSweeps)
{
    CActor             actor;
    CCollisionGeometry g;
    CCollisionPart*    p = g.AddSpherePart(1.0f, actor);
    // Unfiltered, this sweep hits the unit ball at 0.35, so a false below means that the part was
    // refused.
    const vector3      s(0, 5, 0), m(0, -10, 0);
    struct Case
    {
        // The expected answers stand for no mask, mask 0, mask 0x20, and mask 0x20 with list 2.
        // Mask 0 lets every case through; 0x20 needs that bit in the flags, which 0x78 has and
        // 0x0A and 0x50 lack. The last form also needs bit 2 in the types and not in the
        // exclusions, so types 4 fails.
        u8   flags;
        s32  types, excluded;
        bool plain, mask0, mask20, types2;
    } cases[] = {
        {0x78, -1, 0, true, true, true, true},
        {0x0A, -1, 0, false, true, false, false}, // non-blocking: only the mask forms
        {0x50, -1, 0, true, true, false, false},  // no particle class
        {0x78, -1, 2, true, true, true, false},   // excludes list 2
        {0x78, 4, 0, true, true, true, false},    // does not meet list 2
    };
    for (const Case& k : cases)
    {
        p->m_Info.m_Flags         = k.flags;
        p->m_Info.m_Types         = k.types;
        p->m_Info.m_ExcludedTypes = k.excluded;
        CCollision c              = FreshGeometry();
        EXPECT_EQ(g.FindClosestBlockingCollisionFromSphere(c, actor, s, m, 0.5f), k.plain);
        c = FreshGeometry();
        EXPECT_EQ(g.FindBetterBlockingCollisionFromSphere(c, actor, s, m, 0.5f), k.plain);
        c = FreshGeometry();
        EXPECT_EQ(g.FindBetterBlockingCollisionFromSphere(c, actor, s, m, 0.5f, 0u), k.mask0);
        c = FreshGeometry();
        EXPECT_EQ(g.FindBetterBlockingCollisionFromSphere(c, actor, s, m, 0.5f, 0x20u), k.mask20);
        c = FreshGeometry();
        EXPECT_EQ(g.FindBetterBlockingCollisionFromSphere(c, actor, s, m, 0.5f, 0x20u, 2), k.types2);
    }
    // Mask 0 accepted all the flag cases, but a disabled part stays out of sweeps and containment
    // alike.
    p->m_Enabled = 0;
    CCollision c = FreshGeometry();
    EXPECT_FALSE(g.FindBetterBlockingCollisionFromSphere(c, actor, s, m, 0.5f, 0u));
    EXPECT_FALSE(g.ContainsPoint(vector3(0, 0, 0)));
}

TEST(CollisionGeometry, RemovePartHandsThePartBack)
{
    CActor             actor;
    CCollisionGeometry g;
    CCollisionPart*    a = g.AddSpherePart(1.0f, actor);
    CCollisionPart*    b = g.AddSpherePart(2.0f, actor);
    // Indices below zero or equal to the part count are ignored.
    g.RemovePart(-1);
    g.RemovePart(2);
    ASSERT_EQ(g.m_Parts.size(), 2u);
    g.RemovePart(0);
    ASSERT_EQ(g.m_Parts.size(), 1u);
    // The later part moves down to index 0, so a part index saved before a removal may name
    // another part.
    EXPECT_EQ(g.m_Parts[0], b);
    delete a; // still the caller's
}

TEST(CollisionGeometry, StaticQueries)
{
    CActor             actor;
    CCollisionGeometry g;
    g.AddSpherePart(1.0f, actor);
    g.AddPart(GeometryBall(1.0f), vector3(5.0f, 0.0f, 0.0f), actor)->m_Info.m_HotPoint = 0;
    // Containment uses the part's position even on a hot point.
    EXPECT_TRUE(g.ContainsPoint(vector3(5.5f, 0.0f, 0.0f)));
    EXPECT_TRUE(g.ContainsPoint(vector3(0.5f, 0.0f, 0.0f)));
    EXPECT_FALSE(g.ContainsPoint(vector3(2.5f, 0.0f, 0.0f)));

    g.m_Parts[1]->m_Info.m_HotPoint = -1;
    vector3 point;
    // The second ball's surface at x 4 is 0.5 away; the first's, at x 1, is 2.5 away and out of
    // reach.
    EXPECT_EQ(g.ClosestPartWhichIntersectsSphere(point, vector3(3.5f, 0, 0), 2.0f, actor, 0), 1);
    EXPECT_NEAR(point.x, 4.0f, 1e-5f);
    // Both surfaces, at 1 and 4, are 1.5 from the centre, and the tie goes to the lower index.
    EXPECT_EQ(g.ClosestPartWhichIntersectsSphere(point, vector3(2.5f, 0, 0), 2.0f, actor, 0), 0); // nearer to 1.0
    // 0x10 has no bit in common with the mask 0x40, so part 0 drops out and the tie above now
    // falls to part 1.
    g.m_Parts[0]->m_Info.m_Flags = 0x10;
    EXPECT_EQ(g.ClosestPartWhichIntersectsSphere(point, vector3(2.5f, 0, 0), 2.0f, actor, 0x40), 1);
    EXPECT_EQ(g.ClosestPartWhichIntersectsSphere(point, vector3(2.5f, 9, 0), 2.0f, actor, 0), -1);
    EXPECT_EQ(
        g.ClosestPartWhichIntersectsCylinder(point, vector3(2.5f, 0, 0), 2.0f, 1.0f, vector3(0, 1, 0), actor, 0x40), 1);
}
