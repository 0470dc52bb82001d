// Physical feedback from links: the cameras near a point shake, the screen
// flashes, the controllers rumble, and vibration is switched on, off,
// killed, paused or resumed for every controller.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToShakeScreen : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Duration      = 1.0f; // "Time"
    f32 m_FadeIn        = 0.0f; // "int", handed on unused
    f32 m_FadeOut       = 0.0f; // "out", handed on unused
    s32 m_Type          = 0;    // "st": 0 random jolts, 1 smooth at "Freq"
    s32 m_Directions    = 0;    // "sd": 1 across, 2 up and down
    s32 m_LookAtOnly    = 0;    // "sc"
    f32 m_Magnitude     = 0.5f; // "mag"
    f32 m_Radius        = 0.0f; // "r": 0 every camera
    f32 m_EdgeMagnitude = 0.0f; // "emag"
    s32 m_Unused        = 0;    // "aff"
    f32 m_Frequency     = 1.0f; // "Freq"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToFlashScreen : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Duration = 1.0f; // "Time"
    f32 m_FadeIn   = 0.1f; // "in"
    f32 m_FadeOut  = 0.1f; // "out"
    f32 m_Red      = 0.0f; // "Red"
    f32 m_Green    = 0.0f; // "Gr"
    f32 m_Blue     = 0.0f; // "Blue"
    f32 m_Alpha    = 0.0f; // "a"
    f32 m_Radius   = 0.0f; // "r"
    s32 m_Unused   = 0;    // "aff"
};

class CLinkEventToRumble : public CLinkEvent
{
public:
    enum Who : s32
    {
        NEAR_THE_SOURCE     = 0,
        SOURCE_CONTROLLER   = 1,
        LAST_BUTTON_PRESSER = 2,
        TARGET_CONTROLLER   = 3,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Duration   = 1.0f; // "Time"
    f32 m_Intensity  = 0.0f; // "Ints"
    f32 m_Radius     = 0.0f; // "Rad"
    f32 m_EdgeFactor = 0.0f; // "EMlt"
    s32 m_Who        = 0;    // "Who"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToActivateRumbles : public CLinkEvent
{
public:
    enum Action : s32
    {
        ENABLE  = 0,
        DISABLE = 1,
        KILL    = 2,
        PAUSE   = 3,
        RESUME  = 4,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action = ENABLE; // "Actn"

    static const CProperty m_MemberProperties[];
};
