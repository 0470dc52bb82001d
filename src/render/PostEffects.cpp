#include "render/PostEffects.h"

#include "base/x_strfuncs.h"
#include "game/Game.h"
#include "game/level/Level.h"

vector4 CPostEffectOrderedRenderClient::m_currentConstants[4];
s32     CPostEffectOrderedRenderClient::m_nCurrentConstants    = 0;
s32     CPostEffectOrderedRenderClient::m_bHasCurrentConstants = 0;

float CPostEffectOrderedRenderClient::Time() { return g_Game ? g_Game->m_FrameTime : 0.0f; }

void CPostEffectOrderedRenderClient::SetCurrentConstants(float x, float y, float z, float w, int index)
{
    if (index < 0 || index > 3)
        return;
    m_currentConstants[index] = vector4(x, y, z, w);
    m_bHasCurrentConstants    = 1;
}

void CPostEffectOrderedRenderClient::GetCurrentConstants(vector4* out, int index)
{
    if (out && index >= 0 && index <= 3)
        *out = m_currentConstants[index];
}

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
    // One effect is in at most one level's list.
    if (g_Game)
    {
        for (const std::vector<CLevel*>* levels : {&g_Game->m_LevelStack, &g_Game->m_StandbyLevels})
            for (CLevel* level : *levels)
                if (level->m_pPostEffects && level->m_pPostEffects != this)
                    level->m_pPostEffects->RemoveEffect(effect);
    }
    if (HasEffect(effect))
        return;
    m_Entries.push_back({name ? name : "", effect, view});
    if (view != -1)
        COrderedRender::AddClient(view, effect);
}

void CPostEffects::DeleteAllEffectsExcept(const CPostEffectOrderedRenderClient* kept)
{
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
    DeleteAllEffectsExcept(effect);
    AddEffect(effect, view, name);
}

bool CPostEffects::RemoveEffect(CPostEffectOrderedRenderClient* effect)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->m_pEffect == effect)
        {
            Unregister(*it);
            m_Entries.erase(it);
            return true;
        }
    return false;
}

// Unlike the list it follows, each effect also leaves its view's client
// list, so no stage calls a deleted effect.
void CPostEffects::DeleteAllEffects() { DeleteAllEffectsExcept(nullptr); }
