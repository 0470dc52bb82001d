/*
 * Builds one VIF packet for a 16 by 16-cell water tile and draws the whole surface by sending it
 * once per tile. Creation lays out the packet and records where each grid vertex's data lies;
 * updates write new heights and normals through those pointers. Render files a deferred client per
 * tile, carrying a matrix index and a light index, and the deferred draw turns each client into
 * transform data followed by a DMA reference to the packet. The tiles share the packet and DMA
 * reads it in place, so it must be built before updates or drawing and outlive the transfers.
 */
#include "ps2render/meshes/WaterMeshResource.h"

#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/display_list.h"
#include "host/arena.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/effects/PortalEffect.h"
#include "ps2render/meshes/MeshChains.h"
#include "ps2render/meshes/WaterMesh.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/BaseTextureStage.h"
#include "render/MaterialManager.h"

#include <cstring>

namespace
{
constexpr u32 kWaterStmask     = 0x20000000;
// The mask has two bits per component, x lowest: 00 takes the unpacked data and 01 the row
// register. Byte 0x50 therefore replaces z and w, and 0x40 replaces w alone.
constexpr u32 kWaterUvMask     = 0x50505050; // z and w from the row registers (1.0)
constexpr u32 kWaterIndexMask  = 0x40404040; // w from the row register
constexpr u32 kWaterV2_32      = 0x64000000;
constexpr u32 kWaterV3_8       = 0x6A000000;
constexpr u32 kWaterUnpackMask = 0x10000000;
constexpr u32 kWaterPrelit     = 0x80;  // the prelit colour and alpha in each normal word
constexpr u32 kWaterTriangles  = 0x5B;  // triangle, Gouraud, textured, blended
constexpr u32 kWaterFans       = 0x5D;  // the clipper's fans
constexpr u64 kWaterRegs       = 0x512; // ST, RGBAQ, XYZ2

u32 WaterUnpack(u32 format, bool masked, u32 count, u32 address)
{
    // The count sits in bits 16 to 23 and the address in the low ten bits. FLG makes the address
    // relative to the VU input buffer now being filled, so each strip can use the same addresses.
    return format | (masked ? kWaterUnpackMask : 0u) | (count & 0xFF) << 16 | VIF_UNPACK_FLG | VIF_UNPACK_USN |
           (address & 0x3FF);
}

// The low byte of the float is given up to carry a colour component: 1.0 is 0x3F800000 and becomes
// 0x3F800080. The value changes only in its lowest mantissa bits.
u32 WaterPrelitWord(float f) { return (VU_Bits(f) & ~0xFFu) | kWaterPrelit; }

// One list of 16 triangles of unsigned-byte work-slot indices.
VuQword* WaterIndexList(VuQword* q, u32 address, int strip, bool second)
{
    *q++ = VU_UnpackHeader(2, address);
    *q++ = VU_GifTag(48, true, true, kWaterTriangles, 0, 3, kWaterRegs);
    *q++ = VU_GifTag(0, true, true, kWaterFans, 0, 3, kWaterRegs);
    *q++ = VuQword{kWaterStmask, kWaterIndexMask, VIF_Stcycl(1, 1), WaterUnpack(kWaterV3_8, true, 16, address + 2)};
    // The 16 triangles take three bytes each, 48 in all, which is exactly the three quadwords
    // skipped on return.
    u8*       bytes = reinterpret_cast<u8*>(q);
    const int b     = (strip & 1) ? 17 : 0;
    const int slots = CWaterMeshResource::WORK_SLOTS;
    for (int t = 0; t < CWaterMeshResource::TILE_CELLS; ++t)
    {
        // Even strips have their upper row in slots 0 to 16, odd strips in 17 to 33, and the
        // modulo wraps the lower row round. In strip 1 at t = 0, the first triangle is 17, 18, 0
        // (from 34) and the second 18, 0, 1.
        const int corners[2][3] = {{b + t, b + t + 1, b + t + 17}, {b + t + 1, b + t + 17, b + t + 18}};
        for (int c = 0; c < 3; ++c)
            *bytes++ = u8(corners[second ? 1 : 0][c] % slots);
    }
    return q + 3;
}
} // namespace

CWaterMeshResource::CWaterMeshResource(CWaterMesh* owner) : CWaterMeshBaseResource(owner) {}

CWaterMeshResource::CWaterMeshResource(Iff* iff, CWaterMesh* owner, signed char option)
    : CWaterMeshBaseResource(iff, owner)
{
    // During construction this call reaches this class's own Load, which is empty, so the option
    // has no effect here.
    Load(iff, option);
}

