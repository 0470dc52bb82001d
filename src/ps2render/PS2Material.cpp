/*
 * Takes a material from file chunks to the GS. PreLoad fills static tables, and Load follows the
 * numbers from one MTRL record to an RNST record and on to one TXST record a stage, seeking in the
 * file what the tables do not hold. When drawing, Activate brings the mipmap bias up to date,
 * hands the stages' textures over in one call, then sends one context a stage or, outside the VU1
 * drawing, sets render states for additive materials only. Tables and bias are shared by all
 * materials, so the tables must come from the file that Load is given.
 */
#include "ps2render/PS2Material.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_VRAM.h"
#include "ps2render/PS2RenderManager.h"
#include "render/MaterialManager.h"
#include "render/ShadowManager.h"

#include <cmath>
#include <cstring>

// This record and the additive one differ in two fields only: the alpha test enable (1 here, 0
// there) and blendB (1 here, 2 there).
const CPS2Material::RenderSettings CPS2Material::s_DefaultSettings = {1, 0, 0, 0, 1, 0, 1, 0x80, 1, 1, {0, 0}};
const CPS2Material::RenderSettings CPS2Material::s_AdditiveAlphaDefaultSettings = {0, 0,    0, 0, 2,     0,
                                                                                   1, 0x80, 1, 1, {0, 0}};

CPS2Material::SMtrlRecord           CPS2Material::s_MTRL[MAX_PRELOADED];
CPS2Material::SRnstRecord           CPS2Material::s_RNST[MAX_PRELOADED];
CBaseTextureStage::SBaseTextureTXST CPS2Material::s_TXST[MAX_PRELOADED];
// Only the records below these counts belong to the current file; those above may be left from an
// earlier one. Setting a count to 0 is enough to send Load to the file.
int                                 CPS2Material::s_preloadedMTRLBlocks = 0;
int                                 CPS2Material::s_preloadedRNSTBlocks = 0;
int                                 CPS2Material::s_preloadedTXSTBlocks = 0;
float                               CPS2Material::s_MipK                = 0.0f;
float                               CPS2Material::s_MipMultiplier       = 1.0f;
float                               CPS2Material::s_ObjectScale         = 1.0f;
// The two last values start far from ordinary sizes, so that the first UpdateMipBias computes the
// bias instead of taking it as current.
float                               CPS2Material::s_LastPixelAvg        = 999999.0f;
float                               CPS2Material::s_LastObjectScale     = 999999.0f;
int                                 CPS2Material::s_LogCalls            = 0;

namespace
{
// Enters chunk INDEX of TAG in the current form; false when there is none.
bool SeekChunk(Iff& file, const char* tag, int index)
{
    // On success the chunk is left entered and the caller must exit it; on failure there is
    // nothing to exit.
    if (index < 0 || !file.seekFirstChunk(tag, 0))
        return false;
    for (int i = 0; i < index; ++i)
    {
        // The current chunk has to be left before the next of its tag is sought; INDEX 2 takes
        // this step twice.
        file.exitChunk();
        if (file.GetCurrentNode() < 0 || !file.seekNextChunk(tag, 0))
            return false;
    }
    return true;
}

// Reads u32 words while the chunk has room for them.
bool ReadWords(Iff& file, int& left, void* out, int count)
{
    const int bytes = 4 * count;
    // LEFT goes down only after a full read, so a refused read leaves it as it was.
    if (left < bytes || file.readMisc(out, bytes) != bytes)
        return false;
    left -= bytes;
    return true;
}

// A context-0 entry of the settings table the renderer has not locked; a
// change marks the table dirty.

// Bytes 0-7 of the additive record on the render states.
void ApplyAdditiveRenderStates()
{
    const CPS2Material::RenderSettings& s = CPS2Material::s_AdditiveAlphaDefaultSettings;
    PS2_SetContextEntry(PS2_CS_ALPHA_TEST_ENABLE, s.alphaTestEnable);
    PS2_SetContextEntry(PS2_CS_DEST_ALPHA_TEST, s.destAlphaTest);
    PS2_SetContextEntry(PS2_CS_DEST_ALPHA_MODE, s.destAlphaTestMode);
    PS2_SetContextEntry(PS2_CS_BLEND_A, s.blendA);
    PS2_SetContextEntry(PS2_CS_BLEND_B, s.blendB);
    PS2_SetContextEntry(PS2_CS_BLEND_C, s.blendC);
    PS2_SetContextEntry(PS2_CS_BLEND_D, s.blendD);
    PS2_SetContextEntry(PS2_CS_BLEND_FIX, s.blendFix);
    PS2_ApplyRenderStateChanges(0);
}

bool DrawingThroughVu1()
{
    // The cast gives null both without a render manager and with one of another class, and both
    // count as not drawing through VU1.
    const CPS2RenderManager* rm = dynamic_cast<const CPS2RenderManager*>(g_pRenderManager);
    return rm && rm->m_drawing;
}
} // namespace

