/*
 * Softens the picture by drawing it over itself as one batch of slightly shifted, low-alpha quads.
 * PostRender compares the view's viewport and the shared alpha with those of the last build, has
 * ComputeVertexData refill the static arrays if one differs, then copies the screen and draws the
 * batch. Because the arrays and the last-built values are static too, a rebuild for one filter
 * serves the others. The batch is drawn only after CopyScreen succeeds, and EndScreenCopy then
 * closes the copy.
 */
#include "ps2render/effects/GaussianFilterEffect.h"

#include "base/x_bitmap.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"

#include <new>

f32     CGaussianFilterEffect::m_alpha = 0.11f;
vector3 CGaussianFilterEffect::m_vPosition[VERTICES];
vector2 CGaussianFilterEffect::m_uvs[VERTICES];
color   CGaussianFilterEffect::m_colors[VERTICES];
vector3 CGaussianFilterEffect::m_vNormals[VERTICES];
s32     CGaussianFilterEffect::m_lastViewportX0 = 0;
s32     CGaussianFilterEffect::m_lastViewportY0 = 0;
s32     CGaussianFilterEffect::m_lastViewportX1 = 0;
s32     CGaussianFilterEffect::m_lastViewportY1 = 0;
f32     CGaussianFilterEffect::m_lastAlpha      = 0.0f;
// The diagonal neighbours twice each and the centre once; the straight
// neighbours not at all.
const s16 CGaussianFilterEffect::m_screenXOffset[COPIES] = {-1, -1, -1, -1, 0, 1, 1, 1, 1};
const s16 CGaussianFilterEffect::m_screenYOffset[COPIES] = {-1, 1, -1, 1, 0, 1, -1, 1, -1};

CGaussianFilterEffect::CGaussianFilterEffect(float alpha)
{
    // Filters that already exist pick this up as well: PostRender finds it different from
    // m_lastAlpha and rebuilds the colours.
    m_alpha = alpha;
    for (vector3& n : m_vNormals)
        n = vector3(0.0f, 0.0f, 1.0f);
}

CGaussianFilterEffect* CGaussianFilterEffect::Alloc(float alpha)
{
    return new (std::nothrow) CGaussianFilterEffect(alpha);
}

void CGaussianFilterEffect::ComputeVertexData() const
{
    const x_bitmap* target = ENG_GetRenderTarget();
    const f32       tw     = target ? f32(target->GetLevelWidth(0)) : 0.0f;
    const f32       th     = target ? f32(target->GetLevelHeight(0)) : 0.0f;
    const f32       l = f32(m_lastViewportX0), t = f32(m_lastViewportY0);
    const f32       r = f32(m_lastViewportX1), b = f32(m_lastViewportY1);
    f32             ul = 0, ur = 0, vt = 0, vb = 0;
    // With no target, or an empty one, the UVs stay 0 and nothing is divided by zero. On a target
    // 640 wide, a viewport from 0 to 320 gives ul = 0 and ur = 0.5.
    if (tw > 0.0f && th > 0.0f)
    {
        ul = l / tw;
        ur = r / tw;
        vt = t / th;
        vb = b / th;
    }
    const color c(196, 196, 196, ColourByte(m_alpha));
    for (int k = 0; k < COPIES; ++k)
    {
        const f32     dx = m_screenXOffset[k], dy = m_screenYOffset[k];
        const vector3 p[6] = {vector3(l + dx, t + dy, 1.0f), vector3(r + dx, t + dy, 1.0f),
                              vector3(r + dx, b + dy, 1.0f), vector3(l + dx, t + dy, 1.0f),
                              vector3(r + dx, b + dy, 1.0f), vector3(l + dx, b + dy, 1.0f)};
        const vector2 q[6] = {vector2(ul, vt), vector2(ur, vt), vector2(ur, vb),
                              vector2(ul, vt), vector2(ur, vb), vector2(ul, vb)};
        for (int j = 0; j < 6; ++j)
        {
            // Copy k fills six entries from k * 6, so the unmoved copy 4 takes 24 to 29. The UVs
            // are the same in each copy; only the positions shift, which spreads the picture.
            m_vPosition[k * 6 + j] = p[j];
            m_uvs[k * 6 + j]       = q[j];
            m_colors[k * 6 + j]    = c;
        }
    }
}

void CGaussianFilterEffect::PostRender(CRenderProxy*, view* v)
{
    if (!v)
        return;
    int l, t, r, b;
    v->GetViewport(l, t, r, b);
    if (l != m_lastViewportX0 || t != m_lastViewportY0 || r != m_lastViewportX1 || b != m_lastViewportY1 ||
        m_alpha != m_lastAlpha)
    {
        // Stored before the call, since ComputeVertexData reads the viewport from these fields and
        // takes no arguments.
        m_lastViewportX0 = l;
        m_lastViewportY0 = t;
        m_lastViewportX1 = r;
        m_lastViewportY1 = b;
        m_lastAlpha      = m_alpha;
        ComputeVertexData();
    }
    ActivateDefaultMaterial(true);
    if (!CopyScreen(COPY_KEEP_TARGET, 1.0f, 1.0f, 1.0f, 1.0f))
        return;
    const u32 modeWas  = s_DrawMode;
    const s32 blendWas = g_PS2_ENG_SetAlphaBlendEnable;
    DRAW_SetMode(DRAW_MODE);
    ENG_SetAlphaBlendEnable(1);
    DRAW_2DTriangles(VERTICES, m_vPosition, m_colors, m_uvs, m_vNormals, 0);
    DRAW_SetMode(modeWas);
    ENG_SetAlphaBlendEnable(blendWas);
    EndScreenCopy();
}
