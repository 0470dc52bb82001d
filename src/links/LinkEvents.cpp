/*
 * Runs the events of a link when it fires. Both actor forms of Start pass their events in order to
 * StartOne, which drops those whose conditions fail and splits the rest into applications made now
 * and a pending event for later. ApplyToTargets then finds the target actors and a source for
 * each. One state object lasts for a whole start, so that weighted events compete for a single
 * roll. The caller receives the chain of pending events.
 */
#include "actors/Actor.h"
#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "links/LinkChain.h"
#include "links/LinkEvent.h"
#include "links/LinkServices.h"
#include "links/PendingEvent.h"

#include <vector>

bool CLinkEvents::m_WarnedEndlessEvent[2] = {false, false};

CLinkEvents::~CLinkEvents() { LinkChain::DeleteAll(m_pHead); }

void CLinkEvents::RemoveUnsedEvents()
{
    // This points at the pointer that leads to the current event, either the head or a
    // predecessor's next, so removing the first event needs no special case.
    CLinkEvent** link = &m_pHead;
    while (CLinkEvent* e = *link)
    {
        if (e->IsTriggeredOnThisHost())
            link = &e->m_pNext;
        else
        {
            *link = e->m_pNext;
            // The event is already unlinked here, and the pointer now leads to its successor, so
            // the loop goes on without advancing.
            delete e;
        }
    }
}

namespace
{
CActor* SourceFor(const CLinkEvent& e, CLevel& level, CActor* other, CActor* owner, CActor* target)
{
    if (e.m_SourceKind == CLinkEvent::SOURCE_OWNER)
        return owner;
    return CLinkEvent::FindSource(CLinkEvent::SpecialSourceType(e.m_SourceKind), level, other, owner, target);
}

void ApplyWithOwnSource(const CLinkEvent& e, CLevel& level, CActor* other, CActor* owner, CActor* target)
{
    // A target for which no source is found is passed over.
    if (CActor* source = SourceFor(e, level, other, owner, target))
        e.Apply(other, source, target);
}

// The state shared by the events of one start: the probability roll, the
// weight so far and whether an event has been chosen.
struct CStartState
{
    int  roll   = 0;
    int  weight = 0;
    bool chosen = false;
    // Has no default: each Start sets it before the first event, 0 for a list and 1 for a program.
    int  operation; // which warning flag
};

void StartOne(const CLinkEvent& e, CStartState& state, CLevel& level, CActor* other, CActor* owner,
              CPendingEvent*& result)
{
    // The mode and loop conditions read the owner, so an event that has either must be started
    // with one.
    if (!e.m_Mode.empty() && x_stricmp(LinkServices().ModeName(*owner), e.m_Mode.c_str()) != 0)
        return;
    if (e.m_AnimationLoop != 0 && !e.AnimationLoopConditionIsSatisfied(*owner))
        return;
    // Without a delay, endless applications would all fall due at once. The event is passed over
    // at each start but stays in its list; only the warning is limited to one per kind of start.
    if (e.m_Repetitions < 0 && e.m_Delay == 0.0f)
    {
        if (!CLinkEvents::m_WarnedEndlessEvent[state.operation])
        {
            CLinkEvents::m_WarnedEndlessEvent[state.operation] = true;
            GameServices::LogWarning("Removed event with no delay and infinite repetitions.");
        }
        return;
    }
    if (e.m_Probability > 0)
    {
        // One choice among the weighted events of the start.
        if (state.chosen)
            return;
        // The first weighted event to get this far makes the roll for all of them; events dropped
        // by the tests above add no weight. With weights 30 and 70 and a roll of 45, the first
        // reaches only 30 and is refused, and the second reaches 100 and is chosen. If the weights
        // together stay below the roll, none is.
        if (state.weight == 0)
            state.roll = x_irand(0, 100);
        state.weight += e.m_Probability;
        if (state.weight < state.roll)
            return;
        state.chosen = true;
    }

    // Splits the applications. Two extra ones without delay give 3 now and 0 later. With a delay,
    // no extra ones give 0 now and 1 later, two give 1 now and 2 later, and any negative count
    // gives 1 now and -1 later.
    int now, later;
    int r = e.m_Repetitions;
    if (e.m_Delay == 0.0f)
        now = r + 1, later = 0;
    else if (r == 0)
        now = 0, later = 1;
    else
        now = 1, later = r > 0 ? r : -1;

    if (later != 0)
    {
        CPendingEvent::AddToBack(result, new CPendingEvent(&e, other, s8(later)), false);
    }
    if (e.m_Probability < 0)
        now = x_irand(0, 100) <= -int(e.m_Probability) ? 1 : 0;
    if (now > 0)
        CLinkEvents::ApplyToTargets(e, now, level, other, owner);
}
} // namespace