CPS2Material::CPS2Material(int slot) : CBaseMaterial(slot)
{
    // The zeros are not drawn with: while m_hasRenderSettings is 0, ChooseSettings takes a default
    // record.
    std::memset(m_renderSettings, 0, sizeof m_renderSettings);
}

float CPS2Material::mat_log2(float x)
{
    ++s_LogCalls;
    return std::log2(x);
}

bool CPS2Material::ReadMtrl(Iff& file, SMtrlRecord& out)
{
    out       = SMtrlRecord{};
    int  left = file.chunkLength();
    u32  w[4] = {};
    bool read = ReadWords(file, left, w, 4);
    // Checked before the indices are read, because out.indices has room for four words and w[3]
    // sets how many are written.
    if (read && w[3] > MAX_MTRL_INDICES)
    {
        x_printf("WARNING: MTRL chunk of %s counts %u indices; at most %d are read\n", file.GetName(), w[3],
                 int(MAX_MTRL_INDICES));
        return false;
    }
    if (!read || !ReadWords(file, left, out.indices, int(w[3])))
    {
        x_printf("WARNING: short MTRL chunk in %s\n", file.GetName());
        return false;
    }
    out.flags = w[0];
    // The second word holds the bits of a float, so they are copied, not converted from an
    // integer.
    std::memcpy(&out.value, &w[1], 4);
    // Only the low 16 bits count, and they are signed: 0x0000FFFF becomes -1.
    out.shortValue = s16(u16(w[2]));
    out.count      = w[3];
    return true;
}

bool CPS2Material::ReadRnst(Iff& file, SRnstRecord& out)
{
    out      = SRnstRecord{};
    int left = file.chunkLength();
    u32 n    = 0;
    // A chunk too short for its count leaves n at 0 and then fails the two-word read below, so it
    // is reported as short.
    if (ReadWords(file, left, &n, 1) && n > MAX_STAGES)
    {
        x_printf("WARNING: RNST chunk of %s counts %u stages; a material has at most %d\n", file.GetName(), n,
                 int(MAX_STAGES));
        return false;
    }
    u32 skipped[2];
    // The layout is the count, n TXST numbers, two unused words, 8 extra bytes and 10 bytes a
    // stage. With two stages that is 4 + 8 + 8 + 8 + 20 = 48 bytes, of which 28 must still be left
    // at the last test.
    if (!ReadWords(file, left, out.txst, int(n)) || !ReadWords(file, left, skipped, 2) || left < 8 + 10 * int(n))
    {
        x_printf("WARNING: short RNST chunk in %s\n", file.GetName());
        return false;
    }
    file.readMisc(out.extra, 8);
    for (u32 i = 0; i < n; ++i)
        file.readMisc(&out.settings[i], SETTINGS_BYTES); // bytes 10 and 11 stay 0
    // Set last, so a record refused earlier keeps the count 0 it was cleared to.
    out.count = n;
    return true;
}

