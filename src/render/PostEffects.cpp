#include "render/PostEffects.h"

#include "base/x_strfuncs.h"
#include "game/Game.h"
#include "game/level/Level.h"

CPostEffectOrderedRenderClient* CPostEffects::ExistingFullScreenEffect(const char* name) const
{
    if (!name)
        return nullptr;
    for (const CEntry& e : m_Entries)
        if (!e.m_Name.empty() && x_stricmp(e.m_Name.c_str(), name) == 0)
            return e.m_pEffect;
    return nullptr;
}

bool CPostEffects::Has(const CPostEffectOrderedRenderClient* effect) const
{
    for (const CEntry& e : m_Entries)
        if (e.m_pEffect == effect)
            return true;
    return false;
}

void CPostEffects::Unregister(const CEntry& entry)
{
    if (entry.m_ViewIndex != -1)
        COrderedRender::RemoveClient(entry.m_pEffect, entry.m_ViewIndex);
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
    if (Has(effect))
        return;
    m_Entries.push_back({name ? name : "", effect, view});
    if (view != -1)
        COrderedRender::AddClient(effect, view);
}

void CPostEffects::ReplaceAllEffectsWith(CPostEffectOrderedRenderClient* effect, int view, const char* name)
{
    std::vector<CEntry> kept;
    for (const CEntry& e : m_Entries)
    {
        if (e.m_pEffect == effect)
        {
            kept.push_back(e);
            continue;
        }
        Unregister(e);
        delete e.m_pEffect;
    }
    m_Entries.swap(kept);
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

void CPostEffects::DeleteAllEffects()
{
    std::vector<CEntry> entries;
    entries.swap(m_Entries);
    for (const CEntry& e : entries)
    {
        Unregister(e);
        delete e.m_pEffect;
    }
}
