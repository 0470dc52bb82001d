// Helpers shared by the actor tests: a link event that records which actor's
// links fired on which cause, and a capture of printed warnings.
#pragma once

#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "base/x_printf.h"
#include "links/Link.h"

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

// Collects what is printed while it lives.
class PrintCapture
{
public:
    PrintCapture()
    {
        s_Text.clear();
        x_SetPrintCapture([](const char* text) { s_Text += text; });
    }
    ~PrintCapture() { x_SetPrintCapture(nullptr); }
    const std::string& Text() const { return s_Text; }
    int                Count(const std::string& what) const
    {
        int n = 0;
        for (size_t at = s_Text.find(what); at != std::string::npos; at = s_Text.find(what, at + 1))
            n++;
        return n;
    }

private:
    static inline std::string s_Text;
};
