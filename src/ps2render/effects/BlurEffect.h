// The level-wide depth blur: every level owns one, a link event starts and
// stops it. Above strength 0 it blurs the pixels beyond its focus distance,
// optionally shaped by a greyscale mask image, fading in, holding and out on
// its own timer. It draws with raw GS packets, tile by tile through the
// shared offscreen render target.
#pragma once

#include "base/x_types.h"

class x_bitmap;

class CBlurEffect
{
public:
    CBlurEffect() = default;
    ~CBlurEffect();
    CBlurEffect(const CBlurEffect&)            = delete;
    CBlurEffect& operator=(const CBlurEffect&) = delete;

    // Focus distance, fade-in, fade-out and hold times, whether to change the
    // mask and the mask image's name (none takes the mask away). Negative
    // times leave a phase out; both fades negative leave the timing as it is.
    void SetData(float distance, float fadeIn, float fadeOut, float hold, int changeMask, const char* mask);
    void Update(float dt);
    void Render();

    // The depth the screen transform gives a point DISTANCE straight ahead of
    // the active view.
    static float        GetProjectionZCoordinateFromWorldZDist(float distance);
    static unsigned int DimensionToLog2(unsigned int n);

    s32 m_maskMaterial  = 0; // 0: no mask
    f32 m_startStrength = 0.0f;
    f32 m_strength      = 0.0f;
    f32 m_timer         = -1.0f; // negative: idle
    f32 m_fadeInTime    = -1.0f;
    f32 m_fadeOutTime   = -1.0f;
    f32 m_holdTime      = -1.0f;
    f32 m_focusDistance = 0.0f;

private:
    void ReleaseMask();
    // The packets of the screen tile at (X, Y) of an SW x SH screen, appended
    // to the main display list; MASK null draws without a mask.
    void RenderTile(int x, int y, int sw, int sh, x_bitmap& target, x_bitmap* mask, u32 depth) const;
};
