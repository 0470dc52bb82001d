// The level's actor grids against a brute-force scan with the same tests and
// order rules: listing the actors to update, to render and to collide around
// 1,000 points in a world of 2,000 x 2,000 with 10,000 actors, and
// re-placing all 10,000 actors in the three sets after each moves a little.
#include "actors/Actor.h"
#include "game/level/Level.h"
#include "world/ActorCollisionGrids.h"
#include "world/ActorRenderGrids.h"
#include "world/ActorUpdateGrids.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Builds one random world of actors, places each actor in the three grid sets, and times the
// grids' listings beside plain loops over all the actors. Each grid benchmark has a brute-force
// twin that asks the same question at the same points, and both report the average number listed
// per point, so the two counters can be compared. All benchmarks share the world from TheWorld.
// ReplaceMovingActors changes it for good, so it is registered after the listings.
constexpr int   kActors = 10000;
constexpr int   kPoints = 1000;
constexpr float kWorld  = 2000.0f;

// Compares squares, which saves a square root, and counts the boundary as inside: offsets of 3 and
// 4 on two axes with a reach of 5 give 25 <= 25, which is true.
bool Within(const vector3& a, const vector3& p, float reach)
{
    const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
    return dx * dx + dz * dz + dy * dy <= reach * reach;
}

struct World
{
    CLevel                               level;
    std::vector<std::unique_ptr<CActor>> actors;
    std::vector<vector3>                 points;
    CActorCollisionGrids                 collision;
    CActorUpdateGrids                    update;
    CActorRenderGrids                    render{&level};

    World()
    {
        // The fixed seed gives every run of one build the same actors and points, so timings can
        // be compared between runs.
        std::mt19937                          rng(7);
        std::uniform_real_distribution<float> at(0.0f, kWorld), unit(0.0f, 1.0f);
        const vector3                         min(0, 0, 0), max(kWorld, 50, kWorld);
        // What the level passes: defaults of 60 (update) and 120 (drawing),
        // squares scaled by trunc(2000 / 1000) + 1.
        collision.m_pLevel = update.m_pLevel = &level;
        // The last factor of 3 in each size is the scale worked out above: the squares come to 21
        // for collision, 91.8 for updating and 183.6 for drawing.
        collision.Make(min, max, 7.0f * 3, 2.0f);
        update.Make(min, max, 0.51f * 60.0f * 3, 1.5f);
        render.Make(min, max, 0.51f * 120.0f * 3, 1.5f);
        // The ranges are 0.5 to 3 for the radius, 20 to 80 for the update distance and 40 to 150
        // for the draw distance.
        for (int i = 0; i < kActors; ++i)
        {
            actors.push_back(std::make_unique<CActor>());
            CActor& a           = *actors.back();
            a.m_Position        = vector3(at(rng), unit(rng) * 10.0f, at(rng));
            a.m_BoundingRadius  = 0.5f + 2.5f * unit(rng);
            a.m_UpdateDistance  = 20.0f + 60.0f * unit(rng);
            a.m_MaxDrawDistance = 40.0f + 110.0f * unit(rng);
            a.m_PublicSettings  = CActor::PUBLIC_COLLIDES;
            a.m_PrivateFlags    = 0;
            a.m_TypeFlags       = 1;
            // One draw decides two rare traits, so no actor has both. Below 0.02 (about 200
            // actors) it gives a render order from 1 to 6: 0.01 gives 1 + 3 = 4. Above 0.99 (about
            // 100 actors) it makes the actor always update.
            const float r       = unit(rng);
            a.m_RenderOrder     = r < 0.02f ? s8(1 + int(r * 300.0f)) : 0;
            if (r > 0.99f)
                a.m_PublicSettings |= CActor::PUBLIC_ALWAYS_UPDATES;
            // The actor is in no set yet, so its handles start at null before the first Place.
            a.m_CollisionGridHandle = a.m_UpdateGridHandle = a.m_RenderGridHandle = nullptr;
            Place(a);
        }
        // The points come from the same generator after the actors, so a change to the number of
        // actors, or to the draws made for each, moves the points too.
        for (int i = 0; i < kPoints; ++i)
            points.push_back(vector3(at(rng), 5.0f, at(rng)));
    }
    // Serves both the first placement and each later move. The actor carries one handle per set
    // from call to call.
    void Place(CActor& a)
    {
        collision.AddActor(a, a.m_CollisionGridHandle);
        // An actor that always updates gets a reach far beyond the world's 2,000 units, so
        // distance never rules it out; the brute-force twin tests the flag instead.
        update.AddActor(a, (a.m_PublicSettings & CActor::PUBLIC_ALWAYS_UPDATES) ? 1e28f : a.m_UpdateDistance,
                        a.m_UpdateGridHandle);
        render.AddActor(a, a.m_RenderGridHandle);
    }
};