CWaterMeshResource::~CWaterMeshResource() { FreePacket(); }

void CWaterMeshResource::FreePacket()
{
    // Without storage there is nothing to wait for, so repeated calls from Destroy, the destructor
    // and a rebuild cost nothing.
    if (!m_pStorage)
        return;
    // The packet may still be in a display list being sent.
    ENG_WaitForGraphicsSynch();
    HOST_ArenaFree(m_pStorage);
    m_pStorage           = nullptr;
    m_Deferred.m_pPacket = nullptr;
    m_Deferred.m_Bytes   = 0;
    // These pointers lead into the freed packet, so they are cleared together with it.
    std::memset(m_pUVs, 0, sizeof m_pUVs);
    std::memset(m_pPositions, 0, sizeof m_pPositions);
    std::memset(m_pNormals, 0, sizeof m_pNormals);
}

void CWaterMeshResource::Destroy()
{
    // The packet goes before the base tears down its part. A destructor run after this finds no
    // storage and returns at once.
    FreePacket();
    m_Lights.clear();
    CWaterMeshBaseResource::Destroy();
}

void CWaterMeshResource::CreatePlatformWaterSurfaces(const short*)
{
    FreePacket();
    m_UVScaled = 0;
    m_pStorage = HOST_ArenaZeroed(PACKET_BYTES + 16, 16);
    u8* start  = static_cast<u8*>(m_pStorage);
    // A grid of one point each way would have no cell: tiles of size 1.
    const float cellX = s_WorldGrid / float(m_NX > 1 ? m_NX - 1 : 1);
    const float cellZ = s_WorldGrid / float(m_NZ > 1 ? m_NZ - 1 : 1);

    VuQword* q = reinterpret_cast<VuQword*>(start);
    for (int s = 0; s < STRIPS; ++s)
    {
        // The first strip sends grid rows 0 and 1; strip s after it sends only row s + 1 and
        // reuses the row left in the work slots by the strip before. The strips must therefore run
        // in order.
        const u32 n        = s == 0 ? 2 * PATCH_SIDE : PATCH_SIDE;
        const int firstRow = s == 0 ? 0 : s + 1;

        *q++ = VU_UnpackHeader(6, 0);
        *q++ = VU_Command(COMMAND_SHADOW_PROJ, n, 6, 0);
        *q++ = VU_Command(COMMAND_GEN_SPECULAR_UV, n, 6, VU_MEM_EXTRA_UVS);
        *q++ = VU_Command(COMMAND_DO_LIGHTING, n, 6, 0);
        *q++ = VU_Command(COMMAND_UV_SCROLLING, n, 6, VU_MEM_STQ);
        *q++ = VU_Command(COMMAND_TRANSFORM, n, 6, 0);
        *q++ = VU_Command(COMMAND_FINISHED);

        // UVs: pairs of floats, padded to the quadword.
        *q++      = VuQword{kWaterStmask, kWaterUvMask, VIF_Stcycl(3, 1), WaterUnpack(kWaterV2_32, true, n, 6)};
        // UVs, normals and positions start at addresses 6, 7 and 8, each written to every third
        // quadword, so the three unpacks interleave into one record per vertex behind the six
        // command quadwords.
        float* uv = reinterpret_cast<float*>(q);
        for (u32 i = 0; i < n; ++i)
        {
            const int k = firstRow * PATCH_SIDE + int(i);
            uv[0]       = float(k % PATCH_SIDE) / float(TILE_CELLS);
            uv[1]       = float(k / PATCH_SIDE) / float(TILE_CELLS);
            m_pUVs[k]   = uv;
            uv += 2;
        }
        // Seventeen pairs take 136 bytes and are rounded up to 144. The spare eight bytes must
        // stay zero, because the VIF reads them as two NOP codes.
        q += (n * 8 + 15) / 16;

        *q++ = VuQword{0, 0, VIF_Stcycl(3, 1), VIF_UnpackV4_32(n, 7)};
        for (u32 i = 0; i < n; ++i)
        {
            const int k   = firstRow * PATCH_SIDE + int(i);
            m_pNormals[k] = q;
            *q++ = VuQword{WaterPrelitWord(0.0f), WaterPrelitWord(1.0f), WaterPrelitWord(0.0f), WaterPrelitWord(1.0f)};
        }

        *q++ = VuQword{0, 0, VIF_Stcycl(3, 1), VIF_UnpackV4_32(n, 8)};
        for (u32 i = 0; i < n; ++i)
        {
            const int k   = firstRow * PATCH_SIDE + int(i);
            const int row = k / PATCH_SIDE, column = k % PATCH_SIDE;
            m_pPositions[k] = q;
            *q =
                VU_Qword(float(column) / float(TILE_CELLS) * cellX, 0.0f, float(row) / float(TILE_CELLS) * cellZ, 0.0f);
            // The last word is an integer, the work slot of the transformed vertex. Row 2 starts
            // at k = 34 and so takes slots 0 to 16 from row 0, which no later strip draws.
            q->w = u32(k % WORK_SLOTS);
            ++q;
        }
        *q++ = VU_MscalLast();

        *q++ = VU_UnpackHeader(7, 0);
        *q++ = VU_Command(COMMAND_KICK, 1, 7, VU_MEM_STQ);
        *q++ = VU_Command(COMMAND_KICK, 11, 7, VU_MEM_EXTRA_UVS);
        *q++ = VU_Command(COMMAND_SHADOW_KICK, 31, 7, VU_MEM_STQ);
        *q++ = VU_Command(COMMAND_KICK, 1, 25, VU_MEM_STQ);
        *q++ = VU_Command(COMMAND_KICK, 11, 25, VU_MEM_EXTRA_UVS);
        *q++ = VU_Command(COMMAND_SHADOW_KICK, 31, 25, VU_MEM_STQ);
        *q++ = VU_Command(COMMAND_FINISHED);
        // Each list fills 18 quadwords, two GIF tags and 16 index triples, so the lists start at 7
        // and 25. The kick commands above name the same addresses and must change with them.
        q    = WaterIndexList(q, 7, s, false);
        q    = WaterIndexList(q, 25, s, true);
        *q++ = VU_MscalLast();
    }
    m_Deferred.m_Kind    = 1;
    // The finished packet measures 119 quadwords for the first strip and 77 for each of the other
    // 15, 1,274 in all. A change to the layout must also change the enum that sizes the storage.
    m_Deferred.m_Bytes   = u32(reinterpret_cast<u8*>(q) - start);
    m_Deferred.m_pPacket = start;
}

