// Events on camera-behaviour actors: any behaviour's fade times, and the
// dual-path behaviour's permissions, tolerances, node range and tuning, its
// lock around where it is and its unlock.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventCameraBehaviorProperties : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Flags       = 0;     // "cflg": 0x1 apply the fade times
    f32 m_TurnOnTime  = -1.0f; // "fint": negative leaves it
    f32 m_TurnOffTime = -1.0f; // "fout": negative leaves it

    static const CProperty m_MemberProperties[];
};

class CLinkEventDualPathCameraProperties : public CLinkEvent
{
public:
    enum
    {
        BACKWARD_MOVEMENT  = 0x1,
        FORWARD_MOVEMENT   = 0x2,
        FORWARD_TOLERANCE  = 0x4,
        LOOKAT_OFFSET      = 0x8,
        NODE_CONSTRAINTS   = 0x10,
        BACKWARD_TOLERANCE = 0x20,
        SIDE_DEVIATION     = 0x40,
        LINE_OF_SIGHT      = 0x80,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Flags                 = 0;    // "cflg": which of the rest to apply
    s32 m_BackwardMovement      = 0;    // "bmov"
    s32 m_ForwardMovement       = 0;    // "fmov"
    f32 m_ForwardTolerance      = 0.0f; // "tolr"
    f32 m_BackwardTolerance     = 0.0f; // "btol"
    f32 m_LookatOffset          = 0.0f; // "laos"
    s32 m_MinNode               = 0;    // "nmin"
    s32 m_MaxNode               = 0;    // "nmax"
    f32 m_SideDeviationAmount   = 0.0f; // "dmax"
    f32 m_InnerSideDeviation    = 0.0f; // "dtol"
    f32 m_OuterSideDeviation    = 0.0f; // "dmxp"
    f32 m_LineOfSightAdditional = 0.0f; // "losa"

    static const CProperty m_MemberProperties[];
};

class CLinkEventDualPathCameraLock : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Movement = 0.0f; // "mova": allowed behind and ahead

    static const CProperty m_MemberProperties[];
};

class CLinkEventDualPathCameraUnlock : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
};
