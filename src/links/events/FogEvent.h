// The event that changes the fog of its target's level: flags at once,
// distances, thickness and colour as values the fog blends towards.
#pragma once

#include "links/LinkEvent.h"
#include "world/Fog.h"

struct CProperty;

class CLinkEventToChangeFog : public CLinkEvent
{
public:
    // Served in this order.
    enum
    {
        SET_FLAGS      = 0x1,
        ADD_FLAGS      = 0x2,
        REMOVE_FLAGS   = 0x4,
        BEGIN_DISTANCE = 0x8,
        END_DISTANCE   = 0x10,
        THICKNESS      = 0x20,
        COLOUR         = 0x40,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32  m_Action = 0; // "A"
    CFog m_Fog;        // the values to apply, under the fog's own keys

    static const CProperty m_MemberProperties[];
};
