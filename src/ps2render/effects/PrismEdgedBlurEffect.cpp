/*
 * Stacks shrinking copies of the picture on the viewport's centre, so that the rim of each larger
 * copy shows around the next. PostRender copies the screen, turns blending and depth off and
 * passes the screen window to Display, which draws from the largest sprite to the smallest. That
 * order is needed, since a later copy covers the middle of the earlier ones.
 */
#include "ps2render/effects/PrismEdgedBlurEffect.h"

#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"

#include <new>

CPrismEdgedBlurEffect* CPrismEdgedBlurEffect::Alloc() { return new (std::nothrow) CPrismEdgedBlurEffectPS2; }

void CPrismEdgedBlurEffectPS2::PostRender(CRenderProxy*, view* v)
{
    if (!v)
        return;
    const CScreenWindow w = ScreenWindow(*v);
    ActivateDefaultMaterial(true);
    DRAW_SetMode(DRAW_MODE);
    if (!CopyScreen(0, 1.0f, 1.0f, 1.0f, 1.0f))
        return;
    // Each copy replaces what is under it.
    const s32 blendWas = g_PS2_ENG_SetAlphaBlendEnable;
    ENG_SetAlphaBlendEnable(0);
    // The sprites share one depth, so with depth off the drawing order alone decides what shows.
    ENG_SetZEnable(0);
    ActivateFullScreenView(*v);
    Display(w.ul, w.vt, w.ur, w.vb, w.width, w.height, w.xl, w.yt);
    ENG_SetAlphaBlendEnable(blendWas);
    EndScreenCopy();
}

void CPrismEdgedBlurEffectPS2::Display(float ul, float vt, float ur, float vb, float width, float height, float xl,
                                       float yt)
{
    const float cx = xl + width / 2.0f, cy = yt + height / 2.0f;
    // Each pass shrinks the sprite by a sixteenth of 0.4 of the first size,
    // and insets the copy window by a sixteenth of 0.1 of the first window.
    const float stepW = (width - 0.6f * width) / float(PASSES);
    // The steps come from the first size and stay constant. At a width of 640 each pass is 16
    // narrower, leaving 8 pixels of the last one visible on each side; the sixteenth sprite is 400
    // wide.
    const float stepH = (height - 0.6f * height) / float(PASSES);
    const float stepU = 0.1f * (ur - ul) / float(PASSES);
    const float stepV = 0.1f * (vb - vt) / float(PASSES);
    const u8    r = ColourByte(m_Red), g = ColourByte(m_Green), b = ColourByte(m_Blue);
    float       w = width, h = height;
    for (int k = 0; k < PASSES; ++k)
    {
        const float strength = k == 0 ? 1.0f : k == PASSES - 1 ? 0.95f : 0.7f;
        DRAW_SpriteUV(cx - w / 2.0f, cy - h / 2.0f, 1.0f, w, h, ul, vt, ur, vb, color(r, g, b, ColourByte(strength)));
        w -= stepW;
        h -= stepH;
        ul += stepU;
        vt += stepV;
        ur -= stepU;
        vb -= stepV;
    }
}