void CWaterMeshResource::UpdatePlatformWaterSurfaces(const vector4* patch)
{
    if (!m_Deferred.m_pPacket || !patch)
        return;
    for (int k = 0; k < PATCH_POINTS; ++k)
    {
        // The patch holds the normal in x, y and z and the height in w. Only y of the position is
        // rewritten, which keeps the work slot in its w.
        m_pPositions[k]->y = VU_Bits(patch[k].w * m_WaveHeight);
        VuQword& n         = *m_pNormals[k];
        n.x                = WaterPrelitWord(patch[k].x);
        n.y                = WaterPrelitWord(patch[k].y);
        n.z                = WaterPrelitWord(patch[k].z);
    }
    if (m_UVScaled)
        return;
    // The scaling multiplies in place, so it may run once per build: with a factor of 4 the last
    // column goes from 1 to 4, and a second run would make it 16.
    m_UVScaled                     = 1;
    const CBaseTextureStage* stage = g_pMaterialManager && m_Material >= 0
                                         ? g_pMaterialManager->GetBaseTextureStageFromMaterial(m_Material, 0)
                                         : nullptr;
    if (!stage)
        return;
    for (float* uv : m_pUVs)
    {
        uv[0] *= stage->m_Values[1];
        uv[1] *= stage->m_Values[2];
    }
}

void CWaterMeshResource::Render(const matrix4* world, float time, const std::vector<CAnimTimer*>* timers)
{
    CRenderManager* rm = g_pRenderManager;
    if (!rm || !world || !m_pVertices || !m_Deferred.m_pPacket)
        return;
    const s32         flags = (rm->m_GlobalRenderFlags & 0x30000u) == 0x30000u ? 4 : 0;
    const CAnimTimer* timer = timers && !timers->empty() ? (*timers)[0] : nullptr;
    auto*             ps2   = dynamic_cast<CPS2RenderManager*>(rm);
    // The block is sized before the loop because clients refer to their lights by index and are
    // drawn after all of them are filed.
    if (m_Lights.size() != size_t(m_RealVertexCount))
        m_Lights.assign(size_t(m_RealVertexCount), LightParameters());
    // Drawn outside every pass (the water actor is no portal's), the surface
    // opens a pass of its own so that its clients are drawn.
    const bool ownPass = ps2 && !ps2->m_passOpen;
    if (ownPass)
        rm->DeferredPreRender();
    for (int v = 0; v < m_RealVertexCount; ++v)
    {
        const int index = rm->DeferredAllocMatrices(1);
        if (!rm->m_MatrixPool)
            break;
        matrix4& tile = rm->m_MatrixPool[index];
        CellMatrix(*world, v, tile);

        LightParameters& lights = m_Lights[size_t(v)];
        lights.m_UsePointLight  = 0;
        lights.m_Radius         = 100.0f;
        // The lights are looked up at the tile matrix's translation, which is the tile's local
        // origin: a corner of the grid, not its centre.
        vector3   at            = tile.GetTranslation();
        const int count         = ps2 ? ps2->GetLightParameters(&lights, &at, world) : 0;

        rm->DeferredBegin(&m_Deferred, m_Material);
        CDeferredClient* c = rm->OpenRecord();
        if (!c)
            continue;
        c->m_Flags       = flags;
        c->m_Int0        = 1;
        c->m_Unset1      = 1;
        c->m_Time        = time;
        c->m_pTimer      = timer;
        c->m_FirstMatrix = u16(index);
        c->m_NMatrices   = 1;
        c->m_Byte        = u8(count);
        c->m_Platform[0] = u32(v); // the tile's light block
        rm->DeferredEnd();
    }
    // If a pass was already open, the clients stay queued for that pass to draw.
    if (ownPass)
        rm->DeferredRender(1, 1);
}

