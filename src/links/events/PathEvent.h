// Puts the target on another named path of its level and drives its path
// follower: pause, resume, reverse, head for, stop at or jump to a node.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangePath : public CLinkEvent
{
public:
    enum
    {
        ACTION_CHANGE_PATH = 0x2,
        ACTION_REMOVE_PATH = 0x4,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Actions = 0; // "Do": the follower's action bits, and 0x2
    s32           m_Node    = 0; // "Node": counted from 1; 0 the next node, -1 the last
    x_std::string m_NewPath;     // "New"

    static const CProperty m_MemberProperties[];
};
