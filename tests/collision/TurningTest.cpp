/*
 * Turns and scales actors and checks what happens to their passengers and to obstacles in the way.
 * A movable turner stops at the contact, while an immovable one completes its turn and takes the
 * obstacle along for the rest of it. Both cases use the same door and wall, built to meet at 0.25
 * of a quarter yaw, and the expected angles and positions follow from that fraction. Turn returns
 * false when something was met, even if the turn was completed.
 */
#include "PhysicsTestSupport.h"
#include "actors/behaviours/ActorCarrier.h"

namespace
{
// A turner at the origin whose only part is a ball of radius 0.5 at arm,
// and an obstacle ball placed so that a quarter yaw meets it after 0.25:
// a turn sweeps the turner's parts by the translation that it gives the
// obstacle's position.
struct DoorAndWall
{
    explicit DoorAndWall(PhysicsWorld& world)
    {
        const vector3 p(0, 0, -3);
        quaternion    d(radian3(0, X_PI / 2.0f, 0));
        // The yaw takes (0, 0, -3) to (-3, 0, 0), so t is (-3, 0, 3), about 4.243 long.
        const vector3 t    = d.Rotate(p) - p;
        const vector3 unit = t * (1.0f / t.Length());
        // The ball starts a quarter of t and one more unit short of the wall, at about (1.457, 0,
        // -4.457). After 0.25 of the sweep the centres are exactly 1 apart, the sum of the two
        // radii of 0.5.
        const vector3 arm  = p - t * 0.25f - unit;
        door               = new CActor;
        world.level.AddActor(door, nullptr);
        door->m_TypeFlags          = 4;
        // Matches the wall's list 1. The wall's own mask is 0, so only the door considers the
        // other.
        door->m_SolidMask          = 1;
        door->m_pCollisionGeometry = new CCollisionGeometry;
        CSphereCollisionPart* ball = new CSphereCollisionPart;
        ball->SetRadius(0.5f);
        door->m_pCollisionGeometry->AddPart(ball, arm, *door);
        door->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        door->m_pCollisionGeometry->SetSphere(door);
        door->m_PublicSettings |= CActor::PUBLIC_COLLIDES | CActor::PUBLIC_TESTS_TURNS;
        door->RefreshWorldSphere();
        door->SetPosition(0, 0, 0);
        wall = world.Add(p, 1, 0, 0.5f);
    }
    CActor* door;
    CActor* wall;
};
} // namespace

TEST(ActorTurn, FreeTurnsCarryPassengers)
{
    PhysicsWorld world;
    CActor*      table     = world.AddBox(vector3(0, 0, 0), vector3(3, 0.5f, 3), 0x100, 0);
    CActor*      passenger = world.Add(vector3(2, 1, 0), 4, 0, 0.5f);
    CActorCarrier::SetCarrier(*passenger, table);

    const radian3 by(0, 0.5f, 0);
    // The first argument is a target orientation and the second an increment; a call gives one and
    // passes null for the other.
    EXPECT_TRUE(table->Turn(nullptr, &by, nullptr, false, nullptr, nullptr));
    radian3 r;
    table->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 0.5f, 1e-5f);
    passenger->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 0.5f, 1e-4f);
    // The passenger orbits the table's centre as well as turning: from (2, 1, 0) to about (1.755,
    // 1, -0.959).
    ExpectNear(passenger->m_Position, vector3(2 * x_cos(0.5f), 1, -2 * x_sin(0.5f)), 1e-3f);

    // Held: nothing; a zero increment: nothing either.
    table->m_PublicSettings |= CActor::PUBLIC_HELD;
    // Being held still returns true, as nothing was met, so the yaw has to be read back to see
    // that the turn was skipped.
    EXPECT_TRUE(table->Turn(nullptr, &by, nullptr, false, nullptr, nullptr));
    table->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 0.5f, 1e-5f);
    table->m_PublicSettings &= ~u32(CActor::PUBLIC_HELD);
    const radian3 none(0, 0, 0);
    EXPECT_TRUE(table->Turn(nullptr, &none, nullptr, false, nullptr, nullptr));
}

