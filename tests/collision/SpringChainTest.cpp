/*
 * Builds chains of actors held together by a spring manager and checks both the simulated points
 * and what the actors receive from them. Actors are registered with an index, the first Update
 * turns the list into points and springs, and each Update then steps the points and hands the
 * actors their movement. Scales, masses and registrations therefore have to be set before the
 * first Update. A world can hold several chains, each with its own manager and points.
 */
#include "PhysicsTestSupport.h"
#include "actors/behaviours/ActorCarrier.h"
#include "collision/SpringManager.h"

namespace
{
// Sets each tuning value itself, so the expected results do not hang on the manager's defaults. A
// test changes single values after construction and before its first Update.
struct Chain
{
    explicit Chain(PhysicsWorld& world) : manager(new CSpringManager)
    {
        world.level.AddActor(manager, nullptr);
        manager->m_TimeScale      = 1.0f;
        manager->m_GravityScale   = 1.0f;
        manager->m_SpringStrength = 1.0f;
        manager->m_Drag           = 0.1f;
        manager->m_DefaultMass    = 1.0f;
    }
    // The link gets a position but no shape or physics from here; being in the level does not put
    // it in the chain until it is registered.
    CActor* Link(PhysicsWorld& world, const vector3& p)
    {
        CActor* a = new CActor;
        world.level.AddActor(a, nullptr);
        a->SetPosition(p);
        return a;
    }
    CSpringManager* manager;
};
} // namespace

TEST(SpringChain, RegistrationOrderAndSetUp)
{
    PhysicsWorld world;
    Chain        order(world);
    CActor*      a = order.Link(world, vector3(0, 0, 0));
    CActor*      b = order.Link(world, vector3(1, 0, 0));
    CActor*      c = order.Link(world, vector3(2, 0, 0));
    CActor*      d = order.Link(world, vector3(3, 0, 0));
    // Registered as 2, 0, 1, 1 to show that the list is kept sorted by index, not by order of
    // arrival. The null actor is dropped without leaving a gap, hence four entries.
    order.manager->RegisterActor(c, 2, -1.0f, -1.0f);
    order.manager->RegisterActor(a, 0, -1.0f, -1.0f);
    order.manager->RegisterActor(b, 1, -1.0f, -1.0f);
    order.manager->RegisterActor(d, 1, -1.0f, -1.0f); // the same index: after b
    order.manager->RegisterActor(nullptr, 3, -1.0f, -1.0f);
    const auto& r = order.manager->m_Registered;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].m_Actor.get(), a);
    EXPECT_EQ(r[1].m_Actor.get(), b);
    EXPECT_EQ(r[2].m_Actor.get(), d);
    EXPECT_EQ(r[3].m_Actor.get(), c);

    // Ends of mass 0 and 0.00005 are fixed; an index outside the chain is
    // left out instead of reaching past the points.
    Chain chain(world);
    // A mass of 0.00005 would give an inverse mass of 20000; it is treated as fixed instead, with
    // inverse mass 0. The actors can be shared with the first chain because that one is never
    // updated.
    chain.manager->RegisterActor(a, 0, -1.0f, 0.00005f);
    chain.manager->RegisterActor(b, 1, 0.5f, -1.0f);
    chain.manager->RegisterActor(c, 2, -1.0f, 0.0f);
    // Four registrations allow indices 0 to 3, so 7 is removed during the first Update and three
    // points remain.
    chain.manager->RegisterActor(d, 7, -1.0f, -1.0f);
    chain.manager->Update(1.0f / 60.0f);
    CSpringSystem& s = chain.manager->m_Springs;
    ASSERT_EQ(chain.manager->m_Registered.size(), 3u);
    ASSERT_EQ(s.PointCount(), 3);
    EXPECT_EQ(s.Current()[0].m_InverseMass, 0.0f);
    EXPECT_EQ(s.Current()[2].m_InverseMass, 0.0f);
    EXPECT_FLOAT_EQ(s.m_Springs[1].m_Damping, 0.5f);
    // Gravity is held per frame, not per second: 9.8 / 60 is about 0.163.
    ExpectNear(s.m_Gravity, vector3(0, -9.8f / 60.0f, 0), 1e-6f);

    // Later registrations are ignored; fixed points never move.
    CActor* late = chain.Link(world, vector3(9, 0, 0));
    chain.manager->RegisterActor(late, 3, -1.0f, -1.0f);
    EXPECT_EQ(chain.manager->m_Registered.size(), 3u);
    for (int i = 0; i < 10; i++)
        chain.manager->Update(1.0f / 60.0f);
    // Zero tolerance: a fixed point must stay put exactly, without drifting even by rounding.
    ExpectNear(s.Current()[0].m_Position, vector3(0, 0, 0), 0.0f);
    ExpectNear(s.Current()[2].m_Position, vector3(2, 0, 0), 0.0f);
    EXPECT_LT(s.Current()[1].m_Position.y, 0.0f); // the free point sags
    // The actor is given the gap to its point as a movement, while its velocity stays zero.
    ExpectNear(b->m_Movement, s.Current()[1].m_Position - b->m_Position);
    ExpectNear(b->m_pPhysics->m_Velocity, vector3(0, 0, 0), 0.0f);
}

