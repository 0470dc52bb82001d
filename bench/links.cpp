// Firing 10,000 links (one on each of 10,000 actors, events applied at once
// or left pending and updated) and running 10,000 compiled link programs,
// all read from link blocks as a level load would.

#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "actors/behaviours/Counters.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "links/Link.h"
#include "links/TimeEvents.h"
#include "links/events/ForceEvents.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Measures the link system from parsed text to applied events. Most benchmarks build an Actors set
// from one link block, outside the timed loop, and then drive each actor through HandleCause, the
// link's instructions or a counter change. The time event and force benchmarks build their own
// levels and actors instead, as they need a shared list of timed links or actors spread over the
// ground.
constexpr int kCount = 10000;

// Actors that each read the same link block into their instance links.
struct Actors
{
    // The block is parsed again for each actor, so no two share link objects. GetNext must come
    // before ParseAndAddLinks, as it moves the freshly loaded parser onto the first entry.
    explicit Actors(const std::string& block)
    {
        for (int i = 0; i < kCount; i++)
        {
            actors.push_back(std::make_unique<CActor>());
            CPlainTextFileParser p;
            p.Load(block.data(), int(block.size()));
            p.GetNext();
            CActorLinks::AddActorLinks(*actors.back())->m_Links.ParseAndAddLinks(p, CLink::CONTEXT_ACTOR_INSTANCE);
        }
    }
    std::vector<std::unique_ptr<CActor>> actors;
};

void BM_FireLinks(benchmark::State& state)
{
    Actors a("*Link = \"hit\" { *Cause = \"c_c\" *Event = \"_sou\" { *e_r = 2 } *Event = \"_dam\" }");
    for (auto _ : state)
        for (auto& actor : a.actors)
            actor->HandleCause(1, nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FireLinks)->Unit(benchmark::kMillisecond);

// Each firing leaves a pending event that the next frame's update applies.
void BM_FireDelayedLinksAndUpdate(benchmark::State& state)
{
    Actors a("*Link = \"hit\" { *Cause = \"c_c\" *Event = \"_sou\" { *e_d = 0.01 } }");
    for (auto _ : state)
        for (auto& actor : a.actors)
        {
            actor->HandleCause(1, nullptr, nullptr);
            // The step of 1/60, about 0.0167, is longer than the 0.01 in the block, so an event is
            // due in the update right after its firing and none pile up over the iterations.
            actor->m_pLinks->Update(*actor, 1.0f / 60.0f);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FireDelayedLinksAndUpdate)->Unit(benchmark::kMillisecond);

// Calls RunInstructions on the head link directly, so the cost of matching a cause is left out.
// The block holds a single link, so the head is the whole program.
void BM_RunPrograms(benchmark::State& state)
{
    Actors a("*Link = \"program\" { *Cause = \"c_c\" *Event = \"_sou\" *Event = \"f_if\" *Event = \"d_md\" "
             "*Event = \"f_an\" *Event = \"d_ct\" *Event = \"f_th\" *Event = \"_dam\" *Event = \"f_ei\" "
             "*Event = \"f_nt\" *Event = \"d_md\" *Event = \"f_or\" *Event = \"d_gd\" *Event = \"f_th\" "
             "*Event = \"_sou\" *Event = \"_mod\" *Event = \"f_el\" *Event = \"_dam\" *Event = \"f_ni\" }");
    CLevel level;
    for (auto _ : state)
        for (auto& actor : a.actors)
            benchmark::DoNotOptimize(actor->m_pLinks->m_Links.m_pHead->RunInstructions(level, nullptr, actor.get()));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RunPrograms)->Unit(benchmark::kMillisecond);

// 10,000 counter changes, each raising cause 17 on links whose counter cause
// and counter, mode and ground conditionals test what changed.
void BM_RaisePredefinedCauses(benchmark::State& state)
{
    Actors a("*Link = \"c\" { *Cause = \"c_ct\" { *N = 2 *C = 4 *V = 0 *OC = 3 *OV = 0 } "
             "*Event = \"d_ct\" { *N = 1 *C = 8 *V1 = 0 *V2 = 10 } *Event = \"d_md\" { *C = 1 *M = \"Dead\" } "
             "*Event = \"d_gd\" { *Ne = 4 } *Event = \"_sou\" }");
    // Set once before timing: 5 lies between the 0 and 10 that the block gives for counter 1.
    for (auto& actor : a.actors)
        CCounters::SetActorCounter(*actor, 1, 5);
    int value = 0;
    for (auto _ : state)
    {
        // Flips between 1 and 0, so every pass stores a value different from the last one. Storing
        // the same value again would be no change.
        value ^= 1;
        for (auto& actor : a.actors)
            CCounters::SetActorCounter(*actor, 2, value);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RaisePredefinedCauses)->Unit(benchmark::kMillisecond);

// One frame of the actor clocks of 1,000 actors, each with two time links.
void BM_TimeEventsOneFrame(benchmark::State& state)
{
    const std::string    block = "*Link = \"a\" { *Cause = \"Time\" { *Time = 0.5 } *Event = \"_sou\" }\n"
                                 "*Link = \"b\" { *Cause = \"Time\" { *Time = 1.5 } *Event = \"_sou\" }";
    CPlainTextFileParser p;
    p.Load(block.data(), int(block.size()));
    p.GetNext();
    CAnimationLinksList list;
    list.push_back(new CAnimationLinks);
    // Both link times, 0.5 and 1.5, fall inside this length, which 120 iterations of 1/60 cover.
    list[0]->m_Time   = 2.0f;
    list[0]->m_pLinks = new CLinks;
    list[0]->m_pLinks->ParseAndAddLinks(p, CLink::CONTEXT_ACTOR_TYPE);
    CLevel                                    level;
    std::vector<std::unique_ptr<CActor>>      actors;
    std::vector<std::unique_ptr<CTimeEvents>> events;
    for (int i = 0; i < 1000; i++)
    {
        actors.push_back(std::make_unique<CActor>());
        actors.back()->m_pLevel = &level;
        events.push_back(std::make_unique<CTimeEvents>(&list));
        actors.back()->m_pTimeEvents = events.back().get();
    }
    for (auto _ : state)
        for (int i = 0; i < 1000; i++)
            events[i]->UpdateTimeEvents(*actors[i], 1.0f / 60.0f);
    // The events vector owns these objects and is destroyed before actors, being declared later.
    // Clearing the pointers keeps the actors from holding dangling ones when their own destructors
    // run.
    for (auto& actor : actors)
        actor->m_pTimeEvents = nullptr;
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TimeEventsOneFrame)->Unit(benchmark::kMicrosecond);

// One force event pushing the actors of a level of 2,000 within its radius.
void BM_ForceEventOverALevel(benchmark::State& state)
{
    CLevel level;
    for (int i = 0; i < 2000; i++)
    {
        CActor* a = new CActor;
        // Lays out 50 columns by 40 rows, x from -25 to 24 and z from -20 to 19. Actor 1025 stands
        // exactly on the centre, while actor 0 at (-25, 0, -20) is about 32 away, outside the
        // radius of 30.
        a->SetPosition(float(i % 50) - 25.0f, 0.0f, float(i / 50) - 20.0f);
        level.AddActor(a, nullptr);
    }
    CLinkEventToForceImpulse force;
    force.m_Radius = 30.0f;
    const vector3 centre(0.0f, 0.0f, 0.0f);
    for (auto _ : state)
        force.Apply(nullptr, &level, centre);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ForceEventOverALevel)->Unit(benchmark::kMicrosecond);
} // namespace
