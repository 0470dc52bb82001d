/*
 * Drives collision queries from the outside, first through whole actors and then on an octree part
 * by itself. Give hangs a part on an actor and sets the flag and list bits the queries filter by;
 * a test then sweeps a sphere or a second actor against it and reads time, point, normal and part
 * index back from a CCollision. Contact time is a fraction of the movement, so expected values
 * follow from the gap between the shapes divided by the length of the sweep.
 */
#include "CollisionTestSupport.h"
#include "actors/Actor.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/CylinderCollisionPart.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "lib/ToolsCommon.h"

#include <cstdlib>

namespace
{
// The start time lies far beyond the 0 to 1 range of a sweep, so a first hit counts as earlier.
// The FindBetter calls keep what is already in the record unless they find something sooner, so a
// used record has to be renewed before an unrelated query.
CCollision Fresh()
{
    CCollision c;
    c.m_Contact.m_Time = 100000.0f;
    return c;
}

// An actor that collides, in the given lists, with one part.
void Give(CActor& actor, CCollisionPart* part, u32 lists = 1)
{
    // Geometry is made on the first call, so a further call adds a part to the same one. The list
    // bits below are assigned, not merged, and the last call decides them.
    if (!actor.m_pCollisionGeometry)
        actor.m_pCollisionGeometry = new CCollisionGeometry;
    actor.m_pCollisionGeometry->AddPart(part, actor);
    actor.m_PublicSettings |= CActor::PUBLIC_COLLIDES;
    actor.m_TypeFlags = s32(lists);
}

CSphereCollisionPart* Ball(float radius)
{
    CSphereCollisionPart* p = new CSphereCollisionPart;
    p->SetRadius(radius);
    return p;
}

// The argument is half the edge: Box(1.0f) reaches from -1 to 1 on each axis.
CBoxCollisionPart* Box(float half)
{
    CBoxCollisionPart* p = new CBoxCollisionPart(vector3(half, half, half));
    p->SetRadius();
    return p;
}
} // namespace

TEST(ActorCollision, SweepsOfAScaledActorAnswerInTheWorld)
{
    CActor actor;
    Give(actor, Ball(1.0f));
    actor.SetScale(2.0f, 2.0f, 2.0f);
    CCollision c = Fresh();
    ASSERT_TRUE(actor.FindClosestBlockingCollisionFromSphere(c, vector3(0, 10, 0), vector3(0, -20, 0), 1.0f));
    // Scale 2 halves the sweep in the actor's frame: from y 5 along -10, the centre stops at 1 +
    // 0.5 = 1.5, and 3.5 / 10 = 0.35. In the world that is 10 - 7 = 3, so m_Point below is the
    // swept sphere's centre at the hit, not the touched surface at y 2.
    EXPECT_NEAR(c.m_Contact.m_Time, 0.35f, 1e-5f); // radius 0.5 against radius 1 in the actor's frame
    EXPECT_NEAR(c.m_Contact.m_Point.y, 3.0f, 1e-4f);
    EXPECT_NEAR(c.m_Contact.m_Normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(c.m_Target, &actor);
    // A bare sphere has no actor behind it, so the source stays null.
    EXPECT_EQ(c.m_Source, nullptr);
    EXPECT_EQ(c.m_TargetPartIndex, 0);
    c = Fresh();
    EXPECT_TRUE(actor.FindBetterBlockingCollisionFromSphere(c, vector3(0, 10, 0), vector3(0, -20, 0), 1.0f, 0x20u, 1));

    // Hiding the actor takes it out of both the sweeps and the overlap query, though its collide
    // flag is still set.
    actor.m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    c = Fresh();
    EXPECT_FALSE(actor.FindBetterBlockingCollisionFromSphere(c, vector3(0, 10, 0), vector3(0, -20, 0), 1.0f));
    vector3 point;
    EXPECT_EQ(actor.ClosestPartWhichIntersectsSphere(point, vector3(0, 2.5f, 0), 1.0f, 0), -1);
    actor.m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN);
    EXPECT_EQ(actor.ClosestPartWhichIntersectsSphere(point, vector3(0, 2.5f, 0), 1.0f, 0), 0);
    // The scaled ball's surface is at y 2, half a unit from the query centre at 2.5 and so within
    // its radius of 1.
    EXPECT_NEAR(point.y, 2.0f, 1e-4f);
}

