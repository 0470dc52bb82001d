/*
 * Runs a small state machine that sets the flash's alpha, and draws one blended rectangle over the
 * view with it. Update moves from fading in through holding and fading out to finished, on a
 * single clock that is not reset between states. Render then decides whether the current camera
 * may see the flash, and weakens the alpha by distance if there is a radius.
 */
#include "actors/engine/ScreenFlash.h"

#include "cameras/Camera.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/level/Level.h"

namespace
{
// 2D, untextured, alpha-blended, no depth test; then the ordinary state.
const u32 FLASH_DRAW_MODE    = 0x5553533;
const u32 ORDINARY_DRAW_MODE = 0x5335335;

// Expects 0 to 1 and truncates: 1 gives 255, 0.5 gives 127.
u8 Byte(float unit) { return (u8)(unsigned)(255.0f * unit); }
} // namespace

CScreenFlash::CScreenFlash(float red, float green, float blue, float alpha, float hold, float fadeIn, float fadeOut,
                           float radius, const CCamera* camera)
{
    Initialize(red, green, blue, alpha, hold, fadeIn, fadeOut, radius);
    // Must follow Initialize, which clears the camera.
    m_pCamera = camera;
}

void CScreenFlash::Initialize(float red, float green, float blue, float alpha, float hold, float fadeIn, float fadeOut,
                              float radius)
{
    SetDebugName("Screen flash");
    m_Red         = red;
    m_Green       = green;
    m_Blue        = blue;
    m_PeakAlpha   = alpha;
    m_HoldTime    = hold;
    m_FadeInTime  = fadeIn;
    m_FadeOutTime = fadeOut;
    m_Radius      = radius;
    m_Timer       = 0.0f;
    // Both ends are measured from the flash's start: fade-in 0.5, hold 2 and fade-out 1 give 2.5
    // and 3.5.
    m_HoldEnd     = fadeIn + hold;
    m_EndTime     = m_HoldEnd + fadeOut;
    // Without a fade-in the flash is at its peak even if it is drawn before the first Update.
    if (fadeIn == 0.0f)
    {
        m_State = HOLDING;
        m_Alpha = alpha;
    }
    else
    {
        m_State = FADING_IN;
        m_Alpha = 0.0f;
    }
    SetRenderOrder(118);
    m_pCamera = nullptr;
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
}

void CScreenFlash::Update(float dt)
{
    if (m_State == FINISHED)
        return;
    m_Timer += dt;
    // At most one state change happens per update, so a long step that passes several ends still
    // takes one update for each state.
    switch (m_State)
    {
    case FADING_IN:
        if (m_Timer < m_FadeInTime)
            m_Alpha = m_PeakAlpha * m_Timer / m_FadeInTime;
        else
        {
            m_State = HOLDING;
            m_Alpha = m_PeakAlpha;
        }
        break;
    case HOLDING:
        if (m_Timer >= m_HoldEnd)
            m_State = FADING_OUT;
        break;
    case FADING_OUT:
        // With the times 0.5, 2 and 1, a timer of 3 leaves half the peak. A zero fade-out never
        // reaches the division, because the timer is already at the end time.
        if (m_Timer < m_EndTime)
            m_Alpha = m_PeakAlpha * (m_FadeOutTime - (m_Timer - m_HoldEnd)) / m_FadeOutTime;
        else
        {
            m_State = FINISHED;
            m_Alpha = 0.0f;
            End();
        }
        break;
    default:
        break;
    }
}

float CScreenFlash::AlphaSeenAt(float squaredDistance) const
{
    if (m_Radius <= 0.0f)
        return m_Alpha;
    const float r2 = m_Radius * m_Radius;
    if (squaredDistance > r2)
        return 0.0f;
    // The falloff follows the squared distance: with radius 10, a viewer at distance 5 sees 0.75
    // of the alpha, not half.
    return m_Alpha * (r2 - squaredDistance) / r2;
}

void CScreenFlash::Render()
{
    const CCamera* viewing = m_pLevel ? m_pLevel->m_pCurrentCamera : nullptr;
    // Without a current camera, only a flash with neither a camera nor a radius is drawn, over the
    // full resolution.
    if (!viewing && m_pCamera)
        return;
    if (m_State == FINISHED)
        return;
    if (m_pCamera && m_pCamera != viewing)
        return;
    float alpha = m_Alpha;
    if (m_Radius > 0.0f)
    {
        // Nobody is known to stand within the radius without a camera.
        if (!viewing)
            return;
        const vector3 d = m_Position - viewing->m_Position;
        alpha           = AlphaSeenAt(d.Dot(d));
        if (alpha <= 0.0f)
            return;
    }

    int left = 0, top = 0, right = 0, bottom = 0;
    if (viewing)
    {
        viewing->ObjectToWorld();
        viewing->m_View.GetViewport(left, top, right, bottom);
    }
    else
        ENG_GetResolution(right, bottom);

    const color c(Byte(m_Red), Byte(m_Green), Byte(m_Blue), Byte(alpha));
    DRAW_SetMode(FLASH_DRAW_MODE);
    DRAW_Rectangle((float)left, (float)top, 0.0f, (float)(right - left), (float)(bottom - top), c, c, c, c);
    // Puts the mode back so that later drawing does not inherit the flash's blending.
    DRAW_SetMode(ORDINARY_DRAW_MODE);
}
