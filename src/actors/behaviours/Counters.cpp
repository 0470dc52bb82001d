/*
 * Stores numbered counters for an actor and announces changes to it as CAUSE_COUNTER. The static
 * functions take an actor, create its record if needed and grow the table to reach the number
 * asked for. Add, set and toggle all pass through Change; hold, release and reset share
 * ForCounters, where 0 stands for the whole table.
 */
#include "actors/behaviours/Counters.h"

#include "actors/Actor.h"
#include "base/x_stdio.h"

const char  CCounters::m_IdPlaceholder = 0;
const void* CCounters::m_Id            = &CCounters::m_IdPlaceholder;

namespace
{
// Growth past the highest number asked for, so that neighbours fit too.
constexpr int kCounterSlack = 5;
// Counters listed by a summary.
constexpr int kSummarized = 15;
// A counter number from a file beyond any actor's table is refused, so the
// table never grows without bound.
constexpr int kMostCounters = 1024;
} // namespace

CCounters* CCounters::AddCounters(CActor& actor) { return actor.FindOrAddBehaviour<CCounters>(KIND_RECORD); }

CCounters* CCounters::Find(const CActor& actor)
{
    return static_cast<CCounters*>(actor.FindBehaviour(KIND_RECORD, m_Id));
}

void CCounters::GrowFor(int n)
{
    // Asking for counter 3 in an empty table makes 8 counters.
    if (n > int(m_Counters.size()))
        Resize(n + kCounterSlack);
}

void CCounters::Change(CActor& actor, int n, ChangeKind kind, int amount)
{
    // Zero is refused here, since a change addresses one counter. With the slack, growth from here
    // stops at 1029 entries.
    if (n < 1 || n > kMostCounters)
        return;
    CCounters* counters = AddCounters(actor);
    counters->GrowFor(n);
    CCounter& c = counters->m_Counters[n - 1];
    // A held counter refuses silently: no cause is raised, though the table may already have
    // grown.
    if (c.held)
        return;
    CChange change = {n, c.value, 0};
    switch (kind)
    {
    case CHANGE_ADD:
        // Wraps as the console's integers do, never undefined.
        c.value = int(unsigned(c.value) + unsigned(amount));
        break;
    case CHANGE_SET:
        c.value = amount;
        break;
    case CHANGE_TOGGLE:
        c.value = c.value == 0 ? 1 : 0;
        break;
    }
    change.newValue = c.value;
    // Raised even if the value stayed the same. The handler gets a copy, and c must not be used
    // after this call: a handler that asks for a higher counter can reallocate the vector.
    actor.HandleCause(CAUSE_COUNTER, nullptr, &change);
}

void CCounters::AddToActorCounter(CActor& actor, int n, int delta) { Change(actor, n, CHANGE_ADD, delta); }
void CCounters::SetActorCounter(CActor& actor, int n, int value) { Change(actor, n, CHANGE_SET, value); }
void CCounters::ToggleActorCounter(CActor& actor, int n) { Change(actor, n, CHANGE_TOGGLE, 0); }

void CCounters::HoldActorCounter(CActor& actor, int n)
{
    // Zero passes, unlike in Change. GrowFor then adds nothing, so only existing counters are held
    // and ones created later start free.
    if (n < 0 || n > kMostCounters)
        return;
    CCounters* counters = AddCounters(actor);
    counters->GrowFor(n);
    counters->Hold(n);
}

void CCounters::ReleaseActorCounter(CActor& actor, int n)
{
    if (n < 0 || n > kMostCounters)
        return;
    CCounters* counters = AddCounters(actor);
    counters->GrowFor(n);
    counters->Release(n);
}

void CCounters::Resize(int count)
{
    // New counters start free at zero, and a smaller count drops the highest numbers. A negative
    // count is ignored, as it would convert to a huge size.
    if (count >= 0)
        m_Counters.resize(count, CCounter{0, 0});
}

template <class F> void CCounters::ForCounters(int n, F f)
{
    if (n == 0)
    {
        for (CCounter& c : m_Counters)
            f(c);
    }
    else if (n >= 1 && n <= int(m_Counters.size()))
        f(m_Counters[n - 1]);
}

void CCounters::Reset(int n)
{
    // Clears the hold as well as the value.
    ForCounters(n, [](CCounter& c) { c = CCounter{0, 0}; });
}

void CCounters::Hold(int n)
{
    ForCounters(n, [](CCounter& c) { c.held = 1; });
}

void CCounters::Release(int n)
{
    ForCounters(n, [](CCounter& c) { c.held = 0; });
}

char* CCounters::Summarize(char* buffer, int size) const
{
    const char* end   = buffer + size;
    char*       p     = SummaryAppend(buffer, end, "Counters[");
    int         count = int(m_Counters.size()) < kSummarized ? int(m_Counters.size()) : kSummarized;
    // SummaryAppend returns where the next piece goes, so each call continues from the last within
    // the same end.
    for (int i = 0; i < count; i++)
        p = SummaryAppend(p, end, " %i", m_Counters[i].value);
    return SummaryAppend(p, end, "]");
}
