#include "PhysicsTestSupport.h"
#include "actors/behaviours/ActorCarrier.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "world/ActorRegions.h"
#include "world/Region.h"

TEST(ActorMove, SmallComponentsNestingAndNonCollidingActors)
{
    PhysicsWorld       world; // frame time 1/60: components below 0.001 are dropped
    CActor*            a = world.Add(vector3(0, 0, 0), 4, 1, 0.5f);
    CCollision         c;
    CCollisionResponse r;
    EXPECT_TRUE(a->Move(vector3(0.0005f, 0, 0.0005f), c, r, nullptr));
    ExpectNear(a->m_Position, vector3(0, 0, 0), 0.0f);

    EXPECT_TRUE(a->Move(vector3(0.0005f, 2, 0), c, r, nullptr)); // sweeps (0, 2, 0)
    ExpectNear(a->m_Position, vector3(0, 2, 0), 0.0f);
    a->SetCollides(false);
    EXPECT_TRUE(a->Move(vector3(0.0005f, 2, 0), c, r, nullptr));
    ExpectNear(a->m_Position, vector3(0.0005f, 4, 0), 0.0f);
    a->SetCollides(true);

    // A seventh nested move is refused, reports success and stops the loop.
    CActor::m_MoveDepth = 6;
    EXPECT_TRUE(a->Move(vector3(1, 0, 0), c, r, nullptr));
    EXPECT_EQ(r.m_KeepMoving, 0);
    EXPECT_EQ(a->m_Position.x, 0.0005f);
    CActor::m_MoveDepth = 0;
}

TEST(ActorMove, SlidingAlongWallsAndOutOfCorners)
{
    PhysicsWorld world;
    world.AddBox(vector3(3, 0, 0), vector3(0.5f, 5, 50));
    CActor* ball = world.Add(vector3(0, 0, 0), 4, 1, 0.5f);
    PhysicsWorld::Body(*ball, 1.0f);

    // Into the wall at an angle: the rest of the move runs along it.
    ball->m_Movement = vector3(4, 0, 2);
    CCollisionSubspace subspace;
    ball->MoveWithoutStepping(subspace);
    ExpectNear(ball->m_Position, vector3(2, 0, 2), 1e-3f);
    EXPECT_EQ(ball->m_Movement.x, 0.0f);
    EXPECT_EQ(ball->m_CollisionStatus & 8, 8); // a wall

    // Along one wall into the next: it stops in the corner, never through.
    world.AddBox(vector3(0, 0, 5), vector3(50, 5, 0.5f));
    ball->SetPosition(2, 0, 3.9f);
    ball->m_Movement = vector3(1, 0, 1);
    CCollisionSubspace corner;
    ball->MoveWithoutStepping(corner);
    ExpectNear(ball->m_Position, vector3(2, 0, 4), 1e-3f);
}

TEST(ActorMove, ImmovablePlatformPushesMovableCrates)
{
    PhysicsWorld world;
    CActor*      platform = world.AddBox(vector3(0, 0, 0), vector3(1, 1, 1), 4, 1 | 2);
    // The crate is pushed by the nudge (the rest of the move and 0.01 off
    // the platform) and by the platform passing through it.
    CActor* crate = world.Add(vector3(3, 0, 0), 1, 4 | 2, 0.5f);
    PhysicsWorld::Body(*crate, 10.0f);
    world.AddBox(vector3(20, 0, 0), vector3(0.5f, 5, 5), 2); // static geometry

    platform->m_Movement = vector3(2, 0, 0);
    CCollisionSubspace subspace;
    platform->MoveWithoutStepping(subspace);
    ExpectNear(platform->m_Position, vector3(2, 0, 0));
    EXPECT_NEAR(crate->m_Position.x, 3.0f + 0.51f + 0.5f, 2e-3f);
    EXPECT_EQ(subspace.m_Actors.size(), 1); // the crate is listed again

    // Through static geometry the platform still ends at its target.
    platform->m_Movement = vector3(30, 0, 0);
    CCollisionSubspace through;
    crate->SetPosition(-10, 0, 0);
    platform->MoveWithoutStepping(through);
    ExpectNear(platform->m_Position, vector3(32, 0, 0));
}