void CPS2Material::PreLoad(Iff& file, int nMTRL, int nRNST, int nTXST)
{
    // Cleared before the limits are tested: a file with more than 32 chunks of a kind, or with no
    // MTRL, leaves all three tables empty and Load seeks every chunk.
    s_preloadedMTRLBlocks = s_preloadedRNSTBlocks = s_preloadedTXSTBlocks = 0;
    if (nMTRL == 0 || nMTRL > MAX_PRELOADED || nRNST > MAX_PRELOADED || nTXST > MAX_PRELOADED)
        return;
    // A refused record still takes its place, so that later ones keep their
    // numbers; it is marked by a count past the limit.
    auto fill = [&file](const char* tag, int wanted, auto&& read) -> int
    {
        // Gives the number of chunks found, which can be below WANTED. If five are announced and
        // three exist, numbers 3 and 4 lie outside the table and are sought in the file.
        int n = 0;
        for (bool more = wanted > 0 && file.seekFirstChunk(tag, 0); more && n < wanted;)
        {
            read(n);
            ++n;
            file.exitChunk();
            more = file.GetCurrentNode() >= 0 && file.seekNextChunk(tag, 0);
        }
        return n;
    };
    s_preloadedMTRLBlocks = fill("MTRL", nMTRL,
                                 [&file](int i)
                                 {
                                     if (!ReadMtrl(file, s_MTRL[i]))
                                         s_MTRL[i].count = ~0u;
                                 });
    s_preloadedRNSTBlocks = fill("RNST", nRNST,
                                 [&file](int i)
                                 {
                                     if (!ReadRnst(file, s_RNST[i]))
                                         s_RNST[i].count = ~0u;
                                 });
    s_preloadedTXSTBlocks = fill("TXST", nTXST,
                                 [&file](int i)
                                 {
                                     // Cleared first, so that nothing of an earlier file's record
                                     // shows through.
                                     s_TXST[i] = CBaseTextureStage::SBaseTextureTXST();
                                     CBaseTextureStage::Load(file, &s_TXST[i]);
                                 });
}

bool CPS2Material::LoadStage(Iff& file, int stage, u32 txst, int textureCount, const int* textures)
{
    CBaseTextureStage* s = GetStage(stage);
    s->Initialize();
    // The table serves the numbers it holds. Others are sought in the file, except those past
    // 0x7FFFFFFF, which would turn negative as an int.
    if (txst < u32(s_preloadedTXSTBlocks))
        s->Load(&s_TXST[txst], stage, textureCount, textures);
    else if (txst > 0x7FFFFFFF || !s->Load(file, int(txst), textureCount, textures))
    {
        x_printf("WARNING: texture stage %d names TXST chunk %u, which %s lacks\n", stage, txst, file.GetName());
        // Drops whatever the failed load may have put into the stage.
        s->Initialize();
        return false;
    }
    s->m_StageNumber = stage;
    return true;
}

