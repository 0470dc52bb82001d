/*
 * Delivers device interrupts by polling. Each cause pairs a source callback, which tells whether
 * its line is raised, with a handler list that a dispatch pass runs for as long as the line stays
 * raised. Changing handlers or enabling a cause first polls the sources, and disabling first
 * dispatches, so devices catch up under the old settings. The state is shared and unlocked, so
 * calls must come from one thread.
 */
#include "host/machine/intc.h"

#include "host/allocator.h"
#include "host/kernel.h"

namespace
{
constexpr int kCauses = 16;
// A device whose line stays raised after its handlers ran is served again in
// the same pass (queued timer overflows); this bounds a handler that never
// acknowledges.
constexpr int kMaxRoundsPerPass = 1 << 20;

struct Handler
{
    int id;
    int (*function)(int);
};

struct Cause
{
    host::vector<Handler> handlers;
    HOST_IntcSource       source  = nullptr;
    bool                  enabled = false;
};

Cause s_Causes[kCauses];
bool  s_Enabled    = true;
bool  s_InHandlers = false;
int   s_NextIntcId = 1;

bool Valid(int cause) { return cause >= 0 && cause < kCauses; }

// Brings every device up to date under the current enables before they change.
void PollSources()
{
    for (Cause& c : s_Causes)
    {
        if (c.source)
        {
            c.source();
        }
    }
}

// Calls made from inside a handler return at once; the outer pass goes on with the lines. Causes
// are visited once in ascending order, so a lower one raised by a later handler waits for the next
// dispatch.
void Dispatch()
{
    if (!s_Enabled || s_InHandlers)
    {
        return;
    }
    s_InHandlers = true;
    for (int cause = 0; cause < kCauses; ++cause)
    {
        Cause& c = s_Causes[cause];
        for (int round = 0; round < kMaxRoundsPerPass; ++round)
        {
            if (!c.enabled || c.handlers.empty() || !c.source || !c.source())
            {
                break;
            }
            // Handlers run with interrupts disabled; a handler's EI only marks
            // them enabled again.
            s_Enabled                      = false;
            // A copy, so handlers may add or remove handlers without breaking this loop.
            host::vector<Handler> handlers = c.handlers;
            for (const Handler& h : handlers)
            {
                h.function(cause);
            }
            s_Enabled = true;
        }
    }
    s_InHandlers = false;
}
} // namespace

void HOST_SetIntcSource(int cause, HOST_IntcSource source)
{
    if (Valid(cause))
    {
        s_Causes[cause].source = source;
    }
}

void HOST_ServiceInterrupts() { Dispatch(); }

bool HOST_IntcDeliverable(int cause)
{
    return Valid(cause) && s_Causes[cause].enabled && !s_Causes[cause].handlers.empty();
}

void HOST_ResetInterrupts()
{
    for (Cause& c : s_Causes)
    {
        // Sources and the id counter are kept.
        c.handlers.clear();
        c.enabled = false;
    }
    s_Enabled    = true;
    s_InHandlers = false;
}

int AddIntcHandler(int cause, int (*handler)(int), int)
{
    if (!Valid(cause) || !handler)
    {
        return -1;
    }
    PollSources();
    int id = s_NextIntcId++;
    s_Causes[cause].handlers.push_back({id, handler});
    return id;
}

int RemoveIntcHandler(int cause, int id)
{
    if (!Valid(cause))
    {
        return -1;
    }
    PollSources();
    auto& list = s_Causes[cause].handlers;
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (it->id == id)
        {
            list.erase(it);
            // The number of handlers left, so 0 after the last one.
            return static_cast<int>(list.size());
        }
    }
    return -1;
}

int EnableIntc(int cause)
{
    if (!Valid(cause))
    {
        return 0;
    }
    PollSources();
    bool was                = s_Causes[cause].enabled;
    s_Causes[cause].enabled = true;
    Dispatch();
    return was ? 0 : 1;
}

int DisableIntc(int cause)
{
    if (!Valid(cause))
    {
        return 0;
    }
    Dispatch();
    // Needed even after Dispatch, which returns early inside handlers or with interrupts off.
    PollSources();
    bool was                = s_Causes[cause].enabled;
    s_Causes[cause].enabled = false;
    return was ? 1 : 0;
}

int DI()
{
    // Raised interrupts are taken while still allowed.
    Dispatch();
    bool was  = s_Enabled;
    s_Enabled = false;
    return was ? 1 : 0;
}

int EI()
{
    bool was  = s_Enabled;
    s_Enabled = true;
    Dispatch();
    return was ? 1 : 0;
}
