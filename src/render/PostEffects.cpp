/*
 * Supplies the shared helpers that full-screen effects draw with, and the list that owns a level's
 * effects. A pass starts with CopyScreen, which puts the screen into the offscreen target, and
 * finishes with EndScreenCopy; the raw mode saved between them is a single static, so passes must
 * not nest. Listing an effect with a view also makes it a client of that slot in the ordered
 * render, and removal undoes this before the entry or the effect goes.
 */
#include "render/PostEffects.h"

#include "base/x_bitmap.h"
#include "base/x_strfuncs.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_VRAM.h"
#include "render/ConsoleRenderServices.h"
#include "render/MaterialManager.h"
#include "render/RenderGameServices.h"
#include "render/RenderManager.h"

// ---- The effect base ------------------------------------------------------------

vector4 CPostEffectOrderedRenderClient::m_currentConstants[4]  = {};
s32     CPostEffectOrderedRenderClient::m_nCurrentConstants    = 0;
s32     CPostEffectOrderedRenderClient::m_bHasCurrentConstants = 0;
s32     CPostEffectOrderedRenderClient::s_RawModeWasOn         = 0;

float CPostEffectOrderedRenderClient::Time() { return RenderGameServices::FrameTime(); }

void CPostEffectOrderedRenderClient::SetCurrentConstants(float x, float y, float z, float w, int index)
{
    if (index < 0 || index > 3)
        return;
    m_currentConstants[index] = vector4(x, y, z, w);
    // One flag covers all four slots and the count is not touched here, so the publisher sets
    // m_nCurrentConstants separately.
    m_bHasCurrentConstants    = 1;
}

void CPostEffectOrderedRenderClient::GetCurrentConstants(vector4* out, int index)
{
    if (out && index >= 0 && index <= 3)
        *out = m_currentConstants[index];
}

bool CPostEffectOrderedRenderClient::CopyCurrentConstants(vector4 (&post)[3])
{
    if (!m_bHasCurrentConstants)
        return false;
    // The output holds three vectors, so a count of 4 copies slots 0 to 2. A count of 0 leaves it
    // untouched and the result is still true.
    const int n = m_nCurrentConstants < 3 ? m_nCurrentConstants : 3;
    for (int i = n - 1; i >= 0; --i)
        post[i] = m_currentConstants[i];
    return true;
}

CPostEffectOrderedRenderClient::CScreenWindow CPostEffectOrderedRenderClient::ScreenWindow(const view& v)
{
    int l, t, r, b;
    v.GetViewport(l, t, r, b);
    CScreenWindow w;
    w.xl                   = f32(l);
    w.yt                   = f32(t);
    w.width                = f32(r) - f32(l);
    w.height               = f32(b) - f32(t);
    const x_bitmap* target = ENG_GetRenderTarget();
    const f32       tw     = target ? f32(target->GetLevelWidth(0)) : 0.0f;
    const f32       th     = target ? f32(target->GetLevelHeight(0)) : 0.0f;
    // Without a render target size the window stays empty rather than
    // dividing by zero.
    if (tw > 0.0f && th > 0.0f)
    {
        // Texture coordinates are the viewport edges as fractions of the target's size: edges 320
        // and 640 on a target 640 wide give 0.5 and 1.0.
        w.ul = f32(l) / tw;
        w.ur = f32(r) / tw;
        w.vt = f32(t) / th;
        w.vb = f32(b) / th;
    }
    return w;
}

void CPostEffectOrderedRenderClient::ActivateDefaultMaterial(bool deactivateFog)
{
    if (g_pRenderManager && g_pMaterialManager)
        g_pRenderManager->ActivateMaterial(g_pMaterialManager->GetDefaultMaterial(), 0.0f, nullptr);
    if (deactivateFog)
        ConsoleRenderServices::DeactivateFog();
}

