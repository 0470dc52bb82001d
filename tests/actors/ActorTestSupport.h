// Helpers shared by the actor tests: a link event that records which actor's
// links fired on which cause, and a capture of printed warnings.
#pragma once

#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "base/x_printf.h"
#include "links/Link.h"
#include "support/PrintCapture.h"

#include <string>
#include <vector>

struct CauseRecord
{
    const CActor* actor;
    short         cause;
    const CActor* other;
    bool          operator==(const CauseRecord&) const = default;
};

class RecordingEvent : public CLinkEvent
{
public:
    RecordingEvent(std::vector<CauseRecord>& log, short cause) : m_Log(log), m_Cause(cause) {}
    void Apply(CActor* other, CActor* source, CActor*) const override { m_Log.push_back({source, m_Cause, other}); }

private:
    std::vector<CauseRecord>& m_Log;
    short                     m_Cause;
};

// Gives the actor instance links that record each of the causes.
inline void RecordCauses(CActor& actor, std::vector<CauseRecord>& log, std::initializer_list<short> causes)
{
    CActorLinks* links = CActorLinks::AddActorLinks(actor);
    for (short c : causes)
    {
        CLink*      link   = new CLink;
        CLinkCause* cause  = CSimpleLinkCause::Make();
        cause->m_CauseType = c;
        link->SetCause(cause);
        link->m_Events.Add(new RecordingEvent(log, c));
        links->m_Links.Add(link);
    }
}