// Returns true only when the MTRL record, its RNST record if it names one, and all the stages were
// read. On failure the parts that did load stay in the material, and the sort key is still
// computed.
bool CPS2Material::Load(Iff& file, int fileIndex, int textureCount, const int* textures, mesh_type type)
{
    SMtrlRecord mtrl{};
    bool        haveMtrl = false;
    if (fileIndex >= 0 && fileIndex < s_preloadedMTRLBlocks)
    {
        mtrl     = s_MTRL[fileIndex];
        haveMtrl = mtrl.count <= MAX_MTRL_INDICES;
    }
    else
    {
        x_printf("CPS2Material::Load()  Loading material random access\n");
        if (SeekChunk(file, "MTRL", fileIndex))
        {
            haveMtrl = ReadMtrl(file, mtrl);
            // Leaves the chunk SeekChunk entered, so that the RNST and TXST seeks below start from
            // the form again.
            file.exitChunk();
        }
    }
    if (haveMtrl)
    {
        m_Flags        = mtrl.flags;
        m_CompareValue = mtrl.value;
        m_Kind         = s16(mtrl.shortValue);
    }
    m_Flags |= FLAG_DEFERRED;
    (void)type; // the base keeps no mesh type of its own

    bool ok = haveMtrl;
    if (haveMtrl && mtrl.count > 0)
    {
        // Only the first of up to four indices is used. A material with count 0 has no RNST
        // record, gets no stages here and still loads successfully.
        const u32   r = mtrl.indices[0];
        SRnstRecord rnst{};
        bool        found = false;
        if (r < u32(s_preloadedRNSTBlocks))
        {
            rnst  = s_RNST[r];
            found = rnst.count <= MAX_STAGES;
        }
        else
        {
            x_printf("CPS2Material::Load()  Loading renderstate random access (tried to load %i of %i\n", int(r),
                     s_preloadedRNSTBlocks);
            if (r <= 0x7FFFFFFF && SeekChunk(file, "RNST", int(r)))
            {
                found = ReadRnst(file, rnst);
                file.exitChunk();
            }
            else
                x_printf("WARNING: material %d names RNST chunk %u, which %s lacks\n", fileIndex, r, file.GetName());
        }
        if (found)
        {
            m_hasRenderSettings = 1;
            std::memcpy(m_renderSettings, rnst.settings, sizeof m_renderSettings);
            SetNTextureStages(int(rnst.count));
            // LoadStage stands before ok, so one bad stage does not keep the later ones from being
            // loaded.
            for (int i = 0; i < int(rnst.count); ++i)
                ok = LoadStage(file, i, rnst.txst[i], textureCount, textures) && ok;
        }
        else
            ok = false;
    }
    ComputeSortKey();

    // A second stage of these functions draws as a decal.
    if (GetNTextureStages() == 2)
    {
        const CBaseTextureStage* s = GetStage(1);
        const u32                f = s->m_Setting6;
        if ((f == DECAL_FUNCTION_A || f == DECAL_FUNCTION_B) && g_pMaterialManager)
            SetTextureFunction2Decal(1, g_pMaterialManager->GetTexturePtr(s->m_TextureIndex, 0.0f));
    }
    return ok;
}

void CPS2Material::CopySettings(CBaseMaterial* other)
{
    if (!other)
        return;
    // A material of another class has no console settings to give, so only the base's part is
    // copied from it.
    if (const CPS2Material* o = dynamic_cast<const CPS2Material*>(other))
    {
        m_pixelSize         = o->m_pixelSize;
        m_hasRenderSettings = o->m_hasRenderSettings;
        std::memcpy(m_renderSettings, o->m_renderSettings, sizeof m_renderSettings);
    }
    CBaseMaterial::CopySettings(other);
}

void CPS2Material::UpdateMipBias() const
{
    // The bias is shared, so it is recomputed whenever the next material differs in texel size.
    // The multiplier and the two modifiers are not compared: a change of those counts only once a
    // last value is reset or a size changes.
    if (m_pixelSize == s_LastPixelAvg && s_ObjectScale == s_LastObjectScale)
        return;
    s_LastPixelAvg    = m_pixelSize;
    s_LastObjectScale = s_ObjectScale;
    const float x     = s_MipMultiplier * s_ObjectScale * m_pixelSize;
    // Near-zero and negative sizes keep the bias (no logarithm of them).
    if (x > 0.001f)
    {
        const float rm = g_pRenderManager ? g_pRenderManager->m_MipMapModifier : 0.0f;
        // Doubling the size lowers the bias by one. With both modifiers 0, x = 4 gives -2 and x =
        // 0.25 gives 2.
        s_MipK         = -mat_log2(x) + rm + DebugSettings::Rendering.m_MipMapModifier;
    }
}