TEST(ActorCollision, PartsOfAMoverAgainstAnotherActor)
{
    // A sphere part meets a box.
    CActor mover, wall;
    Give(mover, Ball(0.5f), 4);
    mover.SetPosition(0, 5, 0);
    Give(wall, Box(1.0f), 1);
    CCollision c = Fresh();
    ASSERT_TRUE(mover.FindBetterBlockingPartCollisionToActor(c, wall, vector3(0, -10, 0)));
    // The ball's underside starts at 4.5 and the box top is at 1: a gap of 3.5 over a movement of
    // 10.
    EXPECT_NEAR(c.m_Contact.m_Time, 0.35f, 1e-5f);
    EXPECT_EQ(c.m_Source, &mover);
    EXPECT_EQ(c.m_Target, &wall);
    EXPECT_EQ(c.m_SourcePartIndex, 0);
    EXPECT_EQ(c.m_TargetPartIndex, 0);

    // A box part: the other's sphere sweeps back against it, and the
    // record is turned to the mover's side.
    CActor crate, ball;
    Give(crate, Box(1.0f), 4);
    crate.SetPosition(0, 5, 0);
    Give(ball, Ball(0.5f), 1);
    c = Fresh();
    ASSERT_TRUE(crate.FindBetterBlockingPartCollisionToActor(c, ball, vector3(0, -10, 0)));
    // The crate's bottom is at 4 and the ball's top at 0.5, again 3.5 of 10. Swept back, the ball
    // would meet the crate's underside, whose normal points down; turning the record round makes
    // it point up, against the crate's fall, and restores the crate's own movement.
    EXPECT_NEAR(c.m_Contact.m_Time, 0.35f, 1e-5f);
    EXPECT_EQ(c.m_Source, &crate);
    EXPECT_EQ(c.m_Target, &ball);
    EXPECT_NEAR(c.m_Contact.m_Normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(c.m_Movement, vector3(0, -10, 0));

    // A box on a hot point, a cylinder, or a part whose masks refuse the other: no test.
    crate.m_pCollisionGeometry->m_Parts[0]->m_Info.m_HotPoint = 0;
    // Without a new record the hit at 0.35 would still be held, and a false answer could mean
    // merely that nothing earlier was found.
    c                                                         = Fresh();
    EXPECT_FALSE(crate.FindBetterBlockingPartCollisionToActor(c, ball, vector3(0, -10, 0)));
    CActor pole;
    Give(pole, new CCylinderCollisionPart(vector3(1, 4, 1)), 4);
    pole.SetPosition(0, 5, 0);
    EXPECT_FALSE(pole.FindBetterBlockingPartCollisionToActor(c, ball, vector3(0, -10, 0)));
    // The wall is in list 1, so this mask shuts out the very pair that hit at the start of the
    // test.
    mover.m_pCollisionGeometry->m_Parts[0]->m_Info.m_ExcludedTypes = 1;
    EXPECT_FALSE(mover.FindBetterBlockingPartCollisionToActor(c, wall, vector3(0, -10, 0)));
}

// The sample yard's mesh as the world actor's octree part.
TEST(ActorCollision, TheSampleYard)
{
    // The part takes a bare pointer to the octree, so o is declared before the actor and outlives
    // it.
    LoadedOctree o = LoadSampleYard();
    ASSERT_TRUE(o.loaded);

    CActor world;
    Give(world, new COctreeCollisionPart(o.octree.get()), 2);
    // Ball and Box set their radius before Give; this part gets its own here, ahead of the first
    // sweep.
    world.m_pCollisionGeometry->m_Parts[0]->SetRadius();
    const struct
    {
        const char* what;
        vector3     start, movement;
        float       radius;
        vector3     centre; // where the cast stops
        u32         material;
    } cases[] = {
        {"floor", {0, 5, -5}, {0, -10, 0}, 0.0f, {0, 0, -5}, 1},
        {"ramp", {4, 5, 3}, {0, -10, 0}, 0.0f, {4, 1, 3}, 2},
        {"step", {-4, 5, 2}, {0, -10, 0}, 0.5f, {-4, 1, 2}, 2},
        {"wall", {-1.5f, 2, 0}, {0, 0, 20}, 0.4f, {-1.5f, 2, 8.6f}, 2},
        {"lintel", {0, 3, 0}, {0, 0, 20}, 0.25f, {0, 3, 8.75f}, 2},
    };
    for (const auto& k : cases)
    {
        CCollision c = Fresh();
        ASSERT_TRUE(world.FindBetterBlockingCollisionFromSphere(c, k.start, k.movement, k.radius)) << k.what;
        vector3 centre;
        // Turns the contact time back into a position along the cast. The wall and lintel cases
        // stop at 8.6 and 8.75, which with radii 0.4 and 0.25 both put the surface at z 9.
        c.m_Contact.GetMovePoint(centre, k.start, k.movement);
        EXPECT_NEAR((centre - k.centre).Length(), 0.0f, 0.02f) << k.what;
        EXPECT_EQ(c.m_MaterialType, k.material) << k.what;
    }
    // The far wall's doorway, 2 wide and 2.5 high at x = 0, lets a player
    // through.
    CCollision through = Fresh();
    // The sphere spans x -0.58 to 0.58 and y 0.48 to 1.64, inside the opening on every side.
    EXPECT_FALSE(world.FindBetterBlockingCollisionFromSphere(through, vector3(0, 1.06f, 0), vector3(0, 0, 20), 0.58f));
    const CCollisionPart& part = *world.m_pCollisionGeometry->m_Parts[0];
    EXPECT_FALSE(part.ContainsPoint(vector3(-4, 0.25f, 2))); // the step has no bottom face
    EXPECT_FALSE(part.ContainsPoint(vector3(0, 2, 0)));      // above the floor, under nothing
    EXPECT_FALSE(part.ContainsPoint(vector3(0, 50, 0)));     // outside the bounds
}

TEST(OctreeCollisionPart, CastsDistancesAndSpheres)
{
    TOOLS_CollMesh mesh;
    AddTriangle(mesh, vector3(-10, 0, -10), vector3(-10, 0, 10), vector3(10, 0, -10));
    AddTriangle(mesh, vector3(10, 0, -10), vector3(-10, 0, 10), vector3(10, 0, 10));
    LoadedOctree o = LoadMesh(mesh);
    ASSERT_TRUE(o.loaded);
    COctreeCollisionPart part(o.octree.get());

    // The counters are static and shared by all octrees, so they are cleared before exact counts
    // are expected.
    CollisionOctree::ResetDebugCounts();
    CCollision c = Fresh();
    EXPECT_TRUE(part.FindCollision(c, vector3(0, 1, 0), vector3(0, -2, 0), 0.0f));
    EXPECT_EQ(CollisionOctree::m_DebugCountForRayOctreeCast, 1u);
    // A zero radius took the ray path; even 0.001 takes the sphere path. Reusing the record is
    // fine, as this contact comes at 0.4995, just before the ray's 0.5.
    EXPECT_TRUE(part.FindCollision(c, vector3(0, 1, 0), vector3(0, -2, 0), 0.001f));
    EXPECT_EQ(CollisionOctree::m_DebugCountForSphereOctreeCast, 1u);

    vector3       point;
    const vector3 behind(0, -3, 0);
    EXPECT_FALSE(part.FindIntersectionWithSphere(point, behind, 0.5f));
    EXPECT_TRUE(part.FindIntersectionWithSphere(point, behind, 2.0f));
    EXPECT_EQ(point, behind);
    EXPECT_TRUE(part.FindIntersectionWithCylinder(point, behind, 2.0f, 100.0f, vector3(1, 0, 0)));
    EXPECT_FALSE(part.FindIntersectionWithCylinder(point, behind, 0.5f, 100.0f, vector3(1, 0, 0)));
    EXPECT_TRUE(part.TestIntersectionWithSphere(vector3(0, 0.5f, 0), 1.0f));
    EXPECT_FALSE(part.TestIntersectionWithSphere(vector3(0, 1e35f, 0), 1.0f)); // no face within reach

    // Between a top that looks up and a bottom that looks down.
    TOOLS_CollMesh slab;
    // Both triangles cover the half of the square where x + z is at most 0. The point (0.5, 0,
    // 0.5) below is inside the bounds but has no face above or beneath it.
    AddTriangle(slab, vector3(-1, 1, -1), vector3(-1, 1, 1), vector3(1, 1, -1));
    AddTriangle(slab, vector3(-1, -1, -1), vector3(1, -1, -1), vector3(-1, -1, 1));
    LoadedOctree         s = LoadMesh(slab);
    COctreeCollisionPart inside(s.octree.get());
    EXPECT_TRUE(inside.ContainsPoint(vector3(-0.5f, 0, -0.5f)));
    EXPECT_FALSE(inside.ContainsPoint(vector3(0.5f, 0, 0.5f))); // beyond the triangles

    // The containment tests above have raised the count, so it is compared with a snapshot and not
    // with a fixed number.
    const u32 casts = CollisionOctree::m_DebugCountForRayOctreeCast;
    EXPECT_FALSE(part.ContainsPoint(vector3(50, 0, 0)));
    EXPECT_EQ(CollisionOctree::m_DebugCountForRayOctreeCast, casts); // outside the bounds: no cast
}
