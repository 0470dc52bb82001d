// Changes how the level's third-person camera follows the action: focus and
// keep-in-view actors, follow radii and vertical range, field of view, roll,
// focus height, microphone and a fixed offset from the focus actor.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeCamera : public CLinkEvent
{
public:
    enum
    {
        KEEP_IN_VIEW         = 0x1,
        STOP_KEEPING_IN_VIEW = 0x2,
        FOLLOW_RADII         = 0x4,
        VERTICAL_RANGE       = 0x8,
        FIELD_OF_VIEW        = 0x10,
        FOCUS                = 0x20,
        NO_FOCUS             = 0x40,
        ROLL                 = 0x80,
        LEVEL_ROLL           = 0x100,
        FOCUS_HEIGHT         = 0x200,
        SECONDARY_ACTOR      = 0x400,
        NO_SECONDARY_ACTOR   = 0x800,
        MICROPHONE           = 0x1000,
        NO_MICROPHONE        = 0x2000,
        CLEAR_FOLLOW         = 0x4000,
        SET_FOLLOW           = 0x8000,
        RELATIVE_VECTOR      = 0x10000,
        END_RELATIVE_VECTOR  = 0x20000,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;
    // r1 <= r2 <= r3 <= r4, warning of each step that is not.
    bool ValidateFollowRadii(float r1, float r2, float r3, float r4) const;

    s32 m_Actions               = 0;                            // "Do"
    s32 m_Priority              = 0;                            // "Pri": not used
    f32 m_Weight                = 1.0f;                         // "Wt": not used
    f32 m_FollowRadii[4]        = {-1.0f, -1.0f, -1.0f, -1.0f}; // "FR1" to "FR4"
    f32 m_VerticalLower         = -1.0f;                        // "FVL"
    f32 m_VerticalUpper         = -1.0f;                        // "FVU"
    f32 m_FieldOfView           = -1.0f;                        // "TFV", degrees
    f32 m_FieldOfViewTime       = 1.0f;                         // "FVCT"
    f32 m_RollDegrees           = 0.0f;                         // "RDT"
    s32 m_RollDirection         = 0;                            // "RDR"
    f32 m_RollTime              = 0.0f;                         // "RTM"
    f32 m_FocusHeight           = 0.0f;                         // "AYO"
    s32 m_KeepInViewFlag        = 1;                            // "TGTA"
    f32 m_RelativeVector[3]     = {0.0f, 0.0f, -1.0f};          // "FV3X", "FV3Y", "FV3Z"
    f32 m_RelativeParameters[3] = {0.1f, 90.0f, 1.0f};          // "FV3M", "FV3T", "FV3O"

    static const CProperty m_MemberProperties[];
};
