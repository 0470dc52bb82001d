// The level blur. Each tile of the screen is copied into the offscreen
// target as the average of four copies shifted by three pixels, the mask
// (when there is one) goes into the target's alpha, and the tile is blended
// back over the frame only where the stored depth lies beyond the focus
// distance. The tiles overlap by 16 pixels so that the shifted copies never
// sample outside the tile where it reaches the screen.
#include "ps2render/effects/BlurEffect.h"

#include "base/x_bitmap.h"
#include "base/x_math.h"
#include "data/GameServices.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/view.h"
#include "render/MaterialManager.h"
#include "render/OrderedRender.h"

#include <cmath>

namespace
{
// GS fixed point: 12.4.
constexpr int FIX = 16;
// The frame buffer's drawing origin for a 640 x 448 frame.
constexpr int FRAME_ORIGIN_X = 1728;
constexpr int FRAME_ORIGIN_Y = 1824;
// The target's drawing origin, as the raw render target places it.
constexpr int TARGET_CENTRE = 2048;
constexpr int OVERLAP       = 8;

// ALPHA fields.
constexpr u64 BLEND_CS = 0, BLEND_CD = 1, BLEND_ZERO = 2;
constexpr u64 BLEND_AS = 0, BLEND_FIX = 2;
// TEST: alpha test off, depth test on with ALWAYS, or with GREATER.
constexpr u64 TEST_Z_ALWAYS  = 0x30002;
constexpr u64 TEST_Z_GREATER = 0x70002;

constexpr u64 PRIM_STRIP_FLAT     = 0x10C;
constexpr u64 PRIM_SPRITE_BLENDED = 0x15E;
constexpr u64 PRIM_STRIP_TEXTURED = 0x15C;

u64 Tex0(u64 tbp, u64 tbw, u64 tw, u64 th, u64 tcc)
{
    // PSMCT32, TFX MODULATE.
    return (tbp & 0x3FFF) | (tbw & 63) << 14 | (tw & 15) << 26 | (th & 15) << 30 | (tcc & 1) << 34;
}
u64 RegionClamp(u64 minu, u64 maxu, u64 minv, u64 maxv)
{
    return 2ull | 2ull << 2 | (minu & 0x3FF) << 4 | (maxu & 0x3FF) << 14 | (minv & 0x3FF) << 24 | (maxv & 0x3FF) << 34;
}
u64 Xy(int x, int y, u32 z = 0) { return GS_SetXyz2(u64(x * FIX), u64(y * FIX), z); }
u64 Uv(int u, int v) { return GS_SetUv(u64(u * FIX), u64(v * FIX)); }

struct Writer
{
    u64* q;
    void operator()(u64 value, u64 reg)
    {
        q[0] = value;
        q[1] = reg;
        q += 2;
    }
};
} // namespace

CBlurEffect::~CBlurEffect() { ReleaseMask(); }

// Material 0 belongs to someone else: 0 means no mask here.
void CBlurEffect::ReleaseMask()
{
    if (m_maskMaterial != 0 && g_pMaterialManager)
        g_pMaterialManager->DeleteMaterial(m_maskMaterial);
    m_maskMaterial = 0;
}

void CBlurEffect::SetData(float distance, float fadeIn, float fadeOut, float hold, int changeMask, const char* mask)
{
    if (changeMask)
    {
        ReleaseMask();
        if (mask && mask[0] && g_pMaterialManager)
            m_maskMaterial =
                g_pMaterialManager->LoadImageFile(GameServices::DataFileName(mask), nullptr, nullptr, 0, -1);
    }
    if (fadeIn >= 0.0f)
    {
        m_timer = 0.0f;
        if (m_strength >= 1.0f && fadeIn == 0.0f)
        {
            m_fadeInTime    = -1.0f;
            m_startStrength = 1.0f;
        }
        else
        {
            m_fadeInTime    = fadeIn;
            m_startStrength = m_strength;
        }
        m_fadeOutTime = fadeOut;
        m_holdTime    = hold;
    }
    else if (fadeOut >= 0.0f)
    {
        m_timer         = 0.0f;
        m_fadeInTime    = -1.0f;
        m_fadeOutTime   = fadeOut;
        m_holdTime      = -1.0f;
        m_startStrength = m_strength;
    }
    if (distance >= 0.0f && distance != m_focusDistance)
        m_focusDistance = distance;
}

