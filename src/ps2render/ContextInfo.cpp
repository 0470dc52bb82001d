/*
 * Turns per-pass blend, test, clamp and Z state into GS register values and writes them as packets
 * for the VU1 microcode. Setters store state by context number, the register helpers combine it
 * with the instance alpha and Z switches, and two builders lay the results out as quadwords. The
 * basic packet carries the full register set and recomputes the punch references; the smaller one
 * replaces only blending, tests and Z buffer. Changing the punch reference, instance alpha or a Z
 * switch through its setter raises m_changed, and building the smaller packet clears it.
 */
#include "ps2render/ContextInfo.h"

#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_GsRegs.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/MaterialManager.h"
#include "render/ShadowManager.h"

CPS2ContextInfoManager g_ContextInfo;

namespace
{
enum : u32
{
    REG_CLAMP_1    = 0x08,
    REG_TEX0_1     = 0x06,
    REG_TEX1_1     = 0x14,
    REG_MIPTBP1_1  = 0x34,
    REG_MIPTBP2_1  = 0x36,
    REG_TEXFLUSH   = 0x3F,
    REG_ALPHA_1    = 0x42,
    REG_TEST_1     = 0x47,
    REG_ZBUF_1     = 0x4E,
    TEST_DATE_DATM = 0xC000,
};

bool ValidContext(int context) { return context >= 0 && context < CPS2ContextInfoManager::MAX_CONTEXTS; }

// Fixed-point scaling with 128 as one: fix 128 at alpha 0.5 gives (128 * 64) >> 7 = 64. Fractions
// are dropped at both the cast and the shift.
int ScaledFix(int fix, float alpha) { return (fix * (int)(128.0f * alpha)) >> 7; }
} // namespace

void CPS2ContextInfoManager::SetPunchRef(int context, int reference)
{
    if (!ValidContext(context))
        return;
    if (m_punchRef[context] != reference)
        m_changed = 1;
    m_punchRef[context] = reference;
}

void CPS2ContextInfoManager::SetAlphaTest(int context, unsigned int method)
{
    if (ValidContext(context))
        m_alphaTest[context] = method;
}

void CPS2ContextInfoManager::SetRenderSettings(int context, const PS2RenderSettings& settings)
{
    if (ValidContext(context))
        m_settings[context] = settings;
}

void CPS2ContextInfoManager::SetRenderSettingAlphaTest(int context, unsigned char enable)
{
    if (ValidContext(context))
        m_settings[context].alphaTestEnable = enable;
}

void CPS2ContextInfoManager::SetInstanceAlpha(float alpha)
{
    m_instanceAlpha = alpha;
    m_changed       = 1;
}

void CPS2ContextInfoManager::SetZFillOnOff(int on)
{
    if (m_zFill != on)
        m_changed = 1;
    m_zFill = on;
}

void CPS2ContextInfoManager::SetZBuffOnOff(int on)
{
    if (m_zBuff != on)
        m_changed = 1;
    m_zBuff = on;
}

bool CPS2ContextInfoManager::SetNContexts(int n)
{
    if (n < 0 || n > MAX_CONTEXTS)
        return false;
    m_nContexts = n;
    return true;
}

int CPS2ContextInfoManager::GetNContexts(int shadowed) const
{
    // The shadow context is added only when the caller wants shadows and the shadow manager is not
    // collecting; otherwise the material's own count stands.
    if (shadowed && !CShadowManager::Collecting())
        return MAX_CONTEXTS;
    return m_nContexts;
}

u64 CPS2ContextInfoManager::AlphaRegister(int context, bool instanceScaled, int* fixOut) const
{
    const PS2RenderSettings& s   = m_settings[context];
    u64                      c   = s.blendC;
    u64                      fix = s.blendFix;
    // Fading by instance alpha needs a constant factor, so the blend's C input becomes FIX
    // whatever the settings chose, and the scaled value is masked to the field's eight bits.
    if (instanceScaled)
    {
        c   = 2;
        fix = (u64)ScaledFix(s.blendFix, m_instanceAlpha) & 255;
    }
    if (fixOut)
        *fixOut = (int)fix;
    return GS_SetAlpha(s.blendA, s.blendB, c, s.blendD, fix);
}

