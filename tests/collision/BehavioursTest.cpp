/*
 * Runs the behaviours that move an actor and checks the position, velocity and rotation they leave
 * behind. Physics turns velocity into pending movement in m_Movement, and the mover then spends
 * that movement, together with a pending shove, on the actor's position. RunBehaviours supplies
 * the static update state they share and walks the actor's updated list; some tests call one
 * behaviour's Update directly, so that the pending movement can be read before a mover uses it.
 */
#include "PhysicsTestSupport.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "collision/ActorMover.h"
#include "collision/AngularPhysics.h"
#include "collision/CollisionSubspace.h"
#include "collision/HeldPhysicsBehaviour.h"
#include "collision/physics/BasicPhysicsBehaviour.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"

namespace
{
// Runs the actor's updated behaviours as its update would.
void RunBehaviours(CActor& a, float dt)
{
    // The static update info points at this local while the behaviours run, so the pointer is
    // cleared again before the function returns.
    CCollisionSubspace subspace;
    CActor::m_CurrentUpdateInfo.m_pSubspace = &subspace;
    CActor::m_CurrentUpdateInfo.m_PhysicsStep.Zero();
    // The pending flag is copied before the loop, because the mover works from the armed state and
    // clears both.
    CActor::m_CurrentUpdateInfo.m_PushOutArmed = (a.m_PrivateFlags & CActor::PRIVATE_SHOVE_PENDING) ? 1 : 0;
    IsDoingBaseUpdate                          = 1;
    // Next is read after Update returns, so a behaviour has to be still alive and linked when its
    // own update ends.
    for (CActorBehaviour* b = a.m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
        b->Update(a, dt);
    IsDoingBaseUpdate                       = 0;
    CActor::m_CurrentUpdateInfo.m_pSubspace = nullptr;
}
} // namespace

// The actor's own physics set-up brings the behaviour that moves it, once.
TEST(PhysicsBehaviours, AddPhysicsBringsTheBehaviourOnce)
{
    CActor a;
    a.AddPhysics();
    CBasicPhysics* record = a.m_pPhysics;
    ASSERT_NE(record, nullptr);
    // A repeated call keeps the existing record, so pointers to it stay valid, and must not add a
    // second behaviour, which would move the actor twice per update.
    a.AddPhysics();
    EXPECT_EQ(a.m_pPhysics, record);
    int behaviours = 0;
    // The comparison adds 1 for each match, so a duplicate would show up as 2.
    for (CActorBehaviour* b = a.m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
        behaviours += b->Id() == CActorBasicPhysicsBehaviour::m_Id;
    EXPECT_EQ(behaviours, 1);
}

TEST(PhysicsBehaviours, GravityStepsAndHolding)
{
    PhysicsWorld world(0.1f);
    CActor*      a = world.Add(vector3(0, 10, 0), 4, 1, 0.5f);
    ASSERT_NE(CActorBasicPhysicsBehaviour::AddActorBasicPhysics(*a), nullptr);
    // Unlike AddPhysics, this call reports an existing record by returning null, so its result
    // can't be used to fetch the behaviour later.
    EXPECT_EQ(CActorBasicPhysicsBehaviour::AddActorBasicPhysics(*a), nullptr); // has a record
    CActorMover::AddMover(*a);
    a->m_PublicSettings |= CActor::PUBLIC_GRAVITY;
    a->m_pPhysics->m_GravityEffect = 1.0f;

    // Immovable (the new record's mass): neither falls nor moves.
    RunBehaviours(*a, 0.1f);
    ExpectNear(a->m_Position, vector3(0, 10, 0), 0.0f);

    a->m_pPhysics->SetMass(1.0f);
    RunBehaviours(*a, 0.1f);
    // Velocity is stepped first and the new value moves the actor: -9.8 * 0.1 = -0.98, then -0.98
    // * 0.1 = -0.098.
    EXPECT_NEAR(a->m_pPhysics->m_Velocity.y, -0.98f, 1e-5f);
    EXPECT_NEAR(a->m_Position.y, 10.0f - 0.098f, 1e-5f);

    // A stepper on ground gains no speed from gravity; tiny speeds snap to 0.
    CGroundStepper::AddStepper(*a)->SetStep(0.3f);
    CGroundInfo* g                     = CGroundInfo::Find(*a);
    // Ground is set by hand and the physics behaviour is then updated alone, so this test decides
    // what it sees.
    g->m_HasGround                     = 1;
    a->m_pPhysics->m_Velocity          = vector3(0, 0.0005f, 0);
    CActorBasicPhysicsBehaviour* basic = static_cast<CActorBasicPhysicsBehaviour*>(
        a->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorBasicPhysicsBehaviour::m_Id));
    a->m_Movement.Zero();
    basic->Update(*a, 0.1f);
    EXPECT_EQ(a->m_pPhysics->m_Velocity.y, 0.0f);
    // In the air it falls.
    g->m_HasGround = 0;
    basic->Update(*a, 0.1f);
    EXPECT_NEAR(a->m_pPhysics->m_Velocity.y, -0.98f, 1e-5f);

    // Held: no velocity and no pending movement.
    CActorHeldPhysicsBehaviour* held = CActorHeldPhysicsBehaviour::AddActorHeldPhysics(*a);
    a->m_Movement                    = vector3(1, 1, 1);
    // The behaviour is present but the actor isn't held yet, so movement must survive.
    held->Update(*a, 0.1f);
    EXPECT_EQ(a->m_Movement.x, 1.0f);
    a->m_PublicSettings |= CActor::PUBLIC_HELD;
    // Velocity is still -0.98 from the fall above, so the zero expected below comes from the hold.
    held->Update(*a, 0.1f);
    ExpectNear(a->m_Movement, vector3(0, 0, 0), 0.0f);
    ExpectNear(a->m_pPhysics->m_Velocity, vector3(0, 0, 0), 0.0f);
    CActorHeldPhysicsBehaviour::RemoveActorHeldPhysics(*a);
    EXPECT_EQ(a->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorHeldPhysicsBehaviour::m_Id), nullptr);
}

