// Moves one channel of its actor towards a target over a given time along a
// curve: set (to a value), add (a total amount) or multiply (every update).
#pragma once

#include "actors/ActorBehaviour.h"

class CChannelChangeBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    enum ApplicationType : s32
    {
        APPLY_SET      = 0,
        APPLY_ADD      = 1,
        APPLY_MULTIPLY = 2,
    };
    enum CurveType : s32
    {
        CURVE_LINEAR                    = 0,
        CURVE_SMOOTH                    = 1,
        CURVE_EASE_IN                   = 2,
        CURVE_EASE_OUT                  = 3,
        CURVE_OSCILLATING_REDUCING_SINE = 4,
    };

    CChannelChangeBehaviour(unsigned short channel, float target, float duration, ApplicationType application,
                            CurveType curve, float curveParameter);
    ~CChannelChangeBehaviour() override {}

    void Start(CActor& actor);
    void Update(CActor& actor, float dt) override;

    // Channel 0 means every channel.
    static void CancelChannelChanges(CActor& actor, unsigned short channel);
    static void SetChannelChangesPaused(bool paused, CActor& actor, unsigned short channel);

    float m_Elapsed = 0.0f;
    s32   m_Application;
    u16   m_Channel;
    float m_Target;
    float m_Duration;
    s32   m_Curve;
    float m_CurveParameter;
    float m_Applied    = 0.0f;
    float m_StartValue = 0.0f;
    bool  m_Paused     = false;
};

// 0 at the start, 1 at a tenth of the duration, then a decaying swing about
// 1 that ends at exactly 1.
float OscillatingReducingSine(float time, float duration, float amplitude);
