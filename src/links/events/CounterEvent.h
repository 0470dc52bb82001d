// Changes the numbered counters of the target: sets, adds to, toggles, holds
// or releases them, or copies one to or from a memory of the level's
// calculator. Every change a hold does not refuse raises the counter cause.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeCounter : public CLinkEvent
{
public:
    // The action as stored: one more than the file's "A", so 0 is none.
    enum Action : s32
    {
        ACTION_NONE        = 0,
        ACTION_SET         = 1,
        ACTION_ADD         = 2,
        ACTION_TOGGLE      = 3,
        ACTION_HOLD        = 4,
        ACTION_RELEASE     = 5,
        ACTION_TO_MEMORY   = 6,  // to 10: memories 1 to 5
        ACTION_FROM_MEMORY = 11, // to 15
        ACTION_PAST_LAST   = 16,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action = ACTION_NONE; // "A" plus one
    s32 m_Number = 0;           // "N": from 1; 0 every counter of the actor
    s32 m_Value  = 0;           // "V"

    static const CProperty m_MemberProperties[];
};
