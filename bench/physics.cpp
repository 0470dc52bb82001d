// One update of 200 actors moving with collision: basic physics and a mover
// each, bouncing between each other and the walls of a fenced floor.
#include "actors/Actor.h"
#include "collision/ActorMover.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/physics/BasicPhysicsBehaviour.h"
#include "game/Game.h"
#include "game/level/Level.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int   kActors = 200;
constexpr float kDt     = 1.0f / 60.0f;

class BenchGame : public CGame
{
public:
    BenchGame() : CGame("Bench") {}
    const char* Name() const override { return "Bench"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};

struct Yard
{
    Yard()
    {
        // The global points into this Yard until the destructor clears it, so only one Yard may be
        // alive at a time.
        g_Game           = &game;
        game.m_FrameTime = kDt;
        CActor* world    = new CActor;
        level.AddActor(world, nullptr);
        level.m_pWorldActor = world;
        world->m_TypeFlags  = 2;
        world->m_SolidMask  = 1;
        world->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
        world->AddPhysics();
        world->m_pPhysics->m_Elasticity = 1.0f;
        world->SetCollision(0.0f, 0);
        // Centres and half sizes. The floor's top is at -0.5 + 0.5 = 0, and each wall's inner face
        // is at 20.5 - 0.5 = 20, right on the floor's edge.
        const struct
        {
            vector3 at, half;
        } boxes[] = {{{0, -0.5f, 0}, {20, 0.5f, 20}},
                     {{-20.5f, 2, 0}, {0.5f, 2, 20}},
                     {{20.5f, 2, 0}, {0.5f, 2, 20}},
                     {{0, 2, -20.5f}, {20, 2, 0.5f}},
                     {{0, 2, 20.5f}, {20, 2, 0.5f}}};
        for (const auto& b : boxes)
        {
            CBoxCollisionPart* part = new CBoxCollisionPart(b.half);
            world->m_pCollisionGeometry->AddPart(part, b.at, *world);
            part->SetRadius();
        }
        // Marked out of date once all the parts are in, so that SetSphere works the sphere out
        // from the whole fence.
        world->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        world->m_pCollisionGeometry->SetSphere(world);
        world->SetCollides(true);
        world->RefreshWorldSphere();
        world->m_PrivateFlags |= CActor::PRIVATE_SET_UP | CActor::PRIVATE_BEGUN;

        for (int i = 0; i < kActors; i++)
        {
            CActor* a = new CActor;
            level.AddActor(a, nullptr);
            a->m_TypeFlags = 4;
            // 2 is the world's type bit and 4 the actors' own, so each actor is stopped by the
            // fence and by the other actors.
            a->m_SolidMask = 2 | 4;
            a->SetCollision(0.4f, 1);
            a->SetCollides(true);
            // 20 columns by 10 rows, 1.8 apart: x runs from -17 to 17.2 and z from -9 to 7.2,
            // inside the walls. The height of 0.4 matches the size given to SetCollision, so they
            // start on the floor.
            a->SetPosition(float(i % 20) * 1.8f - 17.0f, 0.4f, float(i / 20) * 1.8f - 9.0f);
            a->m_PublicSettings |= CActor::PUBLIC_GRAVITY;
            a->m_PrivateFlags |= CActor::PRIVATE_SET_UP | CActor::PRIVATE_BEGUN;
            // Has to come before the lines below, which write through m_pPhysics.
            CActorBasicPhysicsBehaviour::AddActorBasicPhysics(*a);
            a->m_pPhysics->SetMass(1.0f);
            a->m_pPhysics->m_GravityEffect = 1.0f;
            a->m_pPhysics->m_Elasticity    = 1.0f;
            // x speeds run from -3 to 3 and z speeds from -2 to 2, so neighbours drift into each
            // other; actor 17 gets (0, 0, 0) and starts at rest.
            a->m_pPhysics->m_Velocity      = vector3(float(i % 7) - 3.0f, 0.0f, float(i % 5) - 2.0f);
            CActorMover::AddMover(*a);
            actors.push_back(a);
        }
    }
    // Runs before the members go, so the level and its actors are torn down with g_Game already
    // null.
    ~Yard() { g_Game = nullptr; }

    void Update()
    {
        for (CActor* a : actors)
            a->Update(kDt);
    }

    BenchGame            game;
    CLevel               level;
    // Plain pointers for the update loop; the actors were handed to the level, and Yard never
    // deletes them.
    std::vector<CActor*> actors;
};
} // namespace

static void BM_Update200ActorsWithCollision(benchmark::State& state)
{
    Yard yard;
    // Half a second of game time, left out of the timing.
    for (int i = 0; i < 30; i++) // let them meet
        yard.Update();
    for (auto _ : state)
        yard.Update();
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_Update200ActorsWithCollision)->Unit(benchmark::kMicrosecond);