void CPS2Material::ChooseSettings(RenderSettings out[MAX_STAGES], bool wholeAdditive) const
{
    const bool additive = (m_Flags & FLAG_ADDITIVE) != 0;
    for (int i = 0; i < GetNTextureStages() && i < MAX_STAGES; ++i)
    {
        RenderSettings&          s     = out[i];
        const CBaseTextureStage* stage = GetStage(i);
        const float              alpha = stage->m_Values[0];
        // The additive record is taken whole on request, or when the material has no settings of
        // its own to mix it with.
        if (additive && (wholeAdditive || !m_hasRenderSettings))
            s = s_AdditiveAlphaDefaultSettings;
        else if (additive)
        {
            s = m_renderSettings[i];
            // Five bytes from blendA on cover blendA to blendD and blendFix, so the stage keeps
            // its own tests and clamping. This relies on the five fields lying next to each other
            // in that order.
            std::memcpy(&s.blendA, &s_AdditiveAlphaDefaultSettings.blendA, 5);
        }
        else if (!m_hasRenderSettings)
            s = s_DefaultSettings;
        else
        {
            s = m_renderSettings[i];
            if (alpha != 1.0f)
            {
                // A stage alpha other than 1 replaces the file's blend factor by a fixed one,
                // where 128 stands for 1.0: alpha 0.5 gives 64. Additive materials and those
                // without settings never get here, so their stage alpha has no effect on the
                // record.
                s.blendC   = 2;
                s.blendFix = u8(int(128.0f * alpha));
            }
        }
    }
}

void CPS2Material::Activate(float time, const CAnimTimer* timer, int frame)
{
    const int n = GetNTextureStages();
    if (n <= 0)
        return;
    // Must come before the upload below, which is given s_MipK.
    UpdateMipBias();

    // Two places a stage: its current frame and the frame it blends with.
    x_bitmap* list[2 * MAX_STAGES];
    int       count = 0;
    if (g_pMaterialManager)
        for (int i = 0; i < n && i < MAX_STAGES; ++i)
        {
            int   blend = frame, other = 0;
            float fraction = 0.0f;
            int   texture  = GetTextureIndex(i);
            if (g_pMaterialManager->m_ForceDefaultTexture)
                texture = g_pMaterialManager->GetDefaultTexture();
            // While shadows are collected, or when a stage has no texture, texture 0 stands in and
            // no second frame is added for it.
            if (CShadowManager::Collecting() || texture < 0)
            {
                texture = 0;
                blend   = 0;
            }
            const int f = g_pMaterialManager->GetFrameInfo(texture, time, timer, blend, other, fraction);
            // Missing bitmaps are left out without a gap, so a position in the list is not a stage
            // number.
            if (x_bitmap* b = g_pMaterialManager->GetTexturePtr(texture, float(f)))
                list[count++] = b;
            if (blend && texture != 0)
                if (x_bitmap* b = g_pMaterialManager->GetTexturePtr(texture, float(other)))
                    list[count++] = b;
        }
    const bool mipmaps = DebugSettings::Rendering.m_MipMapping;
    VRAM_ActivateMultiple(count, list, mipmaps ? s_MipK : float(MIP_K_WITHOUT_MIP));

    if (!DrawingThroughVu1())
    {
        if (m_Flags & FLAG_ADDITIVE)
            ApplyAdditiveRenderStates();
        return;
    }
    RenderSettings chosen[MAX_STAGES];
    // Here an additive material keeps the tests of its own settings; PreActivate asks for the
    // whole additive record instead.
    ChooseSettings(chosen, false);
    SendContexts(chosen);
}

void CPS2Material::PreActivate(int pass)
{
    if (GetNTextureStages() <= 0)
        return;
    if (pass != 1)
    {
        if (m_Flags & FLAG_ADDITIVE)
            ApplyAdditiveRenderStates();
        return;
    }
    RenderSettings chosen[MAX_STAGES];
    ChooseSettings(chosen, true);
    SetContexts(chosen);
}

void CPS2Material::SetContexts(const RenderSettings* chosen) const
{
    // CHOSEN holds four records at most, and ChooseSettings fills just those below the stage
    // count, so no others may be read.
    const int n = GetNTextureStages() < MAX_STAGES ? GetNTextureStages() : int(MAX_STAGES);
    g_ContextInfo.SetNContexts(n);
    for (int i = 0; i < n; ++i)
        g_ContextInfo.SetRenderSettings(i, chosen[i]);
}

void CPS2Material::SendContexts(const RenderSettings* chosen) const
{
    // The contexts must hold this material's settings before they are sent.
    SetContexts(chosen);
    g_ContextInfo.SendBasicContextSwitchInfo(1);
}
