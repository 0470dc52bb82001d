/*
 * Blurs the picture around its centre by laying rotated copies of it over the frame. PostRender
 * copies the screen, sets a source-alpha blend and hands the screen window to Display, which
 * builds the copies and draws them in one batch. The quads all cover the same area; the rotation
 * is in the UVs, so the picture turns while its outline stays put.
 */
#include "ps2render/effects/RadialBlurEffect.h"

#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/RenderState.h"

#include <cmath>
#include <new>

CRadialBlurEffect* CRadialBlurEffect::Alloc() { return new (std::nothrow) CRadialBlurEffectPS2; }

void CRadialBlurEffectPS2::PostRender(CRenderProxy*, view* v)
{
    if (!v)
        return;
    const CScreenWindow w = ScreenWindow(*v);
    ActivateDefaultMaterial(false);
    DRAW_SetMode(DRAW_MODE);
    if (!CopyScreen(0, 1.0f, 1.0f, 1.0f, 1.0f))
        return;
    const s32 blendWas = g_PS2_ENG_SetAlphaBlendEnable;
    // Gives (source - frame) * source alpha + frame, so each copy is mixed with the result of
    // those before it.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::DestColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::DestColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
    RenderState::Apply();
    ENG_SetAlphaBlendEnable(1);
    ENG_SetAlphaBlendFunc(qblendfunc(3));
    ActivateFullScreenView(*v);
    Display(w.ul, w.vt, w.ur, w.vb, w.width, w.height, w.xl, w.yt);
    ENG_SetAlphaBlendEnable(blendWas);
    EndScreenCopy();
}

void CRadialBlurEffectPS2::Display(float ul, float vt, float ur, float vb, float width, float height, float xl,
                                   float yt)
{
    // Whole pixels, halved towards zero.
    const int   hw = int(width) / 2, hh = int(height) / 2;
    const float cx = xl + float(hw), cy = yt + float(hh);
    const float uc = (ul + ur) / 2.0f, vc = (vt + vb) / 2.0f;
    const float du = (ur - ul) / 2.0f, dv = (vb - vt) / 2.0f;
    // The corners of the two triangles of a quad, as signs.
    static const int kCorner[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
    const color      c(ColourByte(m_Red), ColourByte(m_Green), ColourByte(m_Blue), ALPHA);
    vector3          pos[COPIES * 6];
    vector2          uv[COPIES * 6];
    color            col[COPIES * 6];
    for (int i = 0; i < COPIES; ++i)
    {
        const float a  = Angle(i) * 3.14159265f / 180.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        for (int j = 0; j < 6; ++j)
        {
            const int   n  = i * 6 + j;
            const float ox = float(kCorner[j][0]) * du, oy = float(kCorner[j][1]) * dv;
            pos[n] = vector3(cx + float(kCorner[j][0] * hw), cy + float(kCorner[j][1] * hh), 0.0f);
            // Turns the corner's offset from the window centre by the copy's angle. In a 0 to 1
            // window at 90 degrees, corner (1, 1) has offset (0.5, 0.5) and samples (0, 1); at 0
            // degrees it samples (1, 1).
            uv[n]  = vector2(uc + ca * ox - sa * oy, vc + ca * oy + sa * ox);
            col[n] = c;
        }
    }
    DRAW_2DTriangles(COPIES * 6, pos, col, uv, nullptr, 1);
}