TEST(ActorMove, CarriersTakeTheirPassengers)
{
    PhysicsWorld world;
    CActor*      lift      = world.AddBox(vector3(0, 0, 0), vector3(2, 0.5f, 2), 0x100, 0);
    CActor*      passenger = world.Add(vector3(0, 1, 0), 4, 1, 0.5f);
    CActor*      rider     = world.Add(vector3(-1, 1, 0), 4, 1, 0.5f);
    world.AddBox(vector3(1.4f, 1, 0), vector3(0.5f, 0.5f, 9), 1); // a wall 0.4 ahead of the passenger
    CActorCarrier::SetCarrier(*passenger, lift);
    CActorCarrier::SetCarrier(*rider, lift);

    // The passengers follow by the carrier's move; one that a wall stops
    // after 0.4 keeps the rest, turned along the wall, as pending movement.
    CCollision         c;
    CCollisionResponse r;
    EXPECT_TRUE(lift->Move(vector3(1, 0, 1), c, r, nullptr));
    ExpectNear(lift->m_Position, vector3(1, 0, 1));
    ExpectNear(rider->m_Position, vector3(0, 1, 1), 1e-3f);
    ExpectNear(passenger->m_Position, vector3(0.4f, 1, 0.4f), 1e-3f);
    ExpectNear(passenger->m_Movement, vector3(0, 0, 0.6f * x_sqrt(2.0f)), 1e-3f);
    EXPECT_TRUE(passenger->Collides());
    EXPECT_TRUE(lift->Collides());
}

namespace
{
// Sends the rest of every slide straight up.
class CLiftingActor : public CActor
{
public:
    void HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response) override
    {
        CActor::HandleCollisionToActor(other, c, response);
        response.m_UseNewMovement = 1;
        response.m_NewMovement    = vector3(0, 5, 0);
    }
};
} // namespace

TEST(ActorMove, HandlersMayReplaceTheRestOfTheSlide)
{
    PhysicsWorld world;
    world.AddBox(vector3(3, 0, 0), vector3(0.5f, 5, 5));
    CLiftingActor* a = new CLiftingActor;
    world.level.AddActor(a, nullptr);
    a->m_TypeFlags = 4;
    a->m_SolidMask = 1;
    a->SetCollision(0.5f, 1);
    a->SetCollides(true);
    a->SetPosition(0, 0, 0);
    PhysicsWorld::Body(*a, 1.0f);
    a->m_Movement = vector3(4, 0, 1);
    CCollisionSubspace subspace;
    a->MoveWithoutStepping(subspace);
    ExpectNear(a->m_Position, vector3(2, 5, 0.5f), 1e-3f);
}

TEST(ActorMove, FloatingActorsKeepToTheWaterSurface)
{
    PhysicsWorld world;
    // Water up to y = 0.
    CRegion* water = new CRegion;
    world.level.AddActor(water, nullptr);
    water->m_TypeFlags          = 0x80;
    water->m_pCollisionGeometry = new CCollisionGeometry;
    CBoxCollisionPart* box      = new CBoxCollisionPart(vector3(10, 5, 10));
    box->SetRadius();
    water->m_pCollisionGeometry->AddPart(box, *water);
    water->m_pCollisionGeometry->m_SphereIsCurrent = 0;
    water->m_pCollisionGeometry->SetSphere(water);
    water->RefreshWorldSphere();
    water->SetPosition(0, -5, 0);
    water->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = 1.0f;

    CActor* ball                                   = world.Add(vector3(0, -0.05f, 0), 4, 1, 0.25f);
    PhysicsWorld::Body(*ball, 1.0f).m_Velocity     = vector3(0, 0.2f, 0);
    CFloatingPhysics* f                            = ball->AddFloatingPhysics();
    f->m_Values[CFloatingPhysics::SURFACE_DAMPING] = 0.5f;
    f->m_Values[CFloatingPhysics::BUOYANCY]        = 1.0f;
    ball->m_PublicSettings |= CActor::PUBLIC_IN_REGIONS;
    ball->m_CollisionStatus |= 0x20;
    CActorRegions::AddRegions(*ball)->m_Regions.emplace_back(water);

    // Rising slowly through the surface: the rise is cut to a quarter while
    // the lowered point is still in the water, and the speed damped.
    EXPECT_TRUE(ball->Move(vector3(0, 0.1f, 0), nullptr, false));
    ExpectNear(ball->m_Position, vector3(0, -0.025f, 0), 1e-4f);
    EXPECT_FLOAT_EQ(ball->m_pPhysics->m_Velocity.y, 0.1f);

    // Out of it: all of the rise is lost, the horizontal move kept.
    ball->SetPosition(0, 0.1f, 0);
    ball->m_pPhysics->m_Velocity = vector3(0, 0.2f, 0);
    ball->Move(vector3(0.2f, 0.2f, 0), nullptr, false);
    ExpectNear(ball->m_Position, vector3(0.2f, 0.1f, 0), 1e-4f);

    // Fast enough, it leaves the water.
    ball->SetPosition(0, -0.05f, 0);
    ball->m_pPhysics->m_Velocity = vector3(0, 2, 0);
    ball->Move(vector3(0, 0.1f, 0), nullptr, false);
    ExpectNear(ball->m_Position, vector3(0, 0.05f, 0), 1e-4f);
}
