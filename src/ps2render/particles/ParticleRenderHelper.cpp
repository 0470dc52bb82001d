/*
 * Packs particles into VIF packets for the VU1 particle program, writing them straight into the
 * shared display list. A pass activates the program, sends the transform state, opens a buffer,
 * adds particles and closes it; closing fills in the header reserved at opening, once the count is
 * known. The open buffer is simply the span from its start to the list's cursor, so nothing else
 * may reserve list space until it is closed. A full buffer, a change of render method or a
 * displacement upload closes the current buffer and opens another.
 */
#include "ps2render/particles/ParticleRenderHelper.h"

#include "base/x_bitmap.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuParticleCode.h"
#include "render/BaseMaterial.h"
#include "render/BaseTexture.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <cstring>

namespace
{
alignas(16) u8 g_DisplacementDMADataBuffer[CParticleRenderHelper::DISPLACEMENT_BYTES];

enum : u32
{
    PRIM_TRI_LIST       = 0x5B,
    PRIM_TRI_STRIP      = 0x5C,
    PRIM_TRI_FAN        = 0x5D,
    PRIM_TRI_STRIP_OPAQ = 0x1C,
    PRIM_TEMPLATE       = 3,
    GIF_REGS            = 0x512,  // ST, RGBAQ, XYZ2
    GIF_REGS_DISPLACE   = 0x6512, // the fourth nibble is not read with NREG 3
    GIF_AD              = 0xE,
    VIF_FLUSH           = 0x11000000,
    VIF_FLUSHE          = 0x10000000,
    VIF_DIRECT          = 0x50000000,
    GS_TEXFLUSH_REG     = 0x3F,
    GS_CLAMP_1_REG      = 0x08,
    GS_CLAMP_2_REG      = 0x09,
};

VuQword* QwordsAt(u8* p) { return reinterpret_cast<VuQword*>(p); }

// A CNT tag at P of QWC quadwords, linked into the display list's tag chain.
void PutCntTag(u8* p, u32 qwc)
{
    // The quadword count leaves out the tag itself, so callers pass the block's size less one: the
    // 224-byte activation block gives 13.
    _sceDmaTag* tag = reinterpret_cast<_sceDmaTag*>(p);
    tag->qwc        = (u16)qwc;
    tag->mark       = 0;
    tag->id         = DMA_TAG_CNT;
    tag->addr       = nullptr;
    tag->pad        = 0;
    DList.ChainTag(tag);
}

void PutPacketMatrix(VuQword* q, const matrix4& m)
{
    for (int r = 0; r < 4; ++r)
        q[r] = VU_Qword(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// Brings a byte colour to the GS scale, where 128 leaves a texel unchanged: 255 becomes 127.
u32 Half(u8 c) { return (u32)(c >> 1); }
} // namespace

CParticleRenderHelper g_ParticleRenderHelper;
int                   g_bSelfIllum  = 0;
int                   g_bUntextured = 0;

namespace
{
// The prepared displacement packet lives in its own buffer from the start.
struct HelperInit
{
    // Objects in one source file are initialised in the order of their definitions, so this must
    // stay below g_ParticleRenderHelper.
    HelperInit() { g_ParticleRenderHelper.m_pDisplacementPacket = g_DisplacementDMADataBuffer; }
} s_HelperInit;
} // namespace

void CParticleRenderHelper::RegisterParticleMicroCode()
{
    VU1_RegisterParticleProgram();
    // The id kept here is what activation uses, so registration has to come first.
    m_MicroCode =
        PS2_RegisterMicroCode("VU1_particle_code", VU1_particle_code(), VU1_particle_code_end(), VU1_particle_code());
}

void CParticleRenderHelper::ActivateParticleMicroCode()
{
    if (g_pRenderManager)
        g_pRenderManager->PreActivate();
    // A negative id means there is no program to start; the render manager's PreActivate has
    // already run by then.
    if (m_MicroCode < 0)
        return;
    // The host VU1 forgets its programs when the console is powered on again
    // (a new run, a test): the routine is tied to its image once more.
    VU1_RegisterParticleProgram();
    PS2_ActivateMicroCode(m_MicroCode);
    u8* p = DList.Reserve(ACTIVATION_BYTES);
    PutCntTag(p, ACTIVATION_BYTES / 16 - 1);
    VuQword* q = QwordsAt(p);
    // FLUSH lets the running program and its drawing finish before BASE and OFFSET change the
    // double buffer that the program reads from.
    q[1]       = VuQword{VIF_FLUSH, VIF_Stcycl(1, 1), VIF_Base(PART_MEM_INPUT), VIF_Offset(PART_MEM_INPUT_HALF)};
    q[2]       = VuQword{VIF_CODE_STROW, VU_Bits(1.0f), VU_Bits(1.0f), VU_Bits(1.0f)};
    // STROW takes four data words, so its last 1.0 spills into this quadword. The unpack code sits
    // in the final word so that its data starts on the next quadword, and its count of 9 covers
    // q[4] to q[12].
    q[3]       = VuQword{VU_Bits(1.0f), 0, 0, VIF_UnpackV4_32(9, 0)};
    q[4]       = VU_Command(PARTICLE_BOOT, 2);
    q[5]       = VU_Command(PARTICLE_FINISHED);
    q[6]       = VU_GifTag(0, true, true, PRIM_TEMPLATE, 0, 3, GIF_REGS);
    static const struct
    {
        f32 sign;
        u32 previous, current, component;
    } kPlanes[6] = {{1.0f, 0x100, 4, 2}, {-1.0f, 0x200, 8, 2}, {1.0f, 0x40, 1, 4},
                    {-1.0f, 0x80, 2, 4}, {1.0f, 0x400, 16, 0}, {-1.0f, 0x800, 32, 0}};
    // Each previous flag is the current one shifted left by six, as the VU's CLIP instruction
    // moves the flags of the vertex before: 4 << 6 is 0x100.
    for (int i = 0; i < 6; ++i)
        q[7 + i] = VuQword{VU_Bits(kPlanes[i].sign), kPlanes[i].previous, kPlanes[i].current, kPlanes[i].component};
    q[13] = VuQword{0, 0, 0, 0};
}

void CParticleRenderHelper::DeactivateParticleMicroCode()
{
    if (g_pRenderManager)
    {
        g_pRenderManager->PostActivate();
        g_pRenderManager->PreActivate();
    }
    // The renderer's transform program: the render manager's registration.
    const CPS2RenderManager* rm = dynamic_cast<const CPS2RenderManager*>(g_pRenderManager);
    // Meshes drawn next expect the transform program again. The cast gives null when there is no
    // manager or it is of another kind, and id 0 is then used.
    g_TransInfo.ActivateMicroCode(rm && rm->m_microCodeId >= 0 ? rm->m_microCodeId : 0);
}

void CParticleRenderHelper::SendTransInfo()
{
    matrix4 w2c, c2s;
    ENG_GetW2C(w2c);
    ENG_GetC2S(c2s);
    g_TransInfo.SetClipInfo(w2c, c2s);
    // Particle corners arrive in world space, so both local matrices are the identity.
    g_TransInfo.m_localToWorld.Identity();
    g_TransInfo.m_worldToLocal.Identity();
    g_TransInfo.m_sendClipMatrices  = 1;
    g_TransInfo.m_sendMatrixOne     = 0;
    g_TransInfo.m_sendLighting      = 0;
    g_TransInfo.m_sendUVTrans       = 0;
    g_TransInfo.m_sendEnvMap        = 0;
    g_TransInfo.m_sendShadow        = 0;
    g_TransInfo.m_sendPostConstants = 0;
    // The frustum and specular blocks a mesh renderer may have left on go
    // under commands the particle program does not have: off as well.
    g_TransInfo.m_sendFrustum    = 0;
    g_TransInfo.m_sendUVSpecular = 0;
    g_TransInfo.m_runtimeFlags   = 0;
    g_TransInfo.SendTransInfo();

    u8* p = DList.Reserve(TRANS_GS_BYTES);
    PutCntTag(p, TRANS_GS_BYTES / 16 - 1);
    VuQword* q = QwordsAt(p);
    // DIRECT passes four quadwords to the GS, the GIF tag and three register writes. FLUSH holds
    // them back until earlier VU1 drawing is done, so that drawing keeps its own clamp settings.
    q[1]       = VuQword{0, 0, VIF_FLUSH, VIF_DIRECT | 4};
    q[2]       = VU_GifTag(3, true, false, 0, 0, 1, GIF_AD);
    q[3]       = VU_AD(GS_TEXFLUSH_REG, 0);
    q[4]       = VU_AD(GS_CLAMP_1_REG, 5);
    q[5]       = VU_AD(GS_CLAMP_2_REG, 5);
}

void CParticleRenderHelper::SetupVU1DisplacementInfo(int w, int h, float* pairs)
{
    // Sides past the buffer's room are refused before their product can overflow.
    if (w < 2 || h < 2 || w > DISPLACEMENT_BYTES / 16 || h > DISPLACEMENT_BYTES / 16 || !pairs)
        return;
    // A pair is two floats. A 17 by 17 grid has 289 pairs or 2,312 bytes, rounded up to 2,320;
    // with the other 96 bytes it fills 2,416 of the 2,464 available.
    const int pairBytes = 8 * w * h;
    const int d         = (pairBytes + 15) & ~15;
    if (d + 96 > DISPLACEMENT_BYTES)
        return;
    u8* p = m_pDisplacementPacket;
    // Clearing the block also zeroes the padding after an odd number of pairs and the tag fields
    // not set below. A refused grid returns before this, leaving the earlier packet and its size
    // as they were.
    std::memset(p, 0, (size_t)d + 96);
    _sceDmaTag* tag = reinterpret_cast<_sceDmaTag*>(p);
    tag->qwc        = (u16)((d + 96 - 16) / 16);
    tag->id         = DMA_TAG_CNT;
    VuQword* q      = QwordsAt(p);
    // The unpack covers the two commands, the grid dimensions and the pairs; the tag's count adds
    // this header and the final program start.
    q[1]            = VU_UnpackHeader((u32)(d / 16 + 3), 0);
    q[2]            = VU_Command(PARTICLE_DISPLACEMENT_SETUP, 0, 2);
    q[3]            = VU_Command(PARTICLE_FINISHED);
    // Both sides are at least 2 here, so neither reciprocal divides by zero.
    q[4]            = VU_Qword((f32)w, (f32)h, 1.0f / (f32)(w - 1), 1.0f / (f32)(h - 1));
    std::memcpy(p + 80, pairs, (size_t)pairBytes);
    q[(d + 80) / 16]          = VU_MscalFirst();
    m_DisplacementPacketSize  = d + 96;
    // The grid is drawn as one strip: h - 1 rows of 2w vertices, less one at each of the h - 2
    // joins. A 3 by 3 grid gives 3 * 4 - 1 = 11. Displacement packets use this as their vertex
    // count.
    m_DisplacementVertexCount = w * (2 * h - 2) - (h - 2);
}

void CParticleRenderHelper::SendVU1DisplacementInfo()
{
    // The particle buffer is closed first, since the copy would otherwise land among its records.
    // A fresh one is open on return even if there was no packet to send.
    CloseParticleBuffer();
    if (m_DisplacementPacketSize > 0)
    {
        u8* p = DList.Reserve((u32)m_DisplacementPacketSize);
        std::memcpy(p, m_pDisplacementPacket, (size_t)m_DisplacementPacketSize);
        // The copy is the tag in the chain: the prepared one stays unlinked.
        DList.ChainTag(reinterpret_cast<_sceDmaTag*>(p));
    }
    OpenParticleBuffer();
}

void CParticleRenderHelper::OpenParticleBuffer()
{
    m_ParticleCount = 0;
    // The start is noted before the header is reserved, because closing measures from here and
    // writes the header here.
    m_pOpenBuffer   = DList.m_Cursor;
    DList.Reserve(HEADER_BYTES);
}

void CParticleRenderHelper::CloseParticleBuffer()
{
    if (!m_pOpenBuffer)
        return;
    if (m_ParticleCount == 0)
    {
        // An empty buffer sends nothing, and its header space is handed back to the list.
        DList.m_Cursor = m_pOpenBuffer;
        m_pOpenBuffer  = nullptr;
        return;
    }
    *QwordsAt(DList.Reserve(16)) = VU_MscalFirst();
    // The program start was appended just above so that this size includes it. With 37 normal
    // particles the packet is 10 + 148 + 1 = 159 quadwords, which makes qwc 158 and n 156.
    const u32 bytes              = (u32)(DList.m_Cursor - m_pOpenBuffer);
    const u32 qwc                = bytes / 16 - 1;
    const u32 n                  = qwc - 2; // the VIF codes and the MSCAL are not unpacked
    PutCntTag(m_pOpenBuffer, qwc);
    VuQword*  q     = QwordsAt(m_pOpenBuffer);
    const u32 count = (u32)m_ParticleCount;
    q[1]            = VU_UnpackHeader(n, 0);
    matrix4 m;
    // Clipped packets keep this identity matrix, while the other two methods replace it with world
    // to screen.
    m.Identity();
    VuQword tagA, tagB;
    u32     command;
    switch (m_RenderMethod)
    {
    case RENDER_METHOD_CLIPPED:
        command = PARTICLE_SLOW_PACKET_CLIPPED;
        // A clipped particle arrives as two separate triangles, so the command counts 2 per
        // particle and the GIF tag 6 vertices: 16 and 48 for a full packet of 8.
        q[2]    = VU_Command(command, 2 * count, 2);
        tagA    = VU_GifTag(0, true, true, PRIM_TRI_FAN, 0, 3, GIF_REGS);
        tagB    = VU_GifTag(6 * count, true, true, PRIM_TRI_LIST, 0, 3, GIF_REGS);
        break;
    case RENDER_METHOD_DISPLACEMENT:
        command = PARTICLE_DISPLACE_PACKET;
        q[2]    = VU_Command(command, count, 2);
        tagA    = VU_GifTag(0, false, true, PRIM_TRI_STRIP, 0, 3, GIF_REGS);
        tagB    = VU_GifTag((u32)m_DisplacementVertexCount, true, true, PRIM_TRI_STRIP_OPAQ, 0, 3, GIF_REGS_DISPLACE);
        ENG_GetW2S(m);
        break;
    default:
        command = PARTICLE_NORMAL_PACKET;
        q[2]    = VU_Command(command, count, 2);
        tagA    = VU_GifTag(0, false, true, PRIM_TRI_FAN, 0, 3, GIF_REGS);
        tagB    = VU_GifTag(4, true, true, PRIM_TRI_FAN, 0, 3, GIF_REGS);
        ENG_GetW2S(m);
        break;
    }
    // The displacement strip always looks up the copied frame.
    if (g_bUntextured && m_RenderMethod != RENDER_METHOD_DISPLACEMENT)
    {
        // PRIM's TME bit (bit 4 of PRIM, bit 19 of the tag's second word).
        tagA.y &= ~(1u << 19);
        tagB.y &= ~(1u << 19);
    }
    q[3] = VU_Command(PARTICLE_FINISHED);
    PutPacketMatrix(q + 4, m);
    q[8]            = tagA;
    q[9]            = tagB;
    // The buffer is now closed, and a second close does nothing. Another must be opened before
    // more particles are added.
    m_ParticleCount = 0;
    m_pOpenBuffer   = nullptr;
}

void CParticleRenderHelper::AddParticle(vector3& p0, vector3& p1, vector3& p2, color& c, float v, float u, float size)
{
    // A normal record would be read as part of a five-quadword one.
    if (m_RenderMethod == RENDER_METHOD_DISPLACEMENT)
    {
        AddDisplacementParticle(p0, p1, p2, vector2(0.0f, 0.0f), vector2(0.0f, 0.0f));
        return;
    }
    const bool clipped = m_RenderMethod == RENDER_METHOD_CLIPPED;
    // The limit is tested before the record is written, so particle 38 of the normal method starts
    // a new packet and no packet exceeds its maximum.
    if (m_ParticleCount >= (clipped ? MAX_CLIPPED_PARTICLES : MAX_NORMAL_PARTICLES))
    {
        CloseParticleBuffer();
        OpenParticleBuffer();
    }
    if (clipped)
    {
        const u32 r = g_bSelfIllum ? 128u : c.r, g = g_bSelfIllum ? 128u : c.g, b = g_bSelfIllum ? 128u : c.b,
                  a              = g_bSelfIllum ? 128u : c.a;
        // The fourth corner completes the parallelogram: corners (0,0,0), (1,0,0) and (1,1,0) give
        // (0,1,0). The two triangles share the edge from p2 to p0.
        const vector3  p3        = p0 + p2 - p1;
        const vector3* corner[6] = {&p0, &p1, &p2, &p2, &p3, &p0};
        // The cell's low v lies along p2 and p3. With u = 0.5, v = 0 and size = 0.25, p0 gets
        // (0.5, 0.25) and p2 gets (0.75, 0).
        const float    st[6][2]  = {{u, v + size}, {u + size, v + size}, {u + size, v}, {u + size, v},
                                    {u, v},        {u, v + size}};
        VuQword*       q         = QwordsAt(DList.Reserve(CLIPPED_RECORD_QWORDS * 16));
        for (int i = 0; i < 6; ++i)
        {
            q[3 * i]     = VU_Qword(st[i][0], st[i][1], 1.0f, 1.0f);
            q[3 * i + 1] = VuQword{r, g, b, a};
            q[3 * i + 2] = VU_Qword(corner[i]->x, corner[i]->y, corner[i]->z, 1.0f);
        }
    }
    else
    {
        VuQword* q = QwordsAt(DList.Reserve(NORMAL_RECORD_QWORDS * 16));
        q[0]       = g_bSelfIllum ? VuQword{128, 128, 128, 128} : VuQword{Half(c.r), Half(c.g), Half(c.b), Half(c.a)};
        // The normal record sends three corners and hides the cell in their spare w components: v,
        // then u, then size.
        q[1]       = VU_Qword(p0.x, p0.y, p0.z, v);
        q[2]       = VU_Qword(p1.x, p1.y, p1.z, u);
        q[3]       = VU_Qword(p2.x, p2.y, p2.z, size);
    }
    ++m_ParticleCount;
}

void CParticleRenderHelper::AddDisplacementParticle(const vector3& p0, const vector3& p1, const vector3& p2,
                                                    const vector2& axisX, const vector2& axisY)
{
    // The displacement method must be selected before this is called, because closing picks the
    // command by method and that decides how the five-quadword records are read.
    if (m_ParticleCount >= MAX_DISPLACEMENT_PARTICLES)
    {
        CloseParticleBuffer();
        OpenParticleBuffer();
    }
    VuQword* q = QwordsAt(DList.Reserve(DISPLACEMENT_RECORD_QWORDS * 16));
    q[0]       = VuQword{128, 128, 128, 128};
    q[1]       = VU_Qword(p0.x, p0.y, p0.z, 1.0f);
    q[2]       = VU_Qword(p1.x, p1.y, p1.z, 1.0f);
    q[3]       = VU_Qword(p2.x, p2.y, p2.z, 1.0f);
    q[4]       = VU_Qword(axisX.x, axisX.y, axisY.x, axisY.y);
    ++m_ParticleCount;
}

void CParticleRenderHelper::RenderMethod(RENDER_METHOD m)
{
    if (m == m_RenderMethod)
        return;
    // The old buffer is closed before the method changes, since its header must describe the
    // records already in it. Choosing the current method again returns early and keeps filling the
    // same buffer.
    CloseParticleBuffer();
    m_RenderMethod = m;
    OpenParticleBuffer();
}

void SetupVU1DisplacementInfoFromMaterialID(int w, int h, int material)
{
    if (!g_pMaterialManager)
        return;
    CBaseMaterial* mat = g_pMaterialManager->GetMaterial(material);
    if (!mat)
        return;
    CBaseTexture* tex = g_pMaterialManager->GetTexture(mat->GetTextureIndex(0));
    x_bitmap*     bmp = tex ? tex->Bitmap(0) : nullptr;
    u8*           px  = bmp ? bmp->GetLevelData(0) : nullptr;
    // The pixels are read as raw floats, 8 bytes a pair, so a 16 by 16 grid needs 2,048 bytes.
    // With too little data, or no texture, the packet prepared earlier stays in place.
    if (!px || bmp->m_DataSize < 8 * w * h)
        return;
    g_ParticleRenderHelper.SetupVU1DisplacementInfo(w, h, reinterpret_cast<float*>(px));
}