void CLinkEvents::ApplyToTargets(const CLinkEvent& e, int times, CLevel& level, CActor* other, CActor* owner)
{
    if (CActor* target =
            CLinkEvent::FindTarget(CLinkEvent::SpecialTargetType(e.m_TargetKind), e.m_TargetId, level, other, owner))
    {
        // The source is looked up once and serves all the repeated applications.
        if (CActor* source = SourceFor(e, level, other, owner, target))
            for (int i = 0; i < times; i++)
                e.Apply(other, source, target);
        return;
    }
    // Reached when no single target was found. Kinds other than the three below then do nothing.
    CLinkServices& s = LinkServices();
    switch (e.m_TargetKind)
    {
    case CLinkEvent::TARGET_EVERY_PLAYER:
        for (int i = 0; i < s.PlayerCount(level); i++)
            if (CActor* player = s.Player(level, i))
                ApplyWithOwnSource(e, level, other, owner, player);
        break;
    case CLinkEvent::TARGET_BY_RUN_TIME_NAME:
    {
        if (e.m_TargetName.empty())
        {
            GameServices::LogWarning("Link event did not specify target actor name.");
            break;
        }
        // Null begins the search; after that the actor just handled is passed to get the one after
        // it.
        CActor* a = s.NextByRunTimeName(level, e.m_TargetName.c_str(), nullptr);
        if (!a)
            GameServices::LogWarning("Could not find '%s' named as target of link.", e.m_TargetName.c_str());
        for (; a; a = s.NextByRunTimeName(level, e.m_TargetName.c_str(), a))
            ApplyWithOwnSource(e, level, other, owner, a);
        break;
    }
    case CLinkEvent::TARGET_FINGERED_CHAIN:
    {
        // Each actor of the chain is visited once, so a chain that loops
        // back onto any earlier actor ends there.
        std::vector<CActor*> visited;
        // The chain begins with the id actor itself. If A leads to B, B to C and C back to B, then
        // A, B and C each get the event and the walk ends.
        CActor*              a = CLinkEvent::IdActor(e.m_TargetId, level, owner);
        while (a)
        {
            for (CActor* v : visited)
                if (v == a)
                    return;
            visited.push_back(a);
            ApplyWithOwnSource(e, level, other, owner, a);
            a = s.LastFingered(*a);
        }
        break;
    }
    default:
        break;
    }
}

CPendingEvent* CLinkEvents::Start(CLevel& level, CActor* other, CActor* owner) const
{
    CStartState    state;
    CPendingEvent* result = nullptr;
    state.operation       = 0;
    for (const CLinkEvent* e = m_pHead; e; e = e->m_pNext)
        StartOne(*e, state, level, other, owner, result);
    return result;
}

CPendingEvent* CLinkEvents::Start(const CLinkEvent* const* events, int count, CLevel& level, CActor* other,
                                  CActor* owner)
{
    CStartState    state;
    CPendingEvent* result = nullptr;
    state.operation       = 1;
    // Array order matters: it decides how weights add up and the order in which pending events are
    // queued.
    for (int i = 0; i < count; i++)
        StartOne(*events[i], state, level, other, owner, result);
    return result;
}

void CLinkEvents::Start(CLevel&, CParticle* particle) const
{
    for (const CLinkEvent* e = m_pHead; e; e = e->m_pNext)
    {
        // Particles have no shared choice: each event makes its own roll and the sign is ignored,
        // so 40 and -40 both pass on rolls up to 40. Delay, repetitions, mode and loop conditions
        // are not consulted.
        int p = e->m_Probability;
        if (p != 0 && x_irand(0, 100) > (p > 0 ? p : -p))
            continue;
        e->Apply(particle);
    }
}
