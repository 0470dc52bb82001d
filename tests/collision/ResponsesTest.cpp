/*
 * Feeds hand-built contacts straight to the collision responses and checks what they do to the
 * actors on both sides. No sweep runs first, so the normal, movement and time given to Contact
 * decide each outcome, and the shapes need not touch: the see-saw's ball hangs 0.3 above the board
 * it "hits". Contacts go in through the status function, the level's dispatch, Nudge, the
 * actor-to-actor handler or the spinning-object resolver. Responses change velocities, positions
 * and shoves, so a test that calls one repeatedly puts back the state that the next call depends
 * on.
 */
#include "PhysicsTestSupport.h"
#include "actors/behaviours/ActorCarrier.h"
#include "collision/AngularPhysics.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"

#include <string>
#include <vector>

namespace
{
// The default time of 0.5 leaves half of the movement unused, and the Nudge test counts on that
// remainder. The contact point is the origin; a caller for whom the lever arm matters must
// overwrite it, as the see-saw test does.
CCollision Contact(const CActor* target, const vector3& normal, const vector3& movement, float t = 0.5f)
{
    CCollision c;
    // Reset goes first so that it cannot undo the fields filled in below.
    c.Reset(nullptr, nullptr);
    c.m_Contact.m_Normal = normal;
    c.m_Contact.m_Point.Zero();
    c.m_Contact.m_Time = t;
    c.m_Target         = target;
    c.m_SourceStart.Zero();
    c.m_Movement = movement;
    c.m_SourceVelocity.Zero();
    return c;
}

// Records causes and crushing.
class CWitness : public CActor
{
public:
    // Each cause is stored as its number, plus "+" if another actor came with it, so "1+" is cause
    // 1 with an actor. The level's current collision has to be captured here, because the pointer
    // is null again once the dispatch returns.
    void HandleCause(short cause, CActor* other, const void*) override
    {
        m_Seen.push_back(std::to_string(cause) + (other ? "+" : ""));
        if (cause == 1)
            m_CurrentDuringCause = m_pLevel ? m_pLevel->m_pCurrentCollision : nullptr;
    }
    void HandleBeingCrushed(CActor*) override { m_Seen.push_back("crushed"); }

    std::vector<std::string> m_Seen;
    // Borrowed from the level and used only to compare addresses. It stays null if cause 1 never
    // arrives or the actor has no level.
    const CCollision*        m_CurrentDuringCause = nullptr;
};
} // namespace

// The cases bracket the limits from both sides: a normal of y 0.5 counts as ground (2) and 0.49 as
// a side (8), while the step from side to nothing lies between -0.85 and -0.87. An immovable other
// actor adds 1 to the ground status (3) and 4 to the side status (12).
TEST(CollisionResponses, StatusFromTheNormals)
{
    CActor floor, ground;
    ground.m_PublicSettings |= CActor::PUBLIC_IMMOVABLE; // a ground actor
    const struct
    {
        float   y;
        CActor* other;
        u8      status;
    } cases[] = {{0.5f, &floor, 2},    {0.5f, &ground, 3},  {0.49f, &floor, 8},
                 {0.49f, &ground, 12}, {-0.87f, &floor, 0}, {-0.85f, &floor, 8}};
    for (const auto& k : cases)
    {
        // Keeps the normal at unit length whatever y is: y = 0.5 gives h = 0.866.
        const float h = x_sqrt(1.0f - k.y * k.y);
        CCollision  c = Contact(k.other, vector3(h, k.y, 0), vector3(1, 0, 0));
        EXPECT_EQ(CActor::DetermineCollisionStatus(floor, *k.other, c), k.status) << k.y;
    }
}