void CBlurEffect::Update(float dt)
{
    if (m_timer < 0.0f)
        return;
    m_timer += dt;
    if (m_fadeInTime >= 0.0f)
    {
        // A phase of length 0 is over at once, even in a frame of time 0.
        if (m_fadeInTime > 0.0f && m_timer <= m_fadeInTime)
            m_strength = m_startStrength + m_timer * (1.0f - m_startStrength) / m_fadeInTime;
        else
        {
            m_strength = m_startStrength = 1.0f;
            m_fadeInTime                 = -1.0f;
            m_timer                      = 0.0f;
        }
        return;
    }
    if (m_holdTime >= 0.0f)
    {
        if (m_timer > m_holdTime)
        {
            m_holdTime      = -1.0f;
            m_timer         = 0.0f;
            m_startStrength = m_strength;
            if (m_fadeOutTime < 0.0f)
                m_fadeOutTime = 0.0f;
        }
        return;
    }
    if (m_fadeOutTime >= 0.0f)
    {
        if (m_fadeOutTime > 0.0f && m_timer <= m_fadeOutTime)
            m_strength = m_startStrength - m_timer * m_startStrength / m_fadeOutTime;
        else
        {
            m_strength    = 0.0f;
            m_fadeOutTime = -1.0f;
            m_holdTime    = -1.0f;
            m_timer       = -1.0f;
        }
    }
}

float CBlurEffect::GetProjectionZCoordinateFromWorldZDist(float distance)
{
    view* v = ENG_GetActiveView();
    if (!v)
        return 0.0f;
    matrix4 v2w, w2s;
    v->GetV2WMatrix(v2w);
    ENG_GetW2S(w2s);
    const vector3 p = v2w.GetRow(3) + v2w.GetRow(2) * distance;
    const float   z = p.x * w2s.m[0][2] + p.y * w2s.m[1][2] + p.z * w2s.m[2][2] + w2s.m[3][2];
    const float   w = p.x * w2s.m[0][3] + p.y * w2s.m[1][3] + p.z * w2s.m[2][3] + w2s.m[3][3];
    // The far limit of the depth range rather than a division by zero.
    if (w == 0.0f)
        return 0.0f;
    return z / w;
}

unsigned int CBlurEffect::DimensionToLog2(unsigned int n)
{
    unsigned int log = 0;
    while (n >= 2)
    {
        n >>= 1;
        ++log;
    }
    return log;
}

void CBlurEffect::Render()
{
    x_bitmap* target = COrderedRender::GetOffscreenRenderTarget();
    if (m_strength <= 0.0f || !target)
        return;
    const int tw = target->GetLevelWidth(0), th = target->GetLevelHeight(0);
    // Tiles step by the target less the overlap: a target this small would
    // never move on.
    if (tw <= 2 * OVERLAP || th <= 2 * OVERLAP)
        return;
    float z = GetProjectionZCoordinateFromWorldZDist(m_focusDistance);
    if (!(z >= 0.25f))
        z = 0.25f;
    const u32 depth = u32(z) * 16u;

    PS2_VRAM_SetRawModeOn(0);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    RenderState::Apply();
    int sw = 640, sh = 448;
    ENG_GetResolution(sw, sh);

    x_bitmap* mask = nullptr;
    if (m_maskMaterial != 0 && g_pMaterialManager)
        mask = g_pMaterialManager->GetTextureFromMaterial(m_maskMaterial, 0);

    for (int y = 0, stepY = th - OVERLAP; y < sh; y += stepY, stepY = th - 2 * OVERLAP)
        for (int x = 0, stepX = tw - OVERLAP; x < sw; x += stepX, stepX = tw - 2 * OVERLAP)
            RenderTile(x, y, sw, sh, *target, mask, depth);

    PS2_VRAM_SetRawModeOff();
    VRAM_SetWrapMode(1, 1);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Enable);
    RenderState::Apply();
}

