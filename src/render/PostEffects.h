// A level's full-screen post effects: named effects, each drawn for one
// camera view through the ordered render. The list owns its effects.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "render/OrderedRender.h"

#include <vector>

// The base of every full-screen effect: the frame clock, the constants an
// effect publishes while it has geometry drawn (the mesh renderers hand them
// to the microcode), and the screen copy the full-screen passes start with.
class CPostEffectOrderedRenderClient : public COrderedRender::CClient
{
public:
    ~CPostEffectOrderedRenderClient() override {}

    // The game's frame time step (0 without a game).
    static float Time();

    // An index outside 0 to 3 is refused: nothing is stored or read.
    static void SetCurrentConstants(float x, float y, float z, float w, int index);
    // Unpublishes; the vectors and the count stay.
    static void ClearCurrentConstants() { m_bHasCurrentConstants = 0; }
    static int  HasCurrentConstants() { return m_bHasCurrentConstants; }
    static void GetCurrentConstants(vector4* out, int index);
    static int  GetNCurrentConstants() { return m_nCurrentConstants; }
    static void SetNCurrentConstants(int n) { m_nCurrentConstants = n; }
    // A mesh renderer's copy into its three post-constant vectors: vectors
    // 2, 1 and 0 as far as the count goes, highest first. False, copying
    // nothing, while none are published.
    static bool CopyCurrentConstants(vector4 (&post)[3]);

    static vector4 m_currentConstants[4];
    static s32     m_nCurrentConstants;
    static s32     m_bHasCurrentConstants;

    // A view's viewport in pixels and the matching texture window over the
    // current render target.
    struct CScreenWindow
    {
        f32 xl = 0, yt = 0, width = 0, height = 0;
        f32 ul = 0, vt = 0, ur = 0, vb = 0;
    };
    static CScreenWindow ScreenWindow(const view& v);

    // The start of a full-screen pass: the default material activated (and
    // fog drawing turned off when asked), for a known graphics state.
    static void ActivateDefaultMaterial(bool deactivateFog);
    enum : u32
    {
        COPY_FRONT_BUFFER = 1, // the picture on screen, not the one being drawn
        COPY_KEEP_TARGET  = 2, // no switch of drawing back to the frame buffer
    };
    // The back (or front) buffer copied into the offscreen target with the
    // four colour factors, and that copy made the texture of the following
    // draws. False, drawing nothing, without an offscreen target or room for
    // it. EndScreenCopy leaves raw mode as it was before.
    static bool CopyScreen(u32 flags, f32 r, f32 g, f32 b, f32 a);
    static void EndScreenCopy();

    // A colour fraction as a vertex colour byte: times 255, truncated, kept
    // within 0 to 255.
    static u8 ColourByte(f32 fraction);

    // A copy of the view covering the whole screen, made active for the draw.
    static void ActivateFullScreenView(const view& v);

private:
    static s32 s_RawModeWasOn;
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