TEST(CollisionResponses, TheHitActorThenTheMoverWithTheCollisionCause)
{
    PhysicsWorld world;
    CWitness*    mover = new CWitness;
    CWitness*    hit   = new CWitness;
    for (CWitness* w : {mover, hit})
    {
        world.level.AddActor(w, nullptr);
        w->SetCollision(0.5f, 1);
    }
    mover->m_TypeFlags = 4;
    // The masks cross over: the mover's 1 matches the hit actor's list and the hit actor's 4
    // matches the mover's, so each side considers the other.
    mover->m_SolidMask = 1;
    hit->m_TypeFlags   = 1;
    hit->m_SolidMask   = 4; // considers the mover
    mover->SetCollides(true);
    hit->SetCollides(true);
    CGroundInfo* ground = CGroundInfo::AddGroundInfo(*mover);
    // Type 1 is the hit actor's list, which lets the upward contact make it the mover's ground.
    ground->SetGroundTypes(1, 0);

    CCollision         c = Contact(hit, vector3(0, 1, 0), vector3(0, -1, 0));
    CCollisionResponse r;
    world.level.HandleMoveCollision(*mover, *hit, c, r);
    EXPECT_EQ(hit->m_Seen, std::vector<std::string>{"1+"});
    EXPECT_EQ(mover->m_Seen, std::vector<std::string>{"1+"});
    // The level points at the caller's own collision, not a copy, and only while the handlers run.
    EXPECT_EQ(mover->m_CurrentDuringCause, &c);
    EXPECT_EQ(world.level.m_pCurrentCollision, nullptr);
    // The mask keeps the two ground bits. The result is 2 and not 3 because the hit actor is not
    // immovable.
    EXPECT_EQ(mover->m_CollisionStatus & 3, 2);
    EXPECT_EQ(ground->m_HasGround, 1);
    EXPECT_EQ(ground->m_GroundActor.get(), hit);
    // Straight down, nothing left along the surface: the move stops.
    EXPECT_EQ(r.m_KeepMoving, 0);
}

TEST(CollisionResponses, NudgesBouncesAndHeavyPushers)
{
    PhysicsWorld world;
    CActor*      pusher                            = world.Add(vector3(0, 0, 0), 4, 1, 0.5f);
    CActor*      crate                             = world.Add(vector3(2, 0, 0), 1, 4, 0.5f);
    PhysicsWorld::Body(*pusher, 100.0f).m_Velocity = vector3(2, 0, 0);
    PhysicsWorld::Body(*crate, 10.0f);
    // Movement 1 at time 0.5 leaves 0.5 to go. The contact is const and serves all four nudges, so
    // only the flags, masses and velocities differ between them.
    const CCollision c = Contact(crate, vector3(-1, 0, 0), vector3(1, 0, 0));

    // Without momentum exchange the mover only bounces back.
    EXPECT_EQ(pusher->Nudge(*crate, c, false), 0.0f);
    // The speed of 2 was aimed straight into the crate, so removing that part leaves nothing.
    ExpectNear(pusher->m_pPhysics->m_Velocity, vector3(0, 0, 0));
    ExpectNear(crate->m_pPhysics->m_Velocity, vector3(0, 0, 0));

    // Both taking part: momentum passes to the crate.
    pusher->m_pPhysics->m_Velocity = vector3(2, 0, 0);
    pusher->m_PublicSettings |= CActor::PUBLIC_EXCHANGES_MOMENTUM;
    crate->m_PublicSettings |= CActor::PUBLIC_EXCHANGES_MOMENTUM;
    pusher->Nudge(*crate, c, false);
    EXPECT_GT(crate->m_pPhysics->m_Velocity.x, 0.0f);

    // A heavy pusher at least 5 times the mass shoves the crate by the
    // left-over movement; against a heavier crate it bounces back.
    pusher->m_PublicSettings &= ~u32(CActor::PUBLIC_EXCHANGES_MOMENTUM);
    // Clears what the momentum exchange gave the crate, so that the shove is looked at alone.
    crate->m_pPhysics->m_Velocity.Zero();
    pusher->m_PublicSettings |= CActor::PUBLIC_HEAVY_PUSHER;
    pusher->Nudge(*crate, c, false);
    EXPECT_NEAR(crate->m_Position.x, 2.51f, 1e-3f); // 0.5 left, and 0.01 away from the pusher
    // The ratio falls from 100 / 10 = 10 to 100 / 600, far below the 5 that a shove needs.
    PhysicsWorld::Body(*crate, 600.0f);
    pusher->m_pPhysics->m_Velocity = vector3(2, 0, 0);
    crate->SetPosition(2, 0, 0);
    EXPECT_EQ(pusher->Nudge(*crate, c, false), 0.0f);
    // Compared exactly: the crate must not have been moved at all, not even by the 0.01 gap.
    EXPECT_EQ(crate->m_Position.x, 2.0f);
}