TEST(SpringChain, TimeScaleSingleActorsAndLongFrames)
{
    PhysicsWorld world;
    Chain        one(world);
    CActor*      a = one.Link(world, vector3(0, 5, 0));
    a->SetRotations(0.3f, 0.2f, 0.1f);
    one.manager->m_TimeScale = 0.0f;
    one.manager->RegisterActor(a, 0, -1.0f, -1.0f);
    one.manager->Update(1.0f / 60.0f);
    // A spring needs two points, so a single actor gives a point and no springs.
    EXPECT_TRUE(one.manager->m_Springs.m_Springs.empty());
    radian3 r;
    a->GetRotations(&r);
    // The starting pitch of 0.3 and yaw of 0.2 are cleared by the Update, even with time standing
    // still.
    EXPECT_EQ(r.pitch, 0.0f);
    EXPECT_EQ(r.yaw, 0.0f);
    ExpectNear(a->m_Movement, vector3(0, 0, 0), 0.0f); // time scale 0: still placed, not moved

    // A frame above 1/30 s is simulated as 1/30 s.
    Chain   slow(world), fast(world);
    CActor* s = slow.Link(world, vector3(0, 5, 0));
    CActor* f = fast.Link(world, vector3(0, 5, 0));
    slow.manager->RegisterActor(s, 0, -1.0f, -1.0f);
    fast.manager->RegisterActor(f, 0, -1.0f, -1.0f);
    // Separate chains, each updated once from the same start, so the frame time is the only
    // difference. Half a second must land on exactly the same spot as 1/30 s.
    slow.manager->Update(1.0f / 30.0f);
    fast.manager->Update(0.5f);
    ExpectNear(slow.manager->m_Springs.Current()[0].m_Position, fast.manager->m_Springs.Current()[0].m_Position, 0.0f);

    // A spring between two points in one place exerts nothing.
    Chain   same(world);
    CActor* p                    = same.Link(world, vector3(1, 1, 1));
    CActor* q                    = same.Link(world, vector3(1, 1, 1));
    // Without gravity, any movement could only come from the spring.
    same.manager->m_GravityScale = 0.0f;
    same.manager->RegisterActor(p, 0, -1.0f, -1.0f);
    same.manager->RegisterActor(q, 1, -1.0f, -1.0f);
    same.manager->Update(1.0f / 60.0f);
    // Two points in one place give the spring no direction. Dividing by that zero length would
    // produce NaN, which this comparison also rejects.
    ExpectNear(same.manager->m_Springs.Current()[1].m_Position, vector3(1, 1, 1), 0.0f);
}

TEST(SpringChain, PassengersPressTheChainDown)
{
    PhysicsWorld world;
    Chain        chain(world);
    // With gravity off, the passenger's weight is the only thing that can pull a point down.
    chain.manager->m_GravityScale    = 0.0f;
    chain.manager->m_PassengerWeight = 10.0f;
    CActor* links[5];
    for (int i = 0; i < 5; i++)
    {
        links[i] = chain.Link(world, vector3(float(i), 0, 0));
        // The two end links have mass 0 and hold the chain up; the negative mass leaves the three
        // between them free.
        chain.manager->RegisterActor(links[i], i, -1.0f, i == 0 || i == 4 ? 0.0f : -1.0f);
    }
    CActor* rider = chain.Link(world, vector3(2, 1, 0));
    // The rider is never registered; the manager finds its weight through the carrier link alone.
    CActorCarrier::SetCarrier(*rider, links[2]);
    chain.manager->Update(1.0f / 60.0f);
    const CStructuralPoint* p = chain.manager->m_Springs.Current();
    // The carrying point sinks most, and its neighbour sinks too.
    EXPECT_LT(p[2].m_Position.y, p[1].m_Position.y);
    EXPECT_LT(p[1].m_Position.y, 0.0f);
    EXPECT_EQ(p[0].m_Position.y, 0.0f);

    // A fixed point carrying someone adds nothing, not even to its neighbours.
    CActorCarrier::SetCarrier(*rider, links[0]);
    Chain still(world);
    still.manager->m_GravityScale    = 0.0f;
    still.manager->m_PassengerWeight = 10.0f;
    // The fixed link now carries the rider and its neighbour is free, so any weight passed along
    // would show up as a drop of point 1.
    still.manager->RegisterActor(links[0], 0, -1.0f, 0.0f);
    still.manager->RegisterActor(links[1], 1, -1.0f, -1.0f);
    still.manager->Update(1.0f / 60.0f);
    EXPECT_EQ(still.manager->m_Springs.Current()[1].m_Position.y, 0.0f);
}
