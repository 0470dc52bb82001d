// Switches a level fragment's actors on or off: their updating, their
// rendering, or both; or removes them from the level.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CActorGroupLinkEvent : public CLinkEvent
{
public:
    // Of each on/off pair, the switching-on bit wins.
    enum Action : s32
    {
        ON         = 0x1, // updated and rendered
        OFF        = 0x2,
        UPDATE_ON  = 0x4,
        UPDATE_OFF = 0x8,
        RENDER_ON  = 0x10,
        RENDER_OFF = 0x20,
        LOAD       = 0x40,
        UNLOAD     = 0x80,
        BOTH_ON    = 0x100,
        BOTH_OFF   = 0x200,
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Action = 0; // "A"
    x_std::string m_Group;      // "G": the fragment's nick name; empty for the target's own group

    static const CProperty m_MemberProperties[];
};