TEST(CollisionResponses, CarriersAndCrushing)
{
    PhysicsWorld world;
    CActor*      lift                           = world.AddBox(vector3(0, 0, 0), vector3(2, 0.5f, 2), 0x100, 4);
    // A ball of radius 0.5 at y = 1 rests exactly on the lift's top at y = 0.5, and the two masks
    // match each other's lists.
    CActor*      rider                          = world.Add(vector3(0, 1, 0), 4, 0x100, 0.5f);
    PhysicsWorld::Body(*rider, 1.0f).m_Velocity = vector3(0, 1, 0); // leaving faster than 0.2
    CCollision         c                        = Contact(lift, vector3(0, 1, 0), vector3(0, -1, 0));
    CCollisionResponse r;
    rider->HandleCollisionToActor(*lift, c, r);
    EXPECT_EQ(CActorCarrier::Find(*rider), nullptr);
    // 0.1 is under the limit of 0.2, so the same contact now attaches the rider.
    rider->m_pPhysics->m_Velocity = vector3(0, 0.1f, 0);
    rider->HandleCollisionToActor(*lift, c, r);
    ASSERT_NE(CActorCarrier::Find(*rider), nullptr);
    EXPECT_EQ(CActorCarrier::Find(*rider)->m_pCarrier, lift);
    // A stepper always rides.
    CActorCarrier::RemoveCarrierFrom(*rider);
    // A speed of 5 would rule out an ordinary rider, so being carried here is down to the stepper.
    rider->m_pPhysics->m_Velocity = vector3(0, 5, 0);
    CGroundStepper::AddStepper(*rider);
    EXPECT_TRUE(rider->ShouldBeCarriedBy(*lift, c));
    // Being a stepper lifts the speed limit but not the need for a surface to stand on: a normal
    // with y = 0.005 is practically a wall.
    EXPECT_FALSE(rider->ShouldBeCarriedBy(*lift, Contact(lift, vector3(1, 0.005f, 0), vector3(0, -1, 0))));

    // Squeezed from opposite sides: crushed only when it may be, by a
    // shover that may crush.
    CWitness* victim = new CWitness;
    world.level.AddActor(victim, nullptr);
    victim->SetCollision(0.5f, 1);
    PhysicsWorld::Body(*victim, 1.0f);
    victim->m_PublicSettings |= CActor::PUBLIC_PUSH_OUT_CHECK;
    // Stands for a shove already received this way; the call below pushes the opposite way and
    // completes the squeeze.
    victim->m_Shove = vector3(1, 0, 0);
    victim->GetShoved(vector3(-1, 0, 0), lift, nullptr);
    EXPECT_TRUE(victim->m_Seen.empty());
    // Set again so that both calls start from the same squeeze and the lift's PUBLIC_MAY_PUSH is
    // the only difference.
    victim->m_Shove = vector3(1, 0, 0);
    lift->m_PublicSettings |= CActor::PUBLIC_MAY_PUSH;
    victim->GetShoved(vector3(-1, 0, 0), lift, nullptr);
    EXPECT_EQ(victim->m_Seen, std::vector<std::string>{"crushed"});
}

TEST(CollisionResponses, ABallHitsASeeSaw)
{
    PhysicsWorld world;
    CActor*      seesaw = world.AddBox(vector3(0, 0, 0), vector3(3, 0.2f, 0.5f), 1, 4);
    seesaw->MakeAngularPhysics();
    seesaw->m_pAngularPhysics->m_Inertia[2] = 10.0f; // about Z only
    CActor*        ball                     = world.Add(vector3(2, 1, 0), 4, 1, 0.5f);
    CBasicPhysics& body                     = PhysicsWorld::Body(*ball, 1.0f);
    body.m_Velocity                         = vector3(0, -4, 0);
    body.m_Elasticity                       = 0.5f;
    CCollision c                            = Contact(seesaw, vector3(0, 1, 0), vector3(0, -1, 0));
    // On the board's top face, 2 along X from its centre. The 0.2 of height adds no leverage
    // because the normal points straight up.
    c.m_Contact.m_Point                     = vector3(2, 0.2f, 0);
    // The ball asks to be shoved; v' = v (mK - 1) / (1 + mK) with a = 2 and
    // K = 4 / 10 about Z, the only axis that turns.
    EXPECT_TRUE(ball->ResolveCollisionToSpinningObject(*ball, *seesaw, c.m_Contact.m_Point, vector3(0, 1, 0), false));
    EXPECT_EQ(seesaw->m_pAngularPhysics->m_Velocity[0], 0.0f);
    EXPECT_EQ(seesaw->m_pAngularPhysics->m_Velocity[1], 0.0f);
    // With mK = 1 * 4 / 10 = 0.4 this is 2.4 / 1.4, about 1.714 upwards.
    const float v2 = (-4.0f * (0.4f - 1.0f)) / 1.4f;
    // 0.2 * (-4 - 1.714) is about -1.143: pressing down on the +X side turns the board negatively
    // about Z. Elasticity does not enter here; it only scales the ball's own speed below, to about
    // 0.857.
    EXPECT_NEAR(seesaw->m_pAngularPhysics->m_Velocity[2], (2.0f * 1.0f / 10.0f) * (-4.0f - v2) * 1.0f, 1e-4f);
    EXPECT_NEAR(body.m_Velocity.y, v2 * 0.5f, 1e-4f);
}
