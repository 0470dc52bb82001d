/*
 * Distorts the finished picture by copying the back buffer into the offscreen texture and drawing
 * it back over itself as a grid of textured triangles. The constructor gives each grid point a
 * random swing and allocates the vertex arrays that every later draw refills. PostRender first
 * steps the swings with Simulation, then makes the copy, sets the draw states and calls Display.
 * Display turns the points' angles and offsets into displaced UVs and expands the grid into
 * separate triangles. The copy has to come before the draw, because the draw overwrites the pixels
 * it was taken from.
 */
#include "ps2render/effects/WaterWarpEffect.h"

#include "base/x_bitmap.h"
#include "base/x_random.h"
#include "base/x_time.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/view.h"
#include "render/OrderedRender.h"

#include <cmath>
#include <new>

namespace
{
constexpr float kWarpTwoPi    = 6.28318530718f;
constexpr u32   kWarpDrawMode = 0x05353333; // 2D, textured, blended (replaced below)

// A bitmap with mips is measured by its level 0, any other by its own size. Null gives 0, which
// the callers test before they divide by the result.
float WarpTextureSize(const x_bitmap* b, bool width)
{
    if (!b)
        return 0.0f;
    if (b->m_NMips > 0)
        return float(width ? b->GetLevelWidth(0) : b->GetLevelHeight(0));
    return float(width ? b->m_Width : b->m_Height);
}
} // namespace

CWaterWarpEffect* CWaterWarpEffect::Alloc() { return new (std::nothrow) CWaterWarpEffectPS2; }

// Random ranges are nested: each point first draws its own angle range (0 to pi) and offset limit
// (0.015 to 0.03 at the default amplitude), then its start values and speeds inside them. With the
// scales at 0.5 a point turns by at most pi / 2 radians a second, and its offset moves by at most
// half its limit a second.
CWaterWarpEffect::CWaterWarpEffect()
{
    x_srand(int(unsigned(x_GetTime())));
    m_pPoints = new WarpPoint[size_t(m_PointsAcross * m_PointsDown)];
    for (int i = m_PointsAcross * m_PointsDown - 1; i >= 0; --i)
    {
        WarpPoint& p     = m_pPoints[i];
        p.m_AngleRange   = x_frand(0.0f, kWarpTwoPi * 0.5f);
        p.m_OffsetLimit  = x_frand(0.5f * m_Amplitude, m_Amplitude);
        p.m_Angle        = x_frand(-p.m_AngleRange, p.m_AngleRange);
        p.m_Offset       = x_frand(-p.m_OffsetLimit, p.m_OffsetLimit);
        p.m_AngularSpeed = m_WarpScales[0] * x_frand(-p.m_AngleRange, p.m_AngleRange);
        p.m_Velocity     = m_WarpScales[1] * x_frand(-p.m_OffsetLimit, p.m_OffsetLimit);
        // Starting at 0 makes the offset ease in over the first second instead of moving at full
        // speed at once.
        p.m_Ramp         = 0.0f;
    }
    m_pGridPositions = new vector3[size_t(m_PointCount)];
    m_pGridUVs       = new vector2[size_t(m_PointCount)];
    m_pGridColours   = new color[size_t(m_PointCount)];
    // The triangles share no vertices, so each cell takes six entries: 9 cells make 54, against
    // the 16 shared grid points above.
    m_pPositions     = new vector3[size_t(m_CellCount * 6)];
    m_pUVs           = new vector2[size_t(m_CellCount * 6)];
    m_pColours       = new color[size_t(m_CellCount * 6)];
}

CWaterWarpEffect::~CWaterWarpEffect()
{
    delete[] m_pPoints;
    delete[] m_pGridPositions;
    delete[] m_pGridUVs;
    delete[] m_pGridColours;
    delete[] m_pPositions;
    delete[] m_pUVs;
    delete[] m_pColours;
}

void CWaterWarpEffect::Simulation()
{
    const float dt = Time();
    for (int i = 0; i < m_PointsAcross * m_PointsDown; ++i)
    {
        WarpPoint& p = m_pPoints[i];
        // Wrapping by a whole turn leaves the sine and cosine in Display unchanged and keeps the
        // angle from growing without end.
        p.m_Angle += p.m_AngularSpeed * dt;
        if (p.m_Angle > kWarpTwoPi)
            p.m_Angle -= kWarpTwoPi;
        else if (p.m_Angle < -kWarpTwoPi)
            p.m_Angle += kWarpTwoPi;
        // The ramp is applied before it is raised, so in the frame after a turn the offset does
        // not move. With a limit of 0.02, an offset of 0.0201 is set back to 0.02 with the
        // velocity reversed. The next frame still finds 0.02, but velocity and offset now have
        // opposite signs and no second turn follows.
        p.m_Offset += p.m_Velocity * p.m_Ramp * dt;
        if (p.m_Ramp < 1.0f)
        {
            p.m_Ramp += dt;
            if (p.m_Ramp > 1.0f)
                p.m_Ramp = 1.0f;
        }
        // At the limit the point turns and starts slowly again. Only while
        // it moves outwards: a point just turned sits on its limit for a
        // frame and must not turn back.
        if (std::fabs(p.m_Offset) >= p.m_OffsetLimit && p.m_Velocity * p.m_Offset >= 0.0f)
        {
            p.m_Velocity = -p.m_Velocity;
            p.m_Ramp     = 0.0f;
            p.m_Offset   = p.m_Offset <= 0.0f ? -p.m_OffsetLimit : p.m_OffsetLimit;
        }
    }
}