u64 CPS2ContextInfoManager::TestRegister(int context) const
{
    const PS2RenderSettings& s = m_settings[context];
    // AFAIL is 0, so a fragment failing the alpha test writes nothing. The Z test stays enabled
    // even with the Z buffer off; ZTST is then 1 (always pass) instead of 2 (greater or equal).
    return GS_SetTest(s.alphaTestEnable, m_alphaTest[context], (u64)(u32)m_punchRef[context], 0, s.destAlphaTest,
                      s.destAlphaTestMode, 1, m_zBuff ? 2 : 1);
}

bool CPS2ContextInfoManager::ShadowPassRejects(int alpha) const
{
    const u64 test = TestRegister(SHADOW_CONTEXT);
    const int ate = int(test & 1), atst = int(test >> 1 & 7), aref = int(test >> 4 & 255), afail = int(test >> 12 & 3);
    if (!ate || afail != 0) // a failing fragment that still writes
        return false;
    // Each case asks whether no alpha from 0 to ALPHA can pass. With ALPHA 63 and a reference of
    // 63, GREATER rejects them all, but GEQUAL lets 63 through and needs a reference of 64. The
    // remaining methods answer false, the cautious result.
    switch (atst)
    {
    case 0:
        return true; // NEVER
    case 4:
        return aref > alpha; // EQUAL
    case 5:
        return aref > alpha; // GEQUAL
    case 6:
        return aref >= alpha; // GREATER
    default:
        return false;
    }
}

u64 CPS2ContextInfoManager::ZbufRegister(int context) const
{
    const PS2ContextValue& custom = g_PS2_ContextSettings[PS2_CS_CUSTOM_ZBUF].context[0];
    u64                    zbp    = 280;
    u64                    psm    = 0;
    if (custom.value)
    {
        zbp = (u64)g_PS2_ContextSettings[PS2_CS_ZBUF_BASE].context[0].value;
        psm = (u64)g_PS2_ContextSettings[PS2_CS_ZBUF_FORMAT].context[0].value;
    }
    u64 zmsk = 0;
    if (context == SHADOW_CONTEXT || !m_zBuff || !m_zFill)
        zmsk = 1;
    return GS_SetZbuf(zbp, psm, zmsk);
}

int CPS2ContextInfoManager::BuildPerInstanceChanges(void* buffer, int n)
{
    if (n < 0 || n > MAX_CONTEXTS)
        return 0;
    // In quadwords: the unpack header, n commands, the end command, four registers per context and
    // the MSCAL, 5n + 3 in all. The header counts the 5n + 1 between itself and the MSCAL; with n
    // = 3 that is 16 of 18.
    VuQword* q = static_cast<VuQword*>(buffer);
    *q++       = VU_UnpackHeader(5 * n + 1, 0);
    // Source addresses count from the first unpacked quadword: with n = 3, context 2's registers
    // start at 3 + 1 + 8 = 12.
    for (int i = 0; i < n; ++i)
        *q++ = VU_Command(COMMAND_OVERRIDE_TEST_ALPHA, n + 1 + 4 * i, VU_CONTEXT_STRIDE * i + 1);
    *q++              = VU_Command(COMMAND_FINISHED);
    const bool scaled = m_instanceAlpha < 1.0f;
    for (int i = 0; i < n; ++i)
    {
        u64 test = TestRegister(i);
        *q++     = VU_AD(REG_ALPHA_1, AlphaRegister(i, scaled, nullptr));
        *q++     = VU_AD(REG_TEST_1, test);
        *q++     = VU_AD(REG_ZBUF_1, ZbufRegister(i));
        *q++     = VU_AD(REG_TEST_1, test | TEST_DATE_DATM);
    }
    *q++      = VU_MscalLast();
    m_changed = 0;
    return (5 * n + 3) * 16;
}

