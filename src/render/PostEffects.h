// A level's full-screen post effects: named effects, each drawn for one
// camera view through the ordered render. The list owns its effects.
#pragma once

#include "base/x_string.h"
#include "render/OrderedRender.h"

#include <vector>

class CPostEffectOrderedRenderClient : public COrderedRender::CClient
{
};

class CPostEffects
{
public:
    struct CEntry
    {
        x_std::string                   m_Name; // empty: no name
        CPostEffectOrderedRenderClient* m_pEffect   = nullptr;
        int                             m_ViewIndex = -1; // -1: listed, not drawn
    };

    CPostEffects() {}
    CPostEffects(const CPostEffects&)            = delete;
    CPostEffects& operator=(const CPostEffects&) = delete;
    ~CPostEffects() { DeleteAllEffects(); }

    // The effect of the first entry of that name (any letter case), or null.
    CPostEffectOrderedRenderClient* ExistingFullScreenEffect(const char* name) const;
    // Takes the effect from every other level's list, then lists it once
    // and registers it for the view.
    void AddEffect(CPostEffectOrderedRenderClient* effect, int view, const char* name);
    // Destroys every other effect of the list, then adds this one.
    void ReplaceAllEffectsWith(CPostEffectOrderedRenderClient* effect, int view, const char* name);
    // Unlists the effect without destroying it; whether it was listed.
    bool RemoveEffect(CPostEffectOrderedRenderClient* effect);
    // Destroys every effect (null: all) but the one given, each taken out of
    // its view's list first.
    void DeleteAllEffectsExcept(const CPostEffectOrderedRenderClient* kept);
    void DeleteAllEffects();
    bool HasEffect(const CPostEffectOrderedRenderClient* effect) const;

    std::vector<CEntry> m_Entries;

private:
    static void Unregister(const CEntry& entry);
};