void CWaterMeshResource::CWaterDeferred::DeferredRender(const CDeferredClient& client, const matrix4* matrixPool) const
{
    CWaterMeshResource* r  = m_pResource;
    auto*               rm = dynamic_cast<CPS2RenderManager*>(g_pRenderManager);
    if (!m_pPacket || !matrixPool || !rm || !rm->m_vu1Ready || !DList.m_CurrentHalf ||
        client.m_FirstMatrix >= CRenderManager::MATRIX_POOL_SIZE)
        return;
    const int portal = PortalEffect::IsRenderingOtherSide();
    // The fans of clipped triangles need the clip flag: every tile is clipped.
    _sceDmaTag* clip = g_TransInfo.GetSetClipAndShadowPacket(1, 0, 0, portal);
    if (!clip)
        return;

    const matrix4& tile        = matrixPool[client.m_FirstMatrix];
    g_TransInfo.m_localToWorld = tile;
    g_TransInfo.m_worldToLocal = MESH_WorldToLocal(tile);
    const size_t light         = client.m_Platform[0];
    const bool   lit           = light < r->m_Lights.size();
    // A light index outside the array draws the tile unlit, with the lighting, environment and
    // specular blocks all switched off.
    if (lit)
        g_TransInfo.SetLightInfo(r->m_Lights[light].m_LightDirections, r->m_Lights[light].m_LightColors);
    // The transform state is shared with other renderers, so each switch is set here and not left
    // as the last user had it.
    g_TransInfo.m_sendMatrixOne     = 0;
    g_TransInfo.m_sendClipMatrices  = 1;
    g_TransInfo.m_sendLighting      = lit ? 1 : 0;
    g_TransInfo.m_sendEnvMap        = lit ? 1 : 0;
    g_TransInfo.m_sendUVSpecular    = lit ? 1 : 0;
    g_TransInfo.m_sendUVTrans       = 0;
    g_TransInfo.m_sendPostConstants = 0;
    g_TransInfo.m_sendFrustum       = 0;
    g_TransInfo.m_sendShadow        = 0;
    g_TransInfo.m_runtimeFlags      = VU_FLAG_ACTOR_LIGHTING;

    DList.LinkDmaCall(clip);
    g_TransInfo.SendTransInfo();
    // The instance's changes to the material's resident contexts.
    g_ContextInfo.SetInstanceAlpha(client.m_Alpha);
    const int n    = g_ContextInfo.GetNContexts(0);
    // Room is reserved for the largest possible set of changes, with 16 bytes ahead for the tag.
    // The cursor is then moved back to the bytes really used, or to the start if there are none.
    u8*       room = DList.Reserve(u32(16 + g_ContextInfo.GetMaxPerInstanceDataSize(0)));
    const int size = g_ContextInfo.BuildPerInstanceChanges(room + 16, n);
    if (size > 0)
    {
        auto* tag = reinterpret_cast<_sceDmaTag*>(room);
        MESH_SetTag(*tag, DMA_TAG_CNT, nullptr, size / 16);
        DList.ChainTag(tag);
        DList.m_Cursor = room + 16 + size;
    }
    else
        DList.m_Cursor = room;
    // REF sends the packet from where it lies without copying it, which is why freeing has to wait
    // for the graphics hardware.
    DList.AddTag(DMA_TAG_REF, u16(m_Bytes / 16), m_pPacket);
}
