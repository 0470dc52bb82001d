// The sample yard's collision mesh as the level's world: an actor dropped
// above the ramp falls, lands, slides down onto the floor and stops at the
// wall, followed frame by frame against a model of the same rules over the
// yard's planes.
#include "CollisionTestSupport.h"
#include "PhysicsTestSupport.h"
#include "collision/ActorMover.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "collision/physics/BasicPhysicsBehaviour.h"

namespace
{
struct Plane
{
    vector3 n;
    float   d; // n . p = d on the plane
    // The region its face covers, tested on the contact point.
    float minX, maxX, minZ, maxZ;
};

// The yard's faces on the way: floor, ramp (rising toward +z), the two walls;
// Sweep adds the ramp's lower edge.
const float kRoot10   = x_sqrt(10.0f);
const Plane kPlanes[] = {
    {{0, 1, 0}, 0, -10, 10, -10, 10},
    {{0, 3 / kRoot10, -1 / kRoot10}, 0, 2, 6, 0, 6},
    {{0, 0, -1}, -9, -10, 10, -10, 10},
    {{0, 0, 1}, -4, -10, 10, -10, 10},
};

// One frame of a sphere with basic physics and a mover, by the rules of
// gravity, the sliding loop, the blocked share of gravity and bouncing back
// with no elasticity or friction.
struct Model
{
    vector3 p, v;
    float   r;

    bool Sweep(const vector3& d, float& t, vector3& n) const
    {
        bool hit = false;
        t        = 2.0f;
        for (const Plane& k : kPlanes)
        {
            // A move along the face (within rounding) does not meet it.
            const float rate = k.n.Dot(d);
            if (rate >= -1e-6f)
                continue;
            float s = (k.n.Dot(p) - k.d - r) / -rate;
            if (s < 0.0f)
                s = 0.0f;
            const vector3 c = p + d * s - k.n * r;
            if (s <= 1.0f && s < t && c.x >= k.minX && c.x <= k.maxX && c.z >= k.minZ && c.z <= k.maxZ)
            {
                t   = s;
                n   = k.n;
                hit = true;
            }
        }
        // The ramp's lower edge, the line y = z = 0 for x in [2, 6]: the
        // sphere meets it where its centre comes within r of the line.
        const float a = d.y * d.y + d.z * d.z, b = 2.0f * (p.y * d.y + p.z * d.z);
        const float c = p.y * p.y + p.z * p.z - r * r, disc = b * b - 4.0f * a * c;
        if (a > 0.0f && b < 0.0f && disc >= 0.0f)
        {
            float         s  = c <= 0.0f ? 0.0f : (-b - x_sqrt(disc)) / (2.0f * a);
            const vector3 at = p + d * s;
            if (s <= 1.0f && s < t && at.x >= 2.0f && at.x <= 6.0f)
            {
                t   = s;
                n   = vector3(0, at.y, at.z) * (1.0f / x_sqrt(at.y * at.y + at.z * at.z));
                hit = true;
            }
        }
        return hit;
    }

    void Frame(float dt)
    {
        vector3 step(0, -9.8f * dt, 0);
        v += step;
        if (v.y >= 0.0f)
            step.Zero();
        vector3 d      = v * dt;
        int     slides = 4;
        for (bool keep = true; keep;)
        {
            const float limit = 0.06f * dt;
            for (float* c : {&d.x, &d.y, &d.z})
                if (*c<limit&& * c> - limit)
                    *c = 0.0f;
            if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
                return;
            float   t;
            vector3 n;
            if (!Sweep(d, t, n))
            {
                p += d;
                return;
            }
            v -= n * (step.Dot(n) * (1.0f - t));
            if (v.Dot(n) < 0.0f)
                v -= n * v.Dot(n);
            const vector3 rest    = d * (1.0f - t);
            vector3       tangent = d - n * d.Dot(n);
            const float   tl      = tangent.Length();
            keep                  = tl > 0.0f && __builtin_fabsf(tangent.Dot(rest) / tl) >= 1e-4f;
            if (t > 0.0001f)
                p += d * t;
            d = rest - n * rest.Dot(n);
            if (keep)
                keep = --slides > 0;
        }
    }
};
} // namespace

TEST(YardDrop, FallsLandsSlidesAndStopsAtTheWall)
{
    LoadedOctree octree = LoadSampleYard();
    ASSERT_TRUE(octree.loaded);

    const float  dt = 1.0f / 60.0f;
    PhysicsWorld world(dt);
    CActor*      yard = new CActor;
    world.level.AddActor(yard, nullptr);
    world.level.m_pWorldActor = yard;
    yard->m_TypeFlags         = 2;
    yard->m_SolidMask         = 1;
    yard->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
    yard->SetCollision(0.0f, 0);
    COctreeCollisionPart* part = new COctreeCollisionPart(octree.octree.get());
    yard->m_pCollisionGeometry->AddPart(part, *yard);
    part->SetRadius();
    yard->m_pCollisionGeometry->m_SphereIsCurrent = 0;
    yard->m_pCollisionGeometry->SetSphere(yard);
    yard->SetCollides(true);
    yard->RefreshWorldSphere();
    world.level.SetupWorldCollisionOctree();
    ASSERT_EQ(world.level.m_pWorldCollisionOctree, octree.octree.get());

    CActor* crate = world.Add(vector3(4, 5, 3), 4, 2, 0.5f);
    crate->m_PrivateFlags |= CActor::PRIVATE_SET_UP | CActor::PRIVATE_BEGUN;
    crate->m_PublicSettings |= CActor::PUBLIC_GRAVITY;
    CActorBasicPhysicsBehaviour::AddActorBasicPhysics(*crate);
    crate->m_pPhysics->SetMass(1.0f);
    crate->m_pPhysics->m_GravityEffect = 1.0f;
    CActorMover::AddMover(*crate);

    Model model{vector3(4, 5, 3), vector3(0, 0, 0), 0.5f};
    int   landed = -1, floor = -1, stopped = -1;
    for (int frame = 0; frame < 300; frame++)
    {
        crate->Update(dt);
        model.Frame(dt);
        ASSERT_NEAR(crate->m_Position.x, model.p.x, 2e-3f) << frame;
        ASSERT_NEAR(crate->m_Position.y, model.p.y, 2e-3f) << frame;
        ASSERT_NEAR(crate->m_Position.z, model.p.z, 2e-3f) << frame;
        if (landed < 0 && (crate->m_CollisionStatus & 2))
            landed = frame;
        if (floor < 0 && crate->m_Position.z < 0.0f && crate->m_Position.y < 0.5f + 1e-3f)
            floor = frame;
        if (stopped < 0 && crate->m_Position.z < -3.5f + 1e-3f)
            stopped = frame;
    }
    EXPECT_GT(landed, 40);
    EXPECT_GT(floor, landed);
    EXPECT_GT(stopped, floor);
    ExpectNear(crate->m_Position, vector3(4, 0.5f, -3.5f), 2e-3f);
    EXPECT_NEAR(crate->m_pPhysics->m_Velocity.z, 0.0f, 1e-3f);
}
