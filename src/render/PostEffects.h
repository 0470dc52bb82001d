// A level's full-screen post effects: named effects, each drawn for one
// camera view through the ordered render. The list owns its effects.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "render/OrderedRender.h"

#include <vector>

// A full-screen effect: a clock, and constants published while the effect has
// geometry drawn, for the renderers to hand to the microcode.
class CPostEffectOrderedRenderClient : public COrderedRender::CClient
{
public:
    // The game's frame time step.
    static float Time();
    // INDEX outside 0 to 3 is refused.
    static void SetCurrentConstants(float x, float y, float z, float w, int index);
    static void ClearCurrentConstants() { m_bHasCurrentConstants = 0; }
    static int  HasCurrentConstants() { return m_bHasCurrentConstants; }
    static void GetCurrentConstants(vector4* out, int index);
    static int  GetNCurrentConstants() { return m_nCurrentConstants; }
    static void SetNCurrentConstants(int n) { m_nCurrentConstants = n; }

    static vector4 m_currentConstants[4];
    static s32     m_nCurrentConstants;
    static s32     m_bHasCurrentConstants;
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