TEST(ActorTurn, ADoorStopsAtTheWall)
{
    PhysicsWorld world;
    DoorAndWall  s(world);
    PhysicsWorld::Body(*s.door, 10.0f); // movable: stops where it meets the wall
    const radian3 by(0, X_PI / 2.0f, 0);
    CCollision    c;
    // A value that Turn would not leave by chance; the refused turn at the end must overwrite it
    // with 0.
    int           keep = 7;
    EXPECT_FALSE(s.door->Turn(nullptr, &by, nullptr, false, &c, &keep));
    EXPECT_EQ(c.m_Target, s.wall);
    EXPECT_NEAR(c.m_Contact.m_Time, 0.25f, 1e-3f);
    radian3 r;
    s.door->GetRotations(&r);
    // A quarter of 90 degrees: 22.5 degrees, or about 0.393.
    EXPECT_NEAR(r.yaw, 0.25f * X_PI / 2.0f, 1e-3f);

    // As a target orientation: nlerp(identity, D, 0.25) after Q0.
    s.door->SetRotations(0, 0, 0);
    const quaternion target(radian3(0, X_PI / 2.0f, 0));
    EXPECT_FALSE(s.door->Turn(&target, nullptr, nullptr, false, nullptr, nullptr));
    // With target y = w = 0.7071 this gives (0.1768, 0.9268) before normalizing, a yaw of about
    // 21.6 degrees. That is less than the 22.5 of the increment, because blending quaternions is
    // not linear in the angle.
    quaternion expected(0.25f * target.x, 0.25f * target.y, 0.25f * target.z, 1.0f + 0.25f * (target.w - 1.0f));
    expected.Normalize();
    const quaternion& q = s.door->m_Rotation.m_Quaternion;
    EXPECT_NEAR(q.y, expected.y, 1e-3f);
    EXPECT_NEAR(q.w, expected.w, 1e-3f);

    // A seventh nested turn is refused.
    CActor::m_TurnDepth = 6;
    EXPECT_TRUE(s.door->Turn(nullptr, &by, nullptr, false, nullptr, &keep));
    EXPECT_EQ(keep, 0);
    // The depth is static and outlives this test, so it must not stay at 6.
    CActor::m_TurnDepth = 0;
}

TEST(ActorTurn, ATurntableCarriesWhatItMeets)
{
    PhysicsWorld world;
    DoorAndWall  s(world);
    PhysicsWorld::Body(*s.wall, 10.0f); // a movable crate, the turner immovable
    // Saved before the turn, since the wall is moved by it.
    const vector3 start = s.wall->m_Position;
    const radian3 by(0, X_PI / 2.0f, 0);
    EXPECT_FALSE(s.door->Turn(nullptr, &by, nullptr, false, nullptr, nullptr));
    radian3 r;
    s.door->GetRotations(&r);
    EXPECT_NEAR(r.yaw, X_PI / 2.0f, 1e-4f); // always completes
    quaternion rest(radian3(0, X_PI / 2.0f, 0));
    // The part of the turn left after the contact, blended like the door's target: y 0.5303 and w
    // 0.7803 come to about 68.4 degrees. The crate is carried about the turner's origin by this
    // much, not by the full 90.
    rest = quaternion(0.75f * rest.x, 0.75f * rest.y, 0.75f * rest.z, 1.0f + 0.75f * (rest.w - 1.0f));
    rest.Normalize();
    ExpectNear(s.wall->m_Position, rest.Rotate(start), 1e-3f);
}

TEST(ActorScale, PassengersKeepTheirPlace)
{
    PhysicsWorld world;
    CActor*      table     = world.AddBox(vector3(0, 0, 0), vector3(1, 0.5f, 1), 0x100, 0);
    CActor*      passenger = world.Add(vector3(0.5f, 1, 0), 4, 0, 0.25f);
    CActorCarrier::SetCarrier(*passenger, table);
    // The passenger's offset from the table's centre is scaled with the table: (0.5, 1, 0) doubles
    // to (1, 2, 0).
    EXPECT_TRUE(table->Scale(vector3(2, 2, 2), false, nullptr));
    ExpectNear(table->m_Scale, vector3(2, 2, 2), 0.0f);
    ExpectNear(passenger->m_Position, vector3(1, 2, 0), 1e-3f);
}