// Built on the first call. The benchmarks call it ahead of their timed loops, so building the
// world is not part of any figure.
World& TheWorld()
{
    static World* world = new World; // kept for the whole run
    return *world;
}

// A cube 4 units on a side with p at its centre: x = 100 gives 98 to 102.
Intersection::CBox BoxAround(const vector3& p)
{
    Intersection::CBox box;
    box.m_Min = p - vector3(2, 2, 2);
    box.m_Max = p + vector3(2, 2, 2);
    return box;
}

void ListUpdatingGrids(benchmark::State& state)
{
    World&                       w = TheWorld();
    // By area, a point is within the update distance of some 22 actors; with the 100 or so that
    // always update, that stays far below 3000.
    CQuickVectorN<CActor*, 3000> out;
    size_t                       listed = 0;
    for (auto _ : state)
        for (const vector3& p : w.points)
        {
            out.clear();
            w.update.ListUpdatingActors(out, p);
            listed += size_t(out.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["listed/point"] = double(listed) / double(state.iterations() * kPoints);
}

void ListUpdatingBruteForce(benchmark::State& state)
{
    World&                       w = TheWorld();
    CQuickVectorN<CActor*, 3000> out;
    size_t                       listed = 0;
    for (auto _ : state)
        for (const vector3& p : w.points)
        {
            out.clear();
            for (const auto& actor : w.actors)
            {
                const CActor& a = *actor;
                const u32     s = a.m_PublicSettings;
                // The hide timer lets a hidden actor through to the next test, but an actor that
                // never updates is still dropped there. World sets none of these flags, so here
                // the test adds its cost and rejects nothing.
                if ((s & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NEVER_UPDATES)) &&
                    !(a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER))
                    continue;
                // The flag is tested before the distance, so an actor that always updates skips
                // the arithmetic.
                if (!(s & CActor::PUBLIC_NEVER_UPDATES) &&
                    ((s & CActor::PUBLIC_ALWAYS_UPDATES) || Within(a.m_Position, p, a.m_UpdateDistance)))
                    out.push_back(actor.get());
            }
            listed += size_t(out.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["listed/point"] = double(listed) / double(state.iterations() * kPoints);
}

void ListRenderedGrids(benchmark::State& state)
{
    World&                       w = TheWorld();
    CQuickVectorN<CActor*, 3000> normal;
    CQuickVectorN<CActor*, 1000> special;
    size_t                       listed = 0;
    for (auto _ : state)
        for (const vector3& p : w.points)
        {
            normal.clear();
            special.clear();
            w.render.ListRenderedActors(normal, special, p);
            // Both lists count, since an actor goes into one or the other according to its render
            // order.
            listed += size_t(normal.size() + special.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["listed/point"] = double(listed) / double(state.iterations() * kPoints);
}

void ListRenderedBruteForce(benchmark::State& state)
{
    World&                       w = TheWorld();
    CQuickVectorN<CActor*, 3000> normal;
    CQuickVectorN<CActor*, 1000> special;
    size_t                       listed = 0;
    for (auto _ : state)
        for (const vector3& p : w.points)
        {
            normal.clear();
            special.clear();
            for (const auto& actor : w.actors)
            {
                CActor& a = *actor;
                if ((a.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED)) ||
                    !Within(a.m_Position, p, a.m_MaxDrawDistance))
                    continue;
                // Order 0 keeps the order of the scan; other orders are inserted in sequence while
                // there is room. Only about 200 actors in the world have such an order, so the
                // 1000 places are enough.
                if (a.m_RenderOrder == 0)
                    normal.push_back(&a);
                else if (!special.full())
                    InsertByRenderOrder(special, &a);
            }
            listed += size_t(normal.size() + special.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["listed/point"] = double(listed) / double(state.iterations() * kPoints);
}

void ListCollidingGrids(benchmark::State& state)
{
    World&                      w = TheWorld();
    CQuickVectorN<CActor*, 256> out;
    size_t                      listed = 0;
    for (auto _ : state)
        for (const vector3& p : w.points)
        {
            out.clear();
            // The mask 1 matches the type flag World gives every actor, so the type test excludes
            // none of them.
            w.collision.ListActors(out, BoxAround(p), 1);
            listed += size_t(out.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["listed/point"] = double(listed) / double(state.iterations() * kPoints);
}

void ListCollidingBruteForce(benchmark::State& state)
{
    World&                      w = TheWorld();
    // Box and actors are small against the world, so on average fewer than one actor is listed per
    // point and 256 places are ample.
    CQuickVectorN<CActor*, 256> out;
    size_t                      listed = 0;
    for (auto _ : state)
        for (const vector3& p : w.points)
        {
            out.clear();
            const Intersection::CBox box = BoxAround(p);
            for (const auto& actor : w.actors)
            {
                CActor&        a = *actor;
                const float    r = a.m_BoundingRadius;
                const vector3& q = a.m_Position;
                // The masked comparison asks for two things at once: the actor collides and is not
                // hidden. The overlap tests are strict, so mere touching does not count: an actor
                // at x = 104 with radius 2 reaches down to 102, and 102 > 102 fails against a box
                // ending there.
                if ((a.m_TypeFlags & 1) &&
                    (a.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_COLLIDES)) ==
                        CActor::PUBLIC_COLLIDES &&
                    q.x - r < box.m_Max.x && q.x + r > box.m_Min.x && q.z - r < box.m_Max.z && q.z + r > box.m_Min.z &&
                    q.y - r < box.m_Max.y && q.y + r > box.m_Min.y)
                    out.push_back(&a);
            }
            listed += size_t(out.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["listed/point"] = double(listed) / double(state.iterations() * kPoints);
}

// Every actor steps 0.5 along its own heading each frame, bouncing at the
// world's edge, and is placed again in all three sets.
void ReplaceMovingActors(benchmark::State& state)
{
    World&                                w = TheWorld();
    std::vector<vector3>                  step;
    std::mt19937                          rng(3);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    // Headings are made before the timed loop, so the sines and cosines are not measured.
    for (int i = 0; i < kActors; ++i)
    {
        const float t = turn(rng);
        step.push_back(vector3(0.5f * std::cos(t), 0.0f, 0.5f * std::sin(t)));
    }
    for (auto _ : state)
        for (int i = 0; i < kActors; ++i)
        {
            CActor&  a = *w.actors[size_t(i)];
            // A reference, so that a bounce's change of sign lasts into the next frames.
            vector3& d = step[size_t(i)];
            a.m_Position += d;
            // The position is not clamped, only the step turned round: an actor at 1999.8 moving
            // by 0.5 is placed at 2000.3 and comes back to 1999.8 on the next frame.
            if (a.m_Position.x < 0 || a.m_Position.x > kWorld)
                d.x = -d.x;
            if (a.m_Position.z < 0 || a.m_Position.z > kWorld)
                d.z = -d.z;
            w.Place(a);
        }
    // An item is one actor moved and placed in all three sets, whereas in the listings it is one
    // point.
    state.SetItemsProcessed(int64_t(state.iterations()) * kActors);
}
} // namespace

BENCHMARK(ListUpdatingGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(ListUpdatingBruteForce)->Unit(benchmark::kMillisecond);
BENCHMARK(ListRenderedGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(ListRenderedBruteForce)->Unit(benchmark::kMillisecond);
BENCHMARK(ListCollidingGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(ListCollidingBruteForce)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered unless told otherwise, so from this place the
// moves cannot disturb the listings above.
BENCHMARK(ReplaceMovingActors)->Unit(benchmark::kMillisecond);
