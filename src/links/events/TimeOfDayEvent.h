// Adds to or sets the clock of the source's level, then lets the level raise
// the time-of-day causes between the old time and the new one.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeTimeOfDay : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_ADD = 0,
        ACTION_SET = 1,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action  = ACTION_ADD; // "A"; other values do nothing
    s32 m_Days    = 0;          // "D"
    s32 m_Hours   = 0;          // "H"
    s32 m_Minutes = 0;          // "M"
    f32 m_Seconds = 0.0f;       // "S"

    static const CProperty m_MemberProperties[];
};
