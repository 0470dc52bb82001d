// What an actor type says about one of its modes: read from the mode's
// property block. A game may derive more properties.
#pragma once

#include "base/x_types.h"

struct CProperty;
class CTextFileParser;

class CActorModeDetails
{
public:
    CActorModeDetails() {}
    virtual ~CActorModeDetails() {}
    // 1 when the record was one of the detail properties and was stored.
    virtual int ParseProperty(CTextFileParser& parser);

    // A mode-button index as a controller button mask; 0 outside the table.
    static u32 MapModeButtonToJoystickButton(int index);

    s32 m_Controller   = 0;
    u32 m_Button       = 0;
    u32 m_SecondButton = 0;
    s32 m_Flags        = 0; // "m_f": the mode's root-motion flags among others

    static const CProperty m_MemberProperties[];
};