bool CPostEffectOrderedRenderClient::CopyScreen(u32 flags, f32 r, f32 g, f32 b, f32 a)
{
    x_bitmap* target = COrderedRender::GetOffscreenRenderTarget();
    if (!target)
        return false;
    // Read before raw mode is switched on, since EndScreenCopy decides from this value whether to
    // switch it off.
    s_RawModeWasOn = PS2_VRAM_IsRawModeOn();
    PS2_VRAM_SetRawModeOn(0);
    PS2_VRAM_RegisterRawTexture(target);
    if (s_PS2_VRAM_FindOrRegisterRawTexture(target) == VRAM_RAW_NO_ROOM)
    {
        // The mode is put back here, so a caller calls EndScreenCopy only after a true result.
        EndScreenCopy();
        return false;
    }
    VRAM_SetWrapMode(0, 0);
    if (flags & COPY_FRONT_BUFFER)
        VRAM_FrontbufferToTexture(*target, r, g, b, a);
    else
        VRAM_BackbufferToTexture(*target, r, g, b, a);
    PS2_VRAM_SetRawTexture(target, 0);
    if (!(flags & COPY_KEEP_TARGET))
        PS2_VRAM_SetRawRenderTarget(PS2_VRAM_RAW_FRAMEBUFFER, 0, 0);
    return true;
}

// Raw mode is left on only when the pass found it on: the texture cache
// takes over again for whatever is drawn next.
void CPostEffectOrderedRenderClient::EndScreenCopy()
{
    if (!s_RawModeWasOn)
        PS2_VRAM_SetRawModeOff();
}

u8 CPostEffectOrderedRenderClient::ColourByte(f32 fraction)
{
    const f32 v = fraction * 255.0f;
    // The negated test also sends NaN to 0. Both limits are checked before the cast because
    // converting an out-of-range float to u8 is undefined; in between the fraction is cut off, so
    // 0.5 gives 127.5 and then 127.
    return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : u8(v);
}

void CPostEffectOrderedRenderClient::ActivateFullScreenView(const view& v)
{
    // The viewport is widened on a copy, so the caller's view keeps its own.
    view full(v);
    int  w, h;
    ENG_GetResolution(w, h);
    full.SetViewport(0, 0, w, h);
    ENG_SetActiveView(full);
}

// ---- The level's list -------------------------------------------------------------

CPostEffectOrderedRenderClient* CPostEffects::ExistingFullScreenEffect(const char* name) const
{
    if (!name)
        return nullptr;
    for (const CEntry& e : m_Entries)
        if (!e.m_Name.empty() && x_stricmp(e.m_Name.c_str(), name) == 0)
            return e.m_pEffect;
    return nullptr;
}

bool CPostEffects::HasEffect(const CPostEffectOrderedRenderClient* effect) const
{
    for (const CEntry& e : m_Entries)
        if (e.m_pEffect == effect)
            return true;
    return false;
}

void CPostEffects::Unregister(const CEntry& entry)
{
    if (entry.m_ViewIndex != -1)
        COrderedRender::RemoveClient(entry.m_ViewIndex, entry.m_pEffect);
}

void CPostEffects::AddEffect(CPostEffectOrderedRenderClient* effect, int view, const char* name)
{
    if (!effect)
        return;
    // This list deletes its effects, so another level must give the effect up first or it would be
    // destroyed twice.
    RenderGameServices::RemovePostEffectFromOtherLevels(effect, this);
    // An effect already listed keeps its existing view and name; the new ones are ignored.
    if (HasEffect(effect))
        return;
    m_Entries.push_back({name ? name : "", effect, view});
    if (view != -1)
        COrderedRender::AddClient(view, effect);
}

void CPostEffects::DeleteAllEffectsExcept(const CPostEffectOrderedRenderClient* kept)
{
    // The entries are moved out first, so the loop does not walk m_Entries while effect
    // destructors run and the kept entry is put back.
    std::vector<CEntry> entries;
    entries.swap(m_Entries);
    for (const CEntry& e : entries)
    {
        if (e.m_pEffect == kept)
        {
            m_Entries.push_back(e);
            continue;
        }
        Unregister(e);
        delete e.m_pEffect;
    }
}

void CPostEffects::ReplaceAllEffectsWith(CPostEffectOrderedRenderClient* effect, int view, const char* name)
{
    // The new effect is passed as the one to keep, so it is not destroyed if it is already listed.
    DeleteAllEffectsExcept(effect);
    AddEffect(effect, view, name);
}

bool CPostEffects::RemoveEffect(CPostEffectOrderedRenderClient* effect)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->m_pEffect == effect)
        {
            // Unregister reads the view index from the entry, so it has to come before the erase.
            Unregister(*it);
            m_Entries.erase(it);
            return true;
        }
    return false;
}

// Unlike the list it follows, each effect also leaves its view's client
// list, so no stage calls a deleted effect.
void CPostEffects::DeleteAllEffects() { DeleteAllEffectsExcept(nullptr); }
