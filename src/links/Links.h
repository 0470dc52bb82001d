// The links of one actor instance or type: each ties a cause number to an
// event. Link files are not read yet; links are added one by one and a link
// that fires applies its event at once (no delays, repeats, conditionals or
// recharge times), so nothing is left pending.
#pragma once

#include "base/x_types.h"

#include <vector>

class CActor;
class CLevel;
class CLinkEvent;
class CPendingEvent;
class CRechargingCause;

struct CLink
{
    s16         m_Cause;
    CLinkEvent* m_pEvent; // owned by the links
};

class CLinks
{
public:
    CLinks() {}
    ~CLinks();
    CLinks(const CLinks&)            = delete;
    CLinks& operator=(const CLinks&) = delete;

    // Adds a link on cause, after the links of that cause already there;
    // the links own the event.
    void AddLink(s16 cause, CLinkEvent* event);

    // Visits the links of that cause in order and fires each; returns the
    // started pending events (none) and leaves recharging as it is.
    CPendingEvent* Trigger(s16 cause, CLevel* level, CActor* other, CActor* actor, const void* data,
                           CRechargingCause*& recharging) const;

    int          Count() const { return int(m_Links.size()); }
    const CLink& Link(int i) const { return m_Links[i]; }

    // Bit n set when a link on cause n (below 32) is present.
    u32 m_CauseMask = 0;

private:
    std::vector<CLink> m_Links; // sorted by cause
};