void CBlurEffect::RenderTile(int x, int y, int sw, int sh, x_bitmap& target, x_bitmap* mask, u32 depth) const
{
    const int  tw = target.GetLevelWidth(0), th = target.GetLevelHeight(0);
    const int  sx = x > 0 ? x - OVERLAP : 0, sy = y > 0 ? y - OVERLAP : 0;
    const bool rightEdge = sx + tw >= sw, bottomEdge = sy + th >= sh;
    const int  w = rightEdge ? sw - sx : tw, h = bottomEdge ? sh - sy : th;
    const int  left = x > 0 ? OVERLAP : 0, right = rightEdge ? 0 : OVERLAP;
    const int  top = y > 0 ? OVERLAP : 0, bottom = bottomEdge ? 0 : OVERLAP;
    const int  visibleW = w - left - right, visibleH = h - top - bottom;
    const int  x0 = TARGET_CENTRE - tw / 2, y0 = TARGET_CENTRE - th / 2;
    const s32  address = s_PS2_VRAM_FindOrRegisterRawTexture(&target);

    PS2_VRAM_SetRawRenderTarget(&target);

    // 1: the target cleared.
    {
        Writer    put{PS2_AddAdPacket(DList, 8, false)};
        const int hw = tw / 2, hh = th / 2;
        put(0, GS_TEXFLUSH);
        put(PRIM_STRIP_FLAT, GS_PRIM);
        put(TEST_Z_ALWAYS, GS_TEST_1);
        put(GS_SetRgbaq(0, 0, 0, 128), GS_RGBAQ);
        put(Xy(TARGET_CENTRE - hw, TARGET_CENTRE - hh), GS_XYZ2);
        put(Xy(TARGET_CENTRE - hw, TARGET_CENTRE + hh), GS_XYZ2);
        put(Xy(TARGET_CENTRE + hw, TARGET_CENTRE - hh), GS_XYZ2);
        put(Xy(TARGET_CENTRE + hw, TARGET_CENTRE + hh), GS_XYZ2);
    }

    // 2: four copies of the tile, each shifted three pixels, a quarter each.
    {
        Writer    put{PS2_AddAdPacket(DList, 21, false)};
        const u64 back = PS2FRAMEBUFF_GetOddEven() ? 4480 : 0;
        put(Tex0(back, u64(sw / 64), 10, 10, 0), GS_TEX0_1);
        put(GS_SetAlpha(BLEND_CS, BLEND_ZERO, BLEND_FIX, BLEND_CD, 32), GS_ALPHA_1);
        put(RegionClamp(u64(sx), u64(sx + w), u64(sy), u64(sy + h)), GS_CLAMP_1);
        put(PRIM_SPRITE_BLENDED, GS_PRIM);
        put(GS_SetRgbaq(128, 128, 128, 128), GS_RGBAQ);
        for (int k = 0; k < 4; ++k)
        {
            const float a  = float(k) * 3.14159265f / 2.0f;
            const int   ox = int(3.0f * std::sin(a)), oy = int(3.0f * std::cos(a));
            put(Uv(sx, sy), GS_UV);
            put(Xy(x0 + ox, y0 + oy), GS_XYZ2);
            put(Uv(sx + w, sy + h), GS_UV);
            put(Xy(x0 + ox + w, y0 + oy + h), GS_XYZ2);
        }
    }

    // 3: the mask into the target's alpha, the image turned a quarter turn.
    if (mask)
    {
        VRAM_Activate(*mask);
        const int mw = mask->GetLevelWidth(0), mh = mask->GetLevelHeight(0);
        const int minU = y * mw / sh, maxU = (y + visibleH) * mw / sh;
        const int minV = mh - (x + visibleW) * mh / sw, maxV = mh - x * mh / sw;
        const int l = x0 + left, r = l + visibleW, t = y0 + top, b = t + visibleH;
        const u8  alpha = u8(s32(128.0f * m_strength));
        Writer    put{PS2_AddAdPacket(DList, 14, false)};
        put(GS_SetFrame(u64(address / 32), u64(tw / 64), 0, 0x00FFFFFF), GS_FRAME_1);
        put(GS_SetAlpha(BLEND_CD, BLEND_ZERO, BLEND_AS, BLEND_ZERO, 0), GS_ALPHA_1);
        put(TEST_Z_ALWAYS, GS_TEST_1);
        put(RegionClamp(u64(minU), u64(maxU), u64(minV), u64(maxV)), GS_CLAMP_1);
        put(PRIM_STRIP_TEXTURED, GS_PRIM);
        put(GS_SetRgbaq(128, 128, 128, alpha), GS_RGBAQ);
        put(Uv(minU, maxV), GS_UV);
        put(Xy(l, t), GS_XYZ2);
        put(Uv(maxU, maxV), GS_UV);
        put(Xy(l, b), GS_XYZ2);
        put(Uv(minU, minV), GS_UV);
        put(Xy(r, t), GS_XYZ2);
        put(Uv(maxU, minV), GS_UV);
        put(Xy(r, b), GS_XYZ2);
    }

    // 4: the tile's inner part blended over the frame beyond the focus depth.
    PS2_VRAM_SetRawRenderTarget(PS2_VRAM_RAW_FRAMEBUFFER, 0, 0);
    {
        Writer    put{PS2_AddAdPacket(DList, 10, false)};
        const u64 fix = mask ? 0 : u64(s32(128.0f * m_strength));
        put(Tex0(u64(address), u64(tw / 64), DimensionToLog2(unsigned(tw)), DimensionToLog2(unsigned(th)),
                 mask ? 1 : 0),
            GS_TEX0_1);
        put(GS_SetAlpha(BLEND_CS, BLEND_CD, mask ? BLEND_AS : BLEND_FIX, BLEND_CD, fix), GS_ALPHA_1);
        put(TEST_Z_GREATER, GS_TEST_1);
        put(RegionClamp(u64(left), u64(w - right), u64(top), u64(h - bottom)), GS_CLAMP_1);
        put(PRIM_SPRITE_BLENDED, GS_PRIM);
        put(GS_SetRgbaq(128, 128, 128, 128), GS_RGBAQ);
        put(Uv(left, top), GS_UV);
        put(Xy(x + FRAME_ORIGIN_X, y + FRAME_ORIGIN_Y, depth), GS_XYZ2);
        put(Uv(w - right, h - bottom), GS_UV);
        put(Xy(x + visibleW + FRAME_ORIGIN_X, y + visibleH + FRAME_ORIGIN_Y, depth), GS_XYZ2);
    }
}
