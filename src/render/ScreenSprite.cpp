/*
 * Loads images into a sprite's slots as materials and draws a slot as a scaled, anchored
 * rectangle. The short DrawTexture forms and Render fill in the sprite's own settings and pass on
 * to the full DrawTexture, which works in pixels under a full-screen viewport. Between
 * StartFastDraw and EndFastDraw, static state shared by all sprites lets a draw skip material,
 * mode and wrap changes already in force; outside such a batch each draw sets its state and puts
 * the defaults back.
 */
#include "render/ScreenSprite.h"

#include "base/x_printf.h"
#include "data/GameServices.h"
#include "debug/GameProfilingCounters.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/view.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"
#include "render/RenderGameServices.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>

s32 CScreenSprite::m_ActiveTexture   = -1;
u8  CScreenSprite::m_FastDrawStarted = 0;
s32 CScreenSprite::m_WrapMode        = 0;

namespace
{
void ScreenSize(int& w, int& h)
{
    if (!RenderGameServices::ScreenSize(w, h))
        ENG_GetResolution(w, h);
}
} // namespace

CScreenSprite::CScreenSprite(int slots)
{
    Initialize();
    m_Textures.resize(slots > 0 ? (size_t)slots : 0);
}

// The sprite owns the material in each slot; -1 marks a slot that holds none.
CScreenSprite::~CScreenSprite()
{
    for (Texture& t : m_Textures)
        if (t.m_Material != -1 && g_pMaterialManager)
            g_pMaterialManager->DeleteMaterial(t.m_Material);
    m_Textures.clear();
    Initialize();
}

// Leaves the loaded textures alone but resets the batch state shared by all sprites. Creating,
// destroying or initialising any sprite inside a fast-draw batch therefore ends its shortcuts.
void CScreenSprite::Initialize()
{
    m_TextureIndex = -1;
    m_Time         = 0.0f;
    m_HotPoint     = TOP_LEFT;
    m_X = m_Y = 0.0f;
    m_ScaleX = m_ScaleY = 1.0f;
    m_Visible           = 1;
    m_UA = m_VA = 0.0f;
    m_UB = m_VB       = 1.0f;
    m_Alpha           = 1.0f;
    m_Color           = color(255, 255, 255, 255);
    m_Clamp           = 1;
    m_DrawnX          = 0;
    m_DrawnY          = 0;
    m_ActiveTexture   = -1;
    m_FastDrawStarted = 0;
    m_WrapMode        = 0;
}

void CScreenSprite::Render()
{
    if (m_Visible)
        DrawTexture((HotPoint)m_HotPoint, m_X, m_Y, m_TextureIndex, m_Alpha, m_ScaleX, m_ScaleY, 0);
}

// Draws even when m_Visible is 0, which only Render tests.
void CScreenSprite::DrawTexture(float alpha)
{
    DrawTexture((HotPoint)m_HotPoint, m_X, m_Y, m_TextureIndex, alpha, m_ScaleX, m_ScaleY, 0);
}

void CScreenSprite::DrawTexture(float x, float y, int texture, float alpha)
{
    DrawTexture((HotPoint)m_HotPoint, x, y, texture, alpha, m_ScaleX, m_ScaleY, 0);
}

bool CScreenSprite::Load(int slot, const char* fileName)
{
    if (slot < 0 || slot >= (int)m_Textures.size() || !fileName || !g_pMaterialManager)
        return false;
    char name[CMaterialManager::DATA_PATH_SIZE];
    RenderGameServices::DataFileName(fileName, nullptr, name);
    Texture& t      = m_Textures[(size_t)slot];
    int      width  = 0;
    int      height = 0;
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_SCREEN_SPRITE);
    const int material = g_pMaterialManager->LoadImageFile(name, &width, &height, 1, -1);
    if (width == 0 || height == 0)
        GameServices::LogWarning("0-sized texture: %s", fileName);
    // The old material goes even when the new load gave -1, so a failed load leaves the slot empty
    // rather than showing the earlier image.
    if (t.m_Material != -1)
        g_pMaterialManager->DeleteMaterial(t.m_Material);
    t.m_Material = material;
    CMaterialProfiler::ResetMaterialGroupType();
    t.m_Width  = width;
    t.m_Height = height;
    int w, h;
    ScreenSize(w, h);
    // The size at scale 1, as 128 pixels on a 512-wide screen give 0.25. Each later draw of the
    // slot rewrites it with its scale.
    t.m_WidthFraction  = w > 0 ? (float)width / (float)w : 0.0f;
    t.m_HeightFraction = h > 0 ? (float)height / (float)h : 0.0f;
    return material != -1;
}

bool CScreenSprite::ComputeHotPointOffset(int hotPoint, float& ox, float& oy)
{
    if (hotPoint < TOP_LEFT || hotPoint > BOTTOM_RIGHT)
    {
        Fatal("CScreenSprite::ComputePosition... hotPoint == '%d'???", hotPoint);
        ox = oy = 0.0f;
        return false;
    }
    // The nine anchors run row by row, three to a row. MIDDLE_RIGHT is 5: column 2 gives -1 and
    // row 1 gives -0.5, moving the sprite a full width left and half its height up.
    ox = -0.5f * (float)(hotPoint % 3);
    oy = -0.5f * (float)(hotPoint / 3);
    return true;
}

