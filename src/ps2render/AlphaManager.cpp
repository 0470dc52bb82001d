/*
 * Turns the frame's sorted translucent triangles into display-list packets for the VU1 transform
 * microcode. SystemDraw walks the sorted entries, gathers those that share a container into
 * batches, and switches material, blend state and UV scroll only between batches. SendTransInfo
 * puts the shared transform state into the list, and AppendBatch follows it with a header,
 * references to the triangle data and the microprogram call. BuildTrianglePacket must have filled
 * a triangle's packet beforehand, because AppendBatch only points at it.
 */
#include "ps2render/AlphaManager.h"

#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <cstring>

namespace
{
enum : u32
{
    VIF_STCYCL_1_1     = 0x01000101,
    VIF_MSCAL_0        = 0x14000000,
    PRIM_FAN           = 0x5D, // triangle fan, Gouraud, textured, blended
    PRIM_LIST          = 0x5B, // triangle list, the same
    GS_REG_ST          = 0x2,
    GS_REG_TEXFLUSH    = 0x3F,
    GS_REG_CLAMP_1     = 0x08,
    GS_REG_CLAMP_2     = 0x09,
    ALPHA_CMD_FINISHED = 2,
    CMD_UV_SCROLLING   = 32,
    CMD_ALPHA_POLYS    = 42,
    UV_OWN_QWORD       = 101,
};

// Render-state settings of a blend field (RenderState::StateSetting).
constexpr RenderState::StateSetting kColourOperand[3] = {RenderState::SourceColour, RenderState::DestColour,
                                                         RenderState::Zero};
constexpr RenderState::StateSetting kAlphaOperand[3]  = {RenderState::SourceAlpha, RenderState::DestAlpha,
                                                         RenderState::FixedAlpha};

// A field outside 0 to 2 falls back to the last operand, so Colour(5) yields Zero and AlphaOp(5)
// yields FixedAlpha instead of reading past the table.
RenderState::StateSetting Colour(u8 v) { return kColourOperand[v < 3 ? v : 2]; }
RenderState::StateSetting AlphaOp(u8 v) { return kAlphaOperand[v < 3 ? v : 2]; }

// Copies the bit pattern without converting the value, so 1.0f becomes 0x3F800000.
u32 Bits(float f)
{
    u32 v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A GIF tag for the microcode's kicks: NREG 3 (ST, RGBAQ, XYZ2), PACKED.
void GifTag(u32* q, u32 nloop, u32 prim)
{
    u64* p = reinterpret_cast<u64*>(q);
    p[0]   = PS2_GifTagLow(nloop, true, GIF_FLG_PACKED, 3, true, prim);
    // Register names fill 4-bit fields from the low end, giving 0x512. The GIF takes them in that
    // order, so it must match the qword order BuildTrianglePacket writes for each vertex.
    p[1]   = u64(GS_REG_ST) | u64(GIF_REG_RGBAQ) << 4 | u64(GIF_REG_XYZ2) << 8;
}
} // namespace

void CPS2AlphaManager::AppendBatch(const matrix4& matrix, const AlphaTriContainer* const* tris, int n)
{
    // The payload of a CNT tag follows the tag itself, so the tag has to be added before its space
    // is reserved.
    _sceDmaTag* tag = DList.AddTag(DMA_TAG_CNT, HEADER_QWORDS, nullptr);
    (void)tag;
    u32* q = reinterpret_cast<u32*>(DList.Reserve(16 * HEADER_QWORDS));
    std::memset(q, 0, 16 * HEADER_QWORDS);
    q[0] = VIF_NOP;
    q[1] = VIF_NOP;
    // A 1:1 cycle makes the unpack write consecutive qwords, which the fixed addresses used below
    // depend on.
    q[2] = VIF_STCYCL_1_1;
    // One unpack covers the 9 header qwords after this one and 9 more per triangle, running on
    // across the REF tags. A full batch of 16 gives 9 * 16 + 9 = 153, which fits the 8-bit count.
    // The 9 and 3 in the commands are the addresses where the vertices and the matrix land, so a
    // layout change must update them too.
    q[3] = VIF_UNPACK_V4_32 | u32((TRIANGLE_QWORDS * n + 9) & 0xFF) << 16 | VIF_UNPACK_FLG;
    // Commands at 0-2: scroll the batch's UVs, transform the triangles, end.
    const u32 commands[3][4] = {{CMD_UV_SCROLLING, u32(3 * n), 9, UV_OWN_QWORD},
                                {CMD_ALPHA_POLYS, u32(n), 3, 0},
                                {ALPHA_CMD_FINISHED, 0, 0, 0}};
    std::memcpy(q + 4, commands, sizeof commands);
    // The container's matrix at 3-6, then the fan and list GIF tags.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            q[16 + 4 * r + c] = Bits(matrix.m[r][c]);
    // The fan tag starts with a loop count of 0, while the list tag counts three vertices per
    // triangle, 48 for a full batch.
    GifTag(q + 32, 0, PRIM_FAN);
    GifTag(q + 36, u32(3 * n), PRIM_LIST);
    // The triangles from address 9 on, read in place.
    for (int i = 0; i < n; ++i)
        DList.AddTag(DMA_TAG_REF, TRIANGLE_QWORDS, const_cast<u32(*)[4]>(tris[i]->m_Packet));
    // The call comes after the last triangle so that the microprogram starts with its whole input
    // unpacked. The three NOPs pad the qword.
    DList.AddTag(DMA_TAG_CNT, 1, nullptr);
    u32* call = reinterpret_cast<u32*>(DList.Reserve(16));
    call[0] = call[1] = call[2] = VIF_NOP;
    call[3]                     = VIF_MSCAL_0;
}

void CPS2AlphaManager::SendTransInfo()
{
    // g_TransInfo is shared, so flags are cleared here as well as set, to keep an earlier draw's
    // choices out of the batch. The caller must have set m_uvTrans already.
    g_TransInfo.m_sendClipMatrices  = 1;
    g_TransInfo.m_sendUVTrans       = 1;
    g_TransInfo.m_sendMatrixOne     = 0;
    g_TransInfo.m_sendLighting      = 0;
    g_TransInfo.m_sendEnvMap        = 0;
    g_TransInfo.m_sendPostConstants = 0;
    g_TransInfo.m_sendShadow        = 0;
    g_TransInfo.SendTransInfo();
    DList.AddTag(DMA_TAG_CNT, 5, nullptr);
    u32* q            = reinterpret_cast<u32*>(DList.Reserve(16 * 5));
    q[0]              = VIF_NOP;
    q[1]              = VIF_NOP;
    // FLUSH waits for the running microprogram and its GIF transfer, so the previous batch
    // finishes before the texture and wrapping registers change. The DIRECT after it carries 4
    // qwords: the GIF tag and three register writes.
    q[2]              = VIF_FLUSH;
    q[3]              = VIF_DIRECT | 4;
    u64* p            = reinterpret_cast<u64*>(q + 4);
    p[0]              = PS2_GifTagLow(3, true, GIF_FLG_PACKED, 1);
    p[1]              = GIF_REG_AD;
    const u32 regs[3] = {GS_REG_TEXFLUSH, GS_REG_CLAMP_1, GS_REG_CLAMP_2};
    for (int i = 0; i < 3; ++i)
    {
        p[2 + 2 * i] = 0; // CLAMP 0: repeat wrapping
        p[3 + 2 * i] = regs[i];
    }
}

void CPS2AlphaManager::SystemDraw(const matrix4&)
{
    // Reset ahead of the early return, so a frame that draws nothing reports zero for both.
    m_Batches = m_Activations = 0;
    // The cap keeps every sorted index inside consumed, which has MAX_TRIANGLES entries.
    const int count           = SortedCount() < MAX_TRIANGLES ? SortedCount() : int(MAX_TRIANGLES);
    // The batches go into the display list; outside a frame there is none.
    if (count == 0 || !DList.m_CurrentHalf)
        return;
    // The early return lies above this call, so PreActivate is always matched by PostActivate at
    // the end.
    if (g_pRenderManager)
        g_pRenderManager->PreActivate();
    matrix4 w2c, c2s;
    ENG_GetW2C(w2c);
    ENG_GetC2S(c2s);
    g_TransInfo.SetClipInfo(w2c, c2s);
    // Local and world are made the same here because each batch carries its container's matrix in
    // its own header.
    g_TransInfo.m_localToWorld.Identity();
    g_TransInfo.m_worldToLocal.Identity();
    g_TransInfo.m_runtimeFlags = 0;
    // The GS blends as (A - B) * C + D, so this is ordinary source-alpha mixing. Depth is tested
    // but not written: nearer solid surfaces still hide these triangles, but they don't hide one
    // another.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::DestColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::DestColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 0x80);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::ZTestEnable, RenderState::Enable);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    RenderState::Apply();

    // The transform microcode is the render manager's; an engine without
    // one registers it here (registering again answers the same entry).
    const CPS2RenderManager* rm = dynamic_cast<const CPS2RenderManager*>(g_pRenderManager);
    g_TransInfo.ActivateMicroCode(rm && rm->m_microCodeId >= 0 ? rm->m_microCodeId : VU1_RegisterTransformCode());

    // Indexed by sorted position. It marks entries an earlier batch pulled forward, so that none
    // is drawn twice.
    bool                     consumed[MAX_TRIANGLES] = {};
    const AlphaTriContainer* batch[BATCH_TRIANGLES];
    int                      lastMaterial = -1;
    bool                     sent         = false;
    for (int i = 0; i < count; ++i)
    {
        if (consumed[i])
            continue;
        const SortTri& first    = *Sorted(i);
        const Group&   group    = m_Groups[first.m_GroupIndex];
        const int      material = group.m_MaterialIndex;
        // The first batch sends the transform information even for a
        // container without a material (-1): the microcode still holds the
        // last mesh's matrices.
        if (material != lastMaterial || !sent)
        {
            sent = true;
            if (g_pRenderManager)
                g_pRenderManager->ActivateMaterial(
                    material, g_pMaterialManager ? g_pMaterialManager->m_CurrentTime : 0.0f, nullptr);
            ++m_Activations;
            CPS2Material* m =
                g_pMaterialManager ? dynamic_cast<CPS2Material*>(g_pMaterialManager->GetMaterial(material)) : nullptr;
            // The additive flag wins over the material's own settings, of which only the first is
            // used. With no CPS2Material the defaults stay.
            CPS2Material::RenderSettings s = CPS2Material::s_DefaultSettings;
            if (m && (m->m_Flags & CPS2Material::FLAG_ADDITIVE))
                s = CPS2Material::s_AdditiveAlphaDefaultSettings;
            else if (m && m->m_hasRenderSettings)
                s = m->m_renderSettings[0];
            // Applied after ActivateMaterial, so that these blend factors are the ones in force
            // for the batch.
            RenderState::Set(RenderState::BlendA, Colour(s.blendA));
            RenderState::Set(RenderState::BlendB, Colour(s.blendB));
            RenderState::Set(RenderState::BlendC, AlphaOp(s.blendC));
            RenderState::Set(RenderState::BlendD, Colour(s.blendD));
            RenderState::Set(RenderState::BlendFix, RenderState::Enable, s.blendFix);
            RenderState::Apply();
            // Stage 0's scroll offsets, updated when they move.
            vector4 uv(0.0f, 0.0f, 0.0f, 0.0f);
            if (m && m->GetStage(0))
            {
                uv_mod& mod = m->GetStage(0)->m_UVMod;
                if (mod.m_Type == uv_mod::TYPE_ANIMATED)
                {
                    // A non-null m implies a material manager, so no further check is needed.
                    // Consecutive batches of one material share the offset worked out here.
                    mod.update(g_pMaterialManager->m_CurrentTime);
                    uv = vector4(mod.m_OutputU, mod.m_OutputV, 0.0f, 0.0f);
                }
            }
            g_TransInfo.m_uvTrans[0] = uv;
            SendTransInfo();
            lastMaterial = material;
        }
        // The batch: later entries of the same container, up to 16, while
        // their keys stay within the gap below the first's.
        int n       = 0;
        batch[n++]  = m_pTriangles[first.m_TriangleIndex];
        consumed[i] = true;
        // Entries of other containers are passed over and left for a later batch, so this batch
        // can draw ahead of them; the key gap limits how far it reaches.
        for (int j = i + 1; j < count && n < BATCH_TRIANGLES; ++j)
        {
            const SortTri& e = *Sorted(j);
            if (consumed[j] || e.m_GroupIndex != first.m_GroupIndex)
                continue;
            // Relies on keys not rising along the sorted order. With a first key of 60000, an
            // entry at 35000 still joins and one at 34999 ends the batch, to start another later.
            if (e.m_Key < first.m_Key - KEY_GAP)
                break;
            batch[n++]  = m_pTriangles[e.m_TriangleIndex];
            consumed[j] = true;
        }
        const int mi = group.m_MatrixIndex;
        matrix4   matrix;
        matrix.Identity();
        // An index outside the matrix list leaves the identity, so the points are used as they
        // stand.
        if (mi >= 0 && mi < m_MatrixCount)
            matrix = m_Matrices[mi];
        AppendBatch(matrix, batch, n);
        ++m_Batches;
    }
    if (g_pRenderManager)
        g_pRenderManager->PostActivate();
}

void CPS2AlphaManager::BuildTrianglePacket(AlphaTriContainer& c)
{
    for (int v = 0; v < 3; ++v)
    {
        // q is a view straight into the packet: vertex v owns qwords 3v to 3v + 2, holding
        // texture, colour and position.
        u32(&q)[3][4] = *reinterpret_cast<u32(*)[3][4]>(c.m_Packet[3 * v]);
        q[0][0]       = Bits(c.m_UVs[v].x);
        q[0][1]       = Bits(c.m_UVs[v].y);
        q[0][2]       = Bits(1.0f);
        q[0][3]       = 0;
        // As the immediate mode sends them: the GS takes 0x80 as full.
        q[1][0] = c.m_Colours[v].r / 2u;
        // Integer halving takes 255 to 127 and 1 to 0.
        q[1][1] = c.m_Colours[v].g / 2u;
        q[1][2] = c.m_Colours[v].b / 2u;
        q[1][3] = c.m_Colours[v].a / 2u;
        q[2][0] = Bits(c.m_Points[v].x);
        q[2][1] = Bits(c.m_Points[v].y);
        q[2][2] = Bits(c.m_Points[v].z);
        q[2][3] = 0;
    }
}
