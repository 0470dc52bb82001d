// The GS contexts of the material being drawn: one per texture stage and,
// while shadows are received, a fourth that darkens by the shadow texture.
// Builds the basic context packet (nine register writes per context, kept
// resident by the transform microcode) and the per-instance changes
// (blending, tests and Z buffer from the instance alpha and Z switches).
#pragma once

#include "base/x_types.h"

// One pass's GS blend, test and clamp fields, one byte each.
struct PS2RenderSettings
{
    u8 alphaTestEnable;   // TEST.ATE
    u8 destAlphaTest;     // TEST.DATE
    u8 destAlphaTestMode; // TEST.DATM
    u8 blendA;            // ALPHA.A: 0 source colour, 1 destination colour, 2 zero
    u8 blendB;
    u8 blendC; // ALPHA.C: 0 source alpha, 1 destination alpha, 2 FIX
    u8 blendD;
    u8 blendFix;
    u8 clampS; // CLAMP.WMS
    u8 clampT; // CLAMP.WMT
    u8 unused[2];
};
static_assert(sizeof(PS2RenderSettings) == 12);

class CPS2ContextInfoManager
{
public:
    enum
    {
        MAX_CONTEXTS   = 4,
        SHADOW_CONTEXT = 3, // darkens by the shadow texture; never writes Z
        ALPHA_GREATER  = 6, // TEST.ATST
        GIF_TAG_ADDR   = 361,
    };

    // Context numbers outside 0-3 are refused (nothing changes).
    void SetPunchRef(int context, int reference);
    void SetAlphaTest(int context, unsigned int method);
    void SetRenderSettings(int context, const PS2RenderSettings& settings);
    void SetRenderSettingAlphaTest(int context, unsigned char enable);
    void SetInstanceAlpha(float alpha);
    void SetZFillOnOff(int on);
    void SetZBuffOnOff(int on);
    // The material's number of contexts; more than 4 (or below 0) is refused.
    bool SetNContexts(int n);

    int GetNContexts(int shadowed) const;
    int GetMaxPerInstanceDataSize(int shadowed) const { return (5 * GetNContexts(shadowed) + 3) * 16; }
    // Both return the packet's size in bytes, 0 when N is outside 0-4.
    int  BuildPerInstanceChanges(void* buffer, int n);
    int  BuildBasicContextSwitchInfo(void* buffer, int n);
    void SendBasicContextSwitchInfo(int shadowed);
    // Whether the shadow context's alpha test turns away every fragment of
    // at most ALPHA, writing nothing (the pass then cannot change a pixel).
    bool ShadowPassRejects(int alpha) const;

    s32               m_nContexts     = 0;
    f32               m_instanceAlpha = 1.0f;
    s32               m_punchRef[4]   = {0, 0, 0, 0};
    u32               m_alphaTest[4]  = {ALPHA_GREATER, ALPHA_GREATER, ALPHA_GREATER, ALPHA_GREATER};
    s32               m_zFill         = 1;
    s32               m_zBuff         = 1;
    s32               m_changed       = 0;
    PS2RenderSettings m_settings[4]   = {};

private:
    u64 AlphaRegister(int context, bool instanceScaled, int* fixOut) const;
    u64 TestRegister(int context) const;
    u64 ZbufRegister(int context) const;
};

extern CPS2ContextInfoManager g_ContextInfo;