void CScreenSprite::DrawTexture(HotPoint hotPoint, float x, float y, int texture, float alpha, float scaleX,
                                float scaleY, int mode)
{
    if (texture < 0 || texture >= (int)m_Textures.size())
        return; // -1 draws nothing; no other slot exists
    Texture& t = m_Textures[(size_t)texture];
    int      W, H;
    ScreenSize(W, H);
    view* active = ENG_GetActiveView();
    view  saved;
    int   vx = 0, vy = 0, vr = W, vb = H;
    if (active)
    {
        saved = *active;
        saved.GetViewport(vx, vy, vr, vb);
    }
    // The sprite may reach outside the active viewport, so a full-screen one stands in for it;
    // every exit after this must put the saved view back.
    const bool replaced = active && (vx != 0 || vy != 0 || vr != W || vb != H);
    if (replaced)
    {
        view full = saved;
        full.SetViewport(0, 0, W, H);
        ENG_SetActiveView(full);
    }

    const float w      = scaleX * (float)t.m_Width;
    const float h      = scaleY * (float)t.m_Height;
    // Fractions count against the whole screen, then shift by the old viewport's corner: x 0.25 on
    // 512 pixels with a viewport starting at 100 gives 228.
    float       px     = x * (float)W + (float)vx;
    float       py     = y * (float)H + (float)vy;
    t.m_WidthFraction  = W > 0 ? w / (float)W : 0.0f;
    t.m_HeightFraction = H > 0 ? h / (float)H : 0.0f;
    float ox, oy;
    ComputeHotPointOffset(hotPoint, ox, oy);
    px += ox * w;
    py += oy * h;
    // A position or size from level data may be anything: a sprite that is
    // not a number, or lies wholly off the screen, draws nothing and keeps
    // its last drawn corner.
    const float left = std::min(px, px + w), right = std::max(px, px + w);
    const float top = std::min(py, py + h), bottom = std::max(py, py + h);
    if (!(left < (float)W && right > 0.0f && top < (float)H && bottom > 0.0f) || !std::isfinite(right - left) ||
        !std::isfinite(bottom - top))
    {
        if (replaced)
            ENG_SetActiveView(saved);
        return;
    }
    // The floor keeps a corner far to the left or above within s32 range: -1e12 is stored as
    // -16777216.
    m_DrawnX = (s32)std::max(px, -(float)(1 << 24));
    m_DrawnY = (s32)std::max(py, -(float)(1 << 24));
    ++GameProfiling::BrenholtDrawCounter.m_Used;
    GameProfiling::BrenholtDrawCounter.m_Current += 2;

    // In a batch, a run of sprites with one material activates it once, so the first one's m_Time
    // holds for the run.
    if (!(m_FastDrawStarted && t.m_Material == m_ActiveTexture))
    {
        if (g_pRenderManager)
            g_pRenderManager->ActivateMaterial(t.m_Material, m_Time, nullptr);
        m_ActiveTexture = t.m_Material;
    }
    if (!(m_FastDrawStarted && mode == 0))
        DRAW_SetMode(mode ? MODE_SPRITE_FLAG : MODE_SPRITE);
    const s32 wrap = m_Clamp ? 0 : 1;
    // m_WrapMode is relied on only inside a batch, since other drawing may change the wrap mode
    // between single draws.
    if (!(m_FastDrawStarted && m_WrapMode == wrap))
        VRAM_SetWrapMode(wrap, wrap);
    m_WrapMode = wrap;

    color c = m_Color;
    // Replaces the alpha of m_Color, which has no effect on the drawing.
    c.a     = AlphaByte(alpha);
    DRAW_SpriteUV(px, py, -1.0f, w, h, m_UA, m_VA, m_UB, m_VB, c);

    if (!m_FastDrawStarted)
    {
        DRAW_SetMode(MODE_DEFAULT);
        VRAM_SetWrapMode(1, 1);
    }
    if (replaced)
        ENG_SetActiveView(saved);
}

// Truncates rather than rounds, so 0.5 gives 127.
u8 CScreenSprite::AlphaByte(float alpha)
{
    const float a = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f; // NaN gives 0
    return (u8)(u32)(255.0f * a);
}

// Records exactly the mode and wrapping it sets, so a clamped sprite drawn first need not send
// them again. The -1 makes the first loaded material activate.
void CScreenSprite::StartFastDraw()
{
    m_WrapMode        = 0;
    m_FastDrawStarted = 1;
    m_ActiveTexture   = -1;
    DRAW_SetMode(MODE_SPRITE);
    VRAM_SetWrapMode(0, 0);
}

// Restores the same defaults that a single draw leaves behind.
void CScreenSprite::EndFastDraw()
{
    m_FastDrawStarted = 0;
    DRAW_SetMode(MODE_DEFAULT);
    VRAM_SetWrapMode(1, 1);
}