TEST(PhysicsBehaviours, ACarriedActorPressesOntoItsCarrier)
{
    PhysicsWorld world;
    CActor*      lift = world.AddBox(vector3(0, 0, 0), vector3(2, 0.5f, 2), 0x100, 0);
    CActor*      box  = world.Add(vector3(0, 1, 0), 4, 0x100, 0.5f);
    // This first update runs before the mass is set and before there is a carrier; the movement is
    // zeroed afterwards so that the next update is measured alone.
    CActorBasicPhysicsBehaviour::AddActorBasicPhysics(*box)->Update(*box, 1.0f / 60.0f);
    box->m_pPhysics->SetMass(1.0f);
    CActorCarrier::SetCarrier(*box, lift);
    box->m_Movement.Zero();
    static_cast<CActorBasicPhysicsBehaviour*>(
        box->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorBasicPhysicsBehaviour::m_Id))
        ->Update(*box, 1.0f / 60.0f);
    // A fixed push keeps the box in contact with the lift. Gravity over one step of 1/60 would
    // give only about 9.8 / 3600 = 0.0027.
    EXPECT_FLOAT_EQ(box->m_Movement.y, -0.1f);
}

TEST(ActorMover, ShovesSpinAndAngularPhysics)
{
    PhysicsWorld world;
    CActor*      a = world.Add(vector3(0, 0, 0), 4, 1, 0.5f);
    PhysicsWorld::Body(*a, 1.0f);
    CActorMover::AddMover(*a);

    // A shove of squared length up to 0.001 is dropped; a longer one is
    // capped at 1 and replaces movement against it.
    a->m_Shove = vector3(0.03f, 0, 0);
    // 0.03 squared is 0.0009, under the limit. The flag is still consumed, so a dropped shove
    // isn't tried again on the next update.
    a->m_PrivateFlags |= CActor::PRIVATE_SHOVE_PENDING;
    RunBehaviours(*a, 1.0f / 60.0f);
    EXPECT_EQ(CActor::m_CurrentUpdateInfo.m_PushOutArmed, 0);
    EXPECT_FALSE(a->m_PrivateFlags & CActor::PRIVATE_SHOVE_PENDING);
    ExpectNear(a->m_Position, vector3(0, 0, 0), 0.0f);

    a->m_Shove    = vector3(3, 0, 0);
    a->m_Movement = vector3(-2, 0, 1);
    a->m_PrivateFlags |= CActor::PRIVATE_SHOVE_PENDING;
    RunBehaviours(*a, 1.0f / 60.0f);
    // The shove of 3 is cut to 1 along x and wipes out the opposing -2, while the sideways 1 along
    // z is kept.
    ExpectNear(a->m_Position, vector3(1, 0, 1), 1e-5f);
    EXPECT_EQ(a->m_Shove.x, 0.0f);

    // Not colliding: moved by assignment, the movement used up.
    a->SetCollides(false);
    // Even a step this small is applied in full when there is no collision to test.
    a->m_Movement = vector3(0.0001f, 0, 0);
    RunBehaviours(*a, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(a->m_Position.x, 1.0001f);
    ExpectNear(a->m_Movement, vector3(0, 0, 0), 0.0f);

    // Constant spin and angular physics, not while held.
    CConstantSpinBehaviour::AddConstantSpin(*a)->m_Rates[1] = 1.0f;
    // The flag is set by hand next to the behaviour. Index 1 of the rates turns yaw, and index 0
    // of the angular velocity turns pitch.
    a->m_PrivateFlags |= CActor::PRIVATE_CONSTANT_SPIN;
    a->MakeAngularPhysics();
    a->m_pAngularPhysics->m_Inertia[0]  = 1.0f;
    a->m_pAngularPhysics->m_Velocity[0] = 0.5f;
    a->m_PublicSettings |= CActor::PUBLIC_HELD;
    RunBehaviours(*a, 0.1f);
    radian3 r;
    a->GetRotations(&r);
    EXPECT_EQ(r.yaw, 0.0f);
    EXPECT_EQ(r.pitch, 0.0f);
    a->m_PublicSettings &= ~u32(CActor::PUBLIC_HELD);
    RunBehaviours(*a, 0.1f);
    a->GetRotations(&r);
    // Rate 1.0 and velocity 0.5 over 0.1 seconds; the held run before added nothing.
    EXPECT_NEAR(r.yaw, 0.1f, 1e-5f);
    EXPECT_NEAR(r.pitch, 0.05f, 1e-5f);
}

TEST(ActorMover, PassengersTiltTheirCarrier)
{
    PhysicsWorld world;
    CActor*      plank = world.AddBox(vector3(0, 0, 0), vector3(3, 0.2f, 0.5f), 0x100, 0);
    plank->MakeAngularPhysics();
    plank->m_pAngularPhysics->m_Inertia[2] = 10.0f;
    CActorMover::AddMover(*plank);
    // Mass 5 presses down with 49 at x 2. The immovable actor opposite, at x -2, would swamp this
    // torque if its mass were counted.
    CActor* heavy                                    = world.Add(vector3(2, 1, 0), 4, 0, 0.5f);
    PhysicsWorld::Body(*heavy, 5.0f).m_GravityEffect = 1.0f;
    CActor* wall                                     = world.Add(vector3(-2, 1, 0), 4, 0, 0.5f);
    PhysicsWorld::Body(*wall, 1e30f).m_GravityEffect = 1.0f; // immovable: no torque
    CActorCarrier::SetCarrier(*heavy, plank);
    CActorCarrier::SetCarrier(*wall, plank);
    // Only the plank is updated: the passengers weigh on it through their carrier link, without an
    // update of their own.
    RunBehaviours(*plank, 0.1f);
    // Z torque: dt * (r x F).z = 0.1 * (2 * -49) = -9.8, over inertia 10.
    EXPECT_NEAR(plank->m_pAngularPhysics->m_Velocity[2], -0.98f, 1e-4f);
}
