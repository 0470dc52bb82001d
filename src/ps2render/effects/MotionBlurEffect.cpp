/*
 * Mixes the picture on display into the frame being drawn, which leaves a trail behind moving
 * things. PostRender copies the front buffer at half strength, sets a blend that adds a fixed
 * share of the frame to that copy, and has Display draw the copy as one quad over the viewport.
 * The blend must be set between CopyScreen and Display.
 */
#include "ps2render/effects/MotionBlurEffect.h"

#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"

#include <new>

CMotionBlurEffect* CMotionBlurEffect::Alloc() { return new (std::nothrow) CMotionBlurEffectPS2; }

CMotionBlurEffectPS2::~CMotionBlurEffectPS2() { PS2_VRAM_Reserve(0, 0, 0, 0); }

void CMotionBlurEffectPS2::PostRender(CRenderProxy*, view* v)
{
    if (!v)
        return;
    const CScreenWindow w = ScreenWindow(*v);
    ActivateDefaultMaterial(false);
    DRAW_SetMode(DRAW_MODE);
    // The picture on screen, at half strength, is what is laid over.
    if (!CopyScreen(COPY_FRONT_BUFFER, 0.5f, 0.5f, 0.5f, 1.0f))
        return;
    // The copy sets its own blend: this one goes after it. Output = copy +
    // 31/128 of the frame buffer.
    const s32 blendWas = g_PS2_ENG_SetAlphaBlendEnable;
    ENG_SetAlphaBlendEnable(1);
    // The GS blends as (A - B) * C + D, here frame * 31/128 + copy. A displayed value of 200 is
    // copied as 100; over a frame value of 80 the result is 100 + 19 = 119.
    RenderState::Set(RenderState::BlendA, RenderState::DestColour);
    RenderState::Set(RenderState::BlendB, RenderState::Zero);
    RenderState::Set(RenderState::BlendC, RenderState::FixedAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, FRAME_KEPT);
    RenderState::Apply();
    Display(w.ul, w.vt, w.ur, w.vb, w.width, w.height, w.xl, w.yt);
    ENG_SetAlphaBlendEnable(blendWas);
    EndScreenCopy();
}

void CMotionBlurEffectPS2::Display(float ul, float vt, float ur, float vb, float width, float height, float xl,
                                   float yt)
{
    const float   xr = xl + width, yb = yt + height;
    const vector3 pos[6] = {vector3(xl, yt, 1.0f), vector3(xr, yt, 1.0f), vector3(xr, yb, 1.0f),
                            vector3(xl, yt, 1.0f), vector3(xr, yb, 1.0f), vector3(xl, yb, 1.0f)};
    const vector2 uv[6]  = {vector2(ul, vt), vector2(ur, vt), vector2(ur, vb),
                            vector2(ul, vt), vector2(ur, vb), vector2(ul, vb)};
    // White vertices, because the copy already carries its half strength.
    const color   white(255, 255, 255, 255);
    const color   col[6] = {white, white, white, white, white, white};
    DRAW_2DTriangles(6, pos, col, uv, nullptr, 0);
}
