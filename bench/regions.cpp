// The actor regions behaviour against testing every region for every actor:
// 200 actors moving a little each frame among 100 box regions in a world of
// 200 x 200, 40 of them merged four apiece into 10 complex regions (three
// added parts and one cut each).
#include "BenchGame.h"
#include "collision/CollisionSubspace.h"
#include "collision/octree/CollisionOctree.h"
#include "game/level/Level.h"
#include "world/ActorRegions.h"
#include "world/BoxRegion.h"
#include "world/ComplexRegion.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
// Times the actors' regions behaviour against a loop that asks each top-level region about each
// actor. Both benchmarks share one World, built on first use, and call Move on an actor just
// before testing it, so both figures include the cost of moving. Positions and steps carry on from
// one benchmark into the next. The World's constructor gives the level its octree and collision
// grids first, then adds the regions, merges some of them, and adds the actors last.
constexpr int   kActors  = 200;
constexpr int   kRegions = 100;
constexpr int   kMerged  = 40;
constexpr float kWorld   = 200.0f;

struct World
{
    BenchGame             game;
    CLevel                level;
    CCollisionOctree      octree;
    std::vector<CRegion*> tops; // the regions an exhaustive test asks
    std::vector<CActor*>  actors;
    std::vector<vector3>  steps;
    std::mt19937          rng{11};

    World()
    {
        g_Game                        = &game;
        level.m_pWorldCollisionOctree = &octree;
        level.m_CollisionGrids.Make(vector3(0, -10, 0), vector3(kWorld, 10, kWorld), 7.0f, 2.0f);
        std::uniform_real_distribution<float> at(0.0f, kWorld), size(4.0f, 16.0f), unit(-1.0f, 1.0f);
        std::vector<CRegion*>                 boxes;
        for (int i = 0; i < kRegions; i++)
        {
            CBoxRegion* r = new CBoxRegion;
            level.AddActor(r, nullptr);
            r->SetScale(vector3(size(rng), 8.0f, size(rng)));
            r->SetPosition(vector3(at(rng), 0.0f, at(rng)));
            // Scale and position are set before Setup runs.
            r->Setup();
            boxes.push_back(r);
        }
        for (int c = 0; c < kMerged / 4; c++)
        {
            CComplexRegion* whole = new CComplexRegion;
            level.AddActor(whole, nullptr);
            whole->Setup();
            // Region c takes boxes c * 4 to c * 4 + 3: for c = 2, boxes 8 to 10 are added and box
            // 11 is cut.
            for (int k = 0; k < 4; k++)
                whole->Merge(*boxes[size_t(c * 4 + k)], k < 3 ? 1 : 0);
            tops.push_back(whole);
        }
        // Merged boxes are left out because their complex region answers for them, which leaves 10
        // + 60 = 70 regions to ask.
        for (int i = kMerged; i < kRegions; i++)
            tops.push_back(boxes[size_t(i)]);
        for (int i = 0; i < kActors; i++)
        {
            CActor* a = new CActor;
            level.AddActor(a, nullptr);
            a->m_TypeFlags = 1;
            a->SetPosition(vector3(at(rng), 0.0f, at(rng)));
            a->m_PublicSettings |= CActor::PUBLIC_IN_REGIONS;
            // BM_ActorRegionsUpdate uses the behaviour it finds on each actor directly, so every
            // actor has to pass through here.
            CActorRegions::AddRegions(*a);
            actors.push_back(a);
            steps.push_back(vector3(unit(rng), 0.0f, unit(rng)) * 0.2f);
        }
    }
    ~World()
    {
        // The octree is declared after the level and so is destroyed before it; clearing the
        // pointer keeps the level from holding a dead octree.
        level.m_pWorldCollisionOctree = nullptr;
        g_Game                        = nullptr;
    }

    void Move(size_t i)
    {
        // An actor may overshoot the edge by one step, and then its step is reversed. From x =
        // 199.9 with a step of 0.15 it goes to 200.05, and the next call brings it back to 199.9.
        vector3 p = actors[i]->m_Position + steps[i];
        if (p.x < 0.0f || p.x > kWorld)
            steps[i].x = -steps[i].x;
        if (p.z < 0.0f || p.z > kWorld)
            steps[i].z = -steps[i].z;
        actors[i]->SetPosition(p);
    }
};

World& TheWorld()
{
    static World* world = new World; // kept for the whole run
    return *world;
}

void BM_ActorRegionsUpdate(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        for (size_t i = 0; i < w.actors.size(); i++)
        {
            w.Move(i);
            // As the actor's update lends it one.
            CCollisionSubspace subspace;
            CActor::m_CurrentUpdateInfo.m_pSubspace = &subspace;
            // The look-up is part of the timed work.
            CActorRegions* b                        = static_cast<CActorRegions*>(
                w.actors[i]->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id));
            b->Update(*w.actors[i], 1.0f / 60.0f);
            // The subspace is a local that dies at the end of this pass, so the shared pointer
            // must not outlast it.
            CActor::m_CurrentUpdateInfo.m_pSubspace = nullptr;
            benchmark::DoNotOptimize(b->m_Regions.size());
        }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ActorRegionsUpdate);

void BM_EveryRegionForEveryActor(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        for (size_t i = 0; i < w.actors.size(); i++)
        {
            w.Move(i);
            int inside = 0;
            // The results are summed with no early exit, so each frame makes 200 x 70 = 14,000
            // tests.
            for (const CRegion* r : w.tops)
                inside += r->ContainsPoint(w.actors[i]->m_Position);
            benchmark::DoNotOptimize(inside);
        }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_EveryRegionForEveryActor);
} // namespace
