// Jolts the level's cameras for a while: a random wobble or a sine, across,
// up and down or both, optionally weaker with distance from the shake and
// fading out over its duration. Ends itself unless its duration is
// negative.
#pragma once

#include "actors/Actor.h"

class CScreenShake : public CActor
{
public:
    enum Type : s32
    {
        WOBBLE = 0,
        SINE   = 1,
    };
    enum Directions : s32
    {
        HORIZONTAL = 1,
        VERTICAL   = 2,
    };

    // The two unnamed times (the event's fade-in and fade-out) are not used.
    CScreenShake(float duration, unsigned type, unsigned directions, float centreMagnitude, float edgeMagnitude,
                 float radius, float frequency, float, float, unsigned lookAtOnly);

    void Initialize(float duration, unsigned type, unsigned directions, unsigned lookAtOnly, float centreMagnitude,
                    float edgeMagnitude, float radius, float frequency);
    void Update(float dt) override;

    // The scale a camera at that squared distance gets with this fade; false
    // when it is beyond the radius.
    bool ScaleAt(float squaredDistance, float fade, float& scale) const;

    unsigned m_Type       = WOBBLE;
    unsigned m_Directions = 0;
    unsigned m_LookAtOnly = 0;
    float    m_Frequency  = 0.0f;
    float    m_OffsetX = 0.0f, m_OffsetY = 0.0f;
    float    m_WobbleX = 0.0f, m_WobbleY = 0.0f;
    float    m_WobbleLimitX = 0.0f, m_WobbleLimitY = 0.0f;
    float    m_WobbleSpeedX = 0.1f, m_WobbleSpeedY = 0.1f;
    float    m_Duration        = 0.0f;
    float    m_Elapsed         = 0.0f;
    float    m_CentreMagnitude = 0.0f, m_EdgeMagnitude = 0.0f;
    float    m_Radius = 0.0f;
};