int CPS2ContextInfoManager::BuildBasicContextSwitchInfo(void* buffer, int n)
{
    if (n < 0 || n > MAX_CONTEXTS)
        return 0;
    VuQword* q = static_cast<VuQword*>(buffer);
    *q++       = VU_UnpackHeader(n + 2, 0);
    // n + 1 is the GIF tag's address, after n commands and the end command, so the contexts share
    // one tag. Each context's nine registers are unpacked at n + 2 plus its stride.
    for (int i = 0; i < n; ++i)
        *q++ = VU_Command(COMMAND_SET_CONTEXT_INFO, n + 1, n + 2 + VU_CONTEXT_STRIDE * i, VU_CONTEXT_STRIDE * i + 1);
    *q++ = VU_Command(COMMAND_FINISHED);
    *q++ = VU_GifTag(9, false, false, 0, 0, 1, GIFTAG_REG_AD);
    for (int i = 0; i < n; ++i)
    {
        *q++        = VuQword{0, 0, 0, VIF_UnpackV4_32(9, n + 2 + VU_CONTEXT_STRIDE * i)};
        bool opaque = true;
        int  fix    = 0;
        if (i != SHADOW_CONTEXT && m_instanceAlpha <= 127.0f / 128.0f)
            opaque = false;
        u64 alpha = AlphaRegister(i, !opaque, &fix);
        if (i != SHADOW_CONTEXT)
        {
            // The reference falls with the blend factor: fix 64 gives (64 * 63) >> 7 = 31, and
            // larger results are capped at 63. It replaces what SetPunchRef left and must be
            // stored before TestRegister reads it below.
            int ref       = opaque ? 63 : (fix * 63) >> 7;
            m_punchRef[i] = ref < 63 ? ref : 63;
        }
        const PS2RenderSettings& s = m_settings[i];
        *q++                       = VU_AD(REG_ALPHA_1, alpha);
        *q++                       = VU_AD(REG_TEST_1, TestRegister(i));
        *q++                       = VU_AD(REG_ZBUF_1, ZbufRegister(i));
        *q++                       = VU_AD(REG_CLAMP_1, (u64)(s.clampS & 3) | (u64)(s.clampT & 3) << 2);
        const VuQword* vram        = static_cast<const VuQword*>(VRAM_GetVramActivatePacket(i == 0 ? 0 : 1));
        if (i == SHADOW_CONTEXT)
        {
            u32 tbp = PS2FRAMEBUFF_GetOddEven() == 0 ? 4480 : 0;
            *q++    = VU_AD(REG_TEXFLUSH, 0);
            *q++    = VU_AD(REG_TEX1_1, 0x121);
            *q++    = VU_AD(REG_TEX0_1, GS_Tex0((s32)tbp, 8, 0, 9, 8, 1, 2));
            *q++    = vram ? vram[6] : VU_AD(REG_MIPTBP1_1, 0);
            *q++    = vram ? vram[7] : VU_AD(REG_MIPTBP2_1, 0);
        }
        else
        {
            // Without an activated texture the pass keeps the GS's texture.
            for (int k = 0; k < 5; ++k)
                *q++ = vram ? vram[3 + k] : VU_AD(REG_TEXFLUSH, 0);
        }
    }
    *q++ = VU_MscalLast();
    return (11 * n + 5) * 16;
}

void CPS2ContextInfoManager::SendBasicContextSwitchInfo(int shadowed)
{
    int n = GetNContexts(shadowed);
    if (n < 0 || n > MAX_CONTEXTS)
        return;
    // The packet is the header, n commands, the end command, the GIF tag, ten quadwords per
    // context and the MSCAL: 37 quadwords, or 592 bytes, with n = 3. The tag's count and the
    // reservation must agree, or the DMA chain would misread what follows.
    DList.AddTag(DMA_TAG_CNT, (u16)(11 * n + 4), nullptr);
    BuildBasicContextSwitchInfo(DList.Reserve((11 * n + 4) * 16), n);
}
