// Updating 10,000 actors that each carry a few behaviours (a spin, a drift
// and a counter, besides the mover every set-up actor has), then building
// their world matrices, as a level's update and render would. A second case
// keeps the actors unrotated (translation only), a third moves parents with
// children so each parent's rebuild carries its children along.

#include "actors/Actor.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{
constexpr int   kActors = 10000;
constexpr float kDt     = 1.0f / 60.0f;

// Each of the three behaviours names its kind by the address of a static of its own class. The
// value 0 in the placeholder is the same in all three and doesn't matter; distinct objects have
// distinct addresses, so the ids differ without a shared list of numbers.
class Spin : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    explicit Spin(float rate) : CActorBehaviour(KIND_UPDATED, m_Id, 0), m_Rate(rate) {}
    void Update(CActor& actor, float dt) override
    {
        // Works on a copy of the angles and hands the result to SetRotations() instead of writing
        // the member. A rate of 0.5 turns the yaw by about 0.0083 per step of 1/60.
        radian3 r = actor.m_Rotation.m_Angles;
        r.yaw += m_Rate * dt;
        actor.SetRotations(r);
    }
    float m_Rate;
};
const char  Spin::m_IdPlaceholder = 0;
const void* Spin::m_Id            = &Spin::m_IdPlaceholder;

class Drift : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    explicit Drift(const vector3& v) : CActorBehaviour(KIND_UPDATED, m_Id, 0), m_Velocity(v) {}
    // Adds to the pending movement and leaves the position alone, so other sources of movement in
    // the same update add up with it.
    void    Update(CActor& actor, float dt) override { actor.m_Movement += m_Velocity * dt; }
    vector3 m_Velocity;
};
const char  Drift::m_IdPlaceholder = 0;
const void* Drift::m_Id            = &Drift::m_IdPlaceholder;

class Counter : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    Counter() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}
    void Update(CActor&, float) override { m_Count++; }
    int  m_Count = 0;
};
const char  Counter::m_IdPlaceholder = 0;
const void* Counter::m_Id            = &Counter::m_IdPlaceholder;

// Behaviours go in before Setup() and Begin(), so an actor starts with its whole set. Nothing here
// deletes them: the raw pointers are handed to the actor.
std::vector<std::unique_ptr<CActor>> MakeActors(bool spin)
{
    std::vector<std::unique_ptr<CActor>> actors;
    for (int i = 0; i < kActors; i++)
    {
        auto a = std::make_unique<CActor>();
        // A 100 x 100 layout with one actor per unit square: actor 1234 stands at x 34, z 12.
        a->SetPosition(float(i % 100), 0.0f, float(i / 100));
        if (spin)
            a->AddBehaviour(new Spin(0.5f + 0.001f * i));
        a->AddBehaviour(new Drift(vector3(0.1f, 0.0f, 0.01f * (i % 7))));
        a->AddBehaviour(new Counter);
        a->Setup();
        a->Begin();
        actors.push_back(std::move(a));
    }
    return actors;
}

// All actors update before the first matrix is read, as two passes over the level. The actors keep
// their state between iterations, so they go on drifting and turning.
void UpdateAndBuild(benchmark::State& state, bool spin)
{
    auto  actors = MakeActors(spin);
    float sum    = 0.0f;
    for (auto _ : state)
    {
        for (auto& a : actors)
            a->Update(kDt);
        for (auto& a : actors)
            sum += a->ObjectToWorld().m[3][0];
    }
    // Using the sum keeps the compiler from dropping the matrix reads.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kActors);
}

void BM_ActorsUpdateAndMatrices(benchmark::State& state) { UpdateAndBuild(state, true); }
void BM_ActorsUpdateAndMatricesTranslationOnly(benchmark::State& state) { UpdateAndBuild(state, false); }

// 1,000 parents with 9 children each: every frame the parents move, and
// building a parent's matrix rebuilds its children's.
void BM_ActorHierarchyMatrices(benchmark::State& state)
{
    std::vector<std::unique_ptr<CActor>> parents;
    for (int i = 0; i < kActors / 10; i++)
    {
        auto p = std::make_unique<CActor>();
        p->SetRotations(0.0f, 0.01f * i, 0.0f);
        for (int k = 0; k < 9; k++)
        {
            // Only the parents are held in the vector; a child is reachable through its parent
            // alone.
            CActor* c = new CActor;
            c->SetPosition(float(k), 1.0f, 0.0f);
            c->SetRotations(0.1f * k, 0.0f, 0.0f);
            p->AddChild(c);
        }
        parents.push_back(std::move(p));
    }
    float t   = 0.0f;
    float sum = 0.0f;
    for (auto _ : state)
    {
        t += kDt;
        for (auto& p : parents)
        {
            p->SetPosition(t, 0.0f, 0.0f);
            sum += p->ObjectToWorld().m[3][0];
            // Reads the last child's stored matrix, not its accessor, so it counts on the parent's
            // ObjectToWorld() just above having rebuilt it. Swapping the two lines would read the
            // previous frame's matrix.
            sum += p->GetChild(8)->m_ObjectToWorld.m[3][1];
        }
    }
    benchmark::DoNotOptimize(sum);
    // 1,000 parents with 9 children each make 10,000 matrices, the same item count as in the flat
    // cases.
    state.SetItemsProcessed(state.iterations() * kActors);
}
} // namespace

BENCHMARK(BM_ActorsUpdateAndMatrices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActorsUpdateAndMatricesTranslationOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActorHierarchyMatrices)->Unit(benchmark::kMillisecond);
