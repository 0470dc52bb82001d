// Causes raised by the controllers: buttons of an actor's controller, and
// controllers being connected, assigned or released.
#pragma once

#include "links/LinkCause.h"

class CJoystick;

extern const u32 ControllerButtonCauseButtonToJoystickButtonMappings[25];

class CControllerButtonLinkCause : public CLinkCause
{
public:
    enum
    {
        JUST_PRESSED  = 0,
        JUST_RELEASED = 1,
        IS_DOWN       = 2,
        IS_UP         = 3,
    };
    using CLinkCause::ConditionIsTrue;
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor* owner, const void*) const override;
    bool               ConditionIsTrue(const CJoystick& joystick) const;
    static CLinkCause* Make() { return new CControllerButtonLinkCause; }
    // A button key's bits 0 to 23 as controller button masks.
    static u32 JoystickButtons(u32 keyBits);

    s32 m_Comparison = 0; // "C"
    u32 m_Buttons    = 0; // "Any" or "APs"
    u32 m_Down       = 0; // "Down"
    u32 m_Up         = 0; // "Up"

    static int m_LastControllerNumberThatTriggeredCause;
};

class CControllerLinkCause : public CLinkCause
{
public:
    enum Kind : s32
    {
        CONNECTION = 0,
        ASSIGNMENT = 1,
        RELEASE    = 2,
    };
    struct CDetails
    {
        s32  m_Kind = CONNECTION;
        u32  m_Mask = 0; // connected controllers before the change
        void MakeAssignmentDetails(int assigned) { m_Kind = assigned ? ASSIGNMENT : RELEASE; }
        void MakeConnectionDetails(unsigned int before)
        {
            m_Kind = CONNECTION;
            m_Mask = before;
        }
    };
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor*, const void* details) const override;
    static CLinkCause* Make() { return new CControllerLinkCause; }

    s32 m_Changes = 0; // "C": 0x1 connected, 0x2 disconnected, 0x4 assigned, 0x8 released
    s32 m_Which   = 0; // "Co"
};
