// A short-lived overlay that tints the view: the colour fades in, holds and
// fades out, then the flash ends itself. With a radius only cameras within
// it see the flash, weaker towards the edge; with a camera only that one.
#pragma once

#include "actors/Actor.h"

class CCamera;

class CScreenFlash : public CActor
{
public:
    enum State : s32
    {
        FINISHED   = 0,
        FADING_IN  = 1,
        HOLDING    = 2,
        FADING_OUT = 3,
    };

    CScreenFlash(float red, float green, float blue, float alpha, float hold, float fadeIn, float fadeOut, float radius,
                 const CCamera* camera);

    void Initialize(float red, float green, float blue, float alpha, float hold, float fadeIn, float fadeOut,
                    float radius);
    void Update(float dt) override;
    void Render() override;

    // The alpha a viewer at that squared distance sees now; 0 beyond the
    // radius.
    float AlphaSeenAt(float squaredDistance) const;

    int            m_State      = FINISHED;
    float          m_EndTime    = 0.0f;
    float          m_HoldEnd    = 0.0f;
    float          m_FadeInTime = 0.0f, m_HoldTime = 0.0f, m_FadeOutTime = 0.0f;
    float          m_Red = 0.0f, m_Green = 0.0f, m_Blue = 0.0f;
    float          m_PeakAlpha = 0.0f;
    float          m_Alpha     = 0.0f;
    float          m_Timer     = 0.0f;
    float          m_Radius    = 0.0f;
    const CCamera* m_pCamera   = nullptr;
};
