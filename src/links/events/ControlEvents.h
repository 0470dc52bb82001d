// Routing controller input: bind actors to controllers and enable, disable or
// mark controllers as used; edit an actor's recorded and trigger key
// sequences and raise the key-sequence cause when they come to match.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeController : public CLinkEvent
{
public:
    // Controller numbers here are 1 to 8; these stand for sets of them.
    enum : s32
    {
        ALL_CONTROLLERS     = -1,
        LAST_BUTTON_PRESSER = -2, // the controller that last raised a button cause
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_TargetAction = 0; // "TAct"
    s32 m_PlayerAction = 0; // "PAct": 1 use, 2 release, 3 restore
    s32 m_Controller   = 0; // "CNum": 0 automatic; in the file 9 all, 10 the last button presser

    static const CProperty m_MemberProperties[];

private:
    int ControllerNumber(CActor* player) const;
};

class CLinkEventToChangeKeySequence : public CLinkEvent
{
public:
    enum Action : s32
    {
        APPEND         = 0x1,
        CLEAR          = 0x2,
        SET            = 0x4,
        APPEND_TRIGGER = 0x8,
        CLEAR_TRIGGER  = 0x10,
        SET_TRIGGER    = 0x20,
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Action = 0; // "A"
    x_std::string m_Keys;       // "S"
    s32           m_Mode = 0;   // "K": the matching mode, when not 0

    static const CProperty m_MemberProperties[];
};
