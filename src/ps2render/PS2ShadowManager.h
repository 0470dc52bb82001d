// The console shadow manager: the casters are drawn, alpha only and without
// depth test, into the alpha channel of the frame buffer not being drawn
// (512 x 256 of it), which the receivers' shadow pass then samples. The
// three render-target switches are recorded once per frame-buffer parity
// as GS packets and afterwards only called from the display list.
#pragma once

#include "render/ShadowManager.h"

struct _sceDmaTag;
struct PS2ShadowInfo;

class CPS2ShadowManager : public CShadowManager
{
public:
    enum
    {
        TARGET_WIDTH  = 512,
        TARGET_HEIGHT = 256,
        CLEAR_ALPHA   = 16, // what the target holds where no caster drew, and its border
        OTHER_PAGE    = 140,
    };
    static constexpr float MIN_BRIGHTNESS = 0.34f;
    static constexpr float DEPTH_BAND     = 40.0f; // either side of the nearest caster
    static constexpr float DEPTH_SCALE    = 1.6f;

    CPS2ShadowManager();
    ~CPS2ShadowManager() override;

    // Kept within [0.34, 1].
    void SetShadowBrightness(float brightness) override;
    // The shadow pass's matrix and projection scales from the shadow view.
    void InitShadowPass();
    void InitRenderToTexture() override;
    // The caster's height band (its position, half its bounds' height either
    // side) must reach into the band around the saved camera height.
    bool WasVisible(CMesh*, vector3 position, const vector3* bounds) override;
    // Widens the casters' depth range by one caster in the shadow view and
    // puts the depth band around the nearest.
    void GarnerZBounds(vector3 position, const vector3*) override;
    void InitShadowRenderTarget() override {}
    void ReleaseShadowRenderTarget() override {}
    void SetShadowRenderTarget() override;
    void ResetShadowRenderTarget() override;
    void BeginRenderMode() override {}

    // Whether, this frame, the last collection left the target holding only
    // its clear (no caster drew between the clear and the target's reset)
    // and the shadow context's alpha test then turns every receiver
    // fragment away: the receivers' shadow passes can be skipped.
    bool TargetHoldsOnlyClear() const;
    // The most a receiver's fragment alpha can be over the clear: the texel's
    // plus its own (HIGHLIGHT), one more for the interpolation's rounding.
    static int MostReceiverAlpha();

    // What the transform information's shadow block takes from the
    // installed material manager's shadow manager; null without one.
    static const PS2ShadowInfo* CurrentShadowInfo();

    // Shadow-pass values (the transform information reads them).
    matrix4 m_shadowMatrix;
    float   m_shadowTexScaleU  = 0.0f;
    float   m_shadowTexScaleV  = 0.0f;
    float   m_shadowDepthNear  = 0.0f;
    float   m_shadowDepthFar   = 0.0f;
    float   m_shadowDepthScale = 0.0f;
    vector3 m_nearestPoint{0.0f, 0.0f, 0.0f};
    vector3 m_shadowLightDir{0.0f, 0.0f, 0.0f};

    int         m_savedScissor[4]     = {0, 0, 0, 0};
    int         m_savedRenderState    = 0;
    _sceDmaTag* m_initPackets[2]      = {nullptr, nullptr};
    int         m_initSize[2]         = {0, 0};
    _sceDmaTag* m_setTargetPackets[2] = {nullptr, nullptr};
    int         m_setTargetSize[2]    = {0, 0};
    _sceDmaTag* m_resetPackets[2]     = {nullptr, nullptr};
    int         m_resetSize[2]        = {0, 0};

private:
    using Slow = void (CPS2ShadowManager::*)();
    // Records SLOW's packets once for the parity, then calls them; false when
    // they could not be recorded (nothing was linked).
    bool LinkCached(Slow slow, _sceDmaTag* (&packets)[2], int (&sizes)[2]);
    void SlowInit();
    void SlowSetTarget();
    void SlowReset();

    // The frame the target's clear was last linked in (-1: none since the
    // last reset); after a reset, whether it held only the clear, and when.
    int  m_clearFlip       = -1;
    bool m_targetClear     = false;
    int  m_targetClearFlip = -1;
};