CWaterWarpEffectPS2::CWaterWarpEffectPS2() : m_pRenderTarget(ENG_GetRenderTarget()) {}

void CWaterWarpEffectPS2::PostRender(CRenderProxy*, view* v)
{
    // The points move on even when the tests below stop the draw, so the wobble does not depend on
    // whether it was shown.
    Simulation();
    x_bitmap* target = COrderedRender::GetOffscreenRenderTarget();
    if (!v || !target)
        return;
    PS2_VRAM_SendClampRegsForShadows();
    DRAW_SetMode(kWarpDrawMode);
    PS2_VRAM_SetRawModeOn(0);
    PS2_VRAM_RegisterRawTexture(target);
    VRAM_BackbufferToTexture(*target, 1.0f, 1.0f, 1.0f, 1.0f);
    PS2_VRAM_SetRawTexture(target, 0);

    // The copy replaces what is in the frame buffer.
    RenderState::Set(RenderState::ZTestEnable, RenderState::Disable);
    // The blend is (A - B) * C + D. With A and B both the source colour the product is zero
    // whatever the alpha, and D leaves the source colour itself.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
    RenderState::Apply();
    ENG_SetZEnable(0);

    int l, t, r, b;
    v->GetViewport(l, t, r, b);
    const x_bitmap* current = ENG_GetRenderTarget();
    const float     tw      = WarpTextureSize(current, true);
    const float     th      = WarpTextureSize(current, false);
    // The sizes are divisors for the UV window below, so a missing or empty target ends the draw
    // here.
    if (tw <= 0.0f || th <= 0.0f)
        return;
    const float xl = float(l), yt = float(t), xr = float(r), yb = float(b);

    // Drawn over the whole render area.
    view* active = ENG_GetActiveView();
    // A copy by value, taken before the active view is replaced, so that the old one can be put
    // back after Display.
    view  previous;
    if (active)
        previous = *active;
    view full = *v;
    int  rw, rh;
    ENG_GetResolution(rw, rh);
    full.SetViewport(0, 0, rw, rh);
    ENG_SetActiveView(full);
    Display(xl / tw, yt / th, xr / tw, yb / th, xr - xl, yb - yt, xl, yt);
    if (active)
        ENG_SetActiveView(previous);
}

void CWaterWarpEffectPS2::Display(float ul, float vt, float ur, float vb, float width, float height, float xl, float yt)
{
    const float cellW = width / float(m_CellsAcross), cellH = height / float(m_CellsDown);
    // Inset by the amplitude, so that a displaced UV stays inside the copy.
    const float u0 = ul + m_Amplitude, v0 = vt + m_Amplitude;
    // For a window of 0 to 1 and an amplitude of 0.03 the grid runs from 0.03 to 0.97 in steps of
    // about 0.313. Simulation holds each offset within its limit, so the outermost UVs reach 0 and
    // 1 at most.
    const float du = (ur - m_Amplitude - u0) / float(m_CellsAcross);
    const float dv = (vb - m_Amplitude - v0) / float(m_CellsDown);
    for (int row = 0; row < m_PointsDown; ++row)
        for (int k = 0; k < m_PointsAcross; ++k)
        {
            const int        i  = row * m_PointsAcross + k;
            const WarpPoint& p  = m_pPoints[i];
            m_pGridPositions[i] = vector3(xl + float(k) * cellW, yt + float(row) * cellH, 1.0f);
            m_pGridUVs[i]       = vector2(u0 + float(k) * du + p.m_Offset * std::cos(p.m_Angle),
                                          v0 + float(row) * dv + p.m_Offset * std::sin(p.m_Angle));
            m_pGridColours[i]   = color(m_Color[0], m_Color[1], m_Color[2], 64);
        }

    // Each cell's six corners, their UVs pulled half a texel inwards.
    const x_bitmap* target     = COrderedRender::GetOffscreenRenderTarget();
    const float     texWidth   = WarpTextureSize(target, true);
    const float     h          = texWidth > 0.0f ? 0.5f / texWidth : 0.0f;
    // Corners are (row, column) steps from the cell's top left point, while the pulls below are
    // (u, v). In row 1, column 2 the corner {1, 1} reads grid point (1 + 1) * 4 + 2 + 1 = 11.
    const int       at[6][2]   = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    const float     pull[6][2] = {{h, h}, {-h, h}, {-h, -h}, {h, h}, {-h, -h}, {h, -h}};
    int             out        = 0;
    for (int row = 0; row < m_CellsDown; ++row)
        for (int k = 0; k < m_CellsAcross; ++k)
            for (int c = 0; c < 6; ++c, ++out)
            {
                const int i       = (row + at[c][0]) * m_PointsAcross + k + at[c][1];
                m_pPositions[out] = m_pGridPositions[i];
                m_pColours[out]   = m_pGridColours[i];
                m_pUVs[out]       = vector2(m_pGridUVs[i].x + pull[c][0], m_pGridUVs[i].y + pull[c][1]);
            }
    DRAW_2DTriangles(m_CellCount * 6, m_pPositions, m_pColours, m_pUVs, nullptr, 1);
}
