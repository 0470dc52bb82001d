/*
 * Turns stored matrices, lights, shadow values and flags into VIF packets for the transform
 * microcode. A packet unpacks a command list to address 0, unpacks data blocks to fixed addresses,
 * then ends in an MSCAL that starts the program over them. Two constant tables supply the block
 * headers and the commands; the setters fill members, and BuildPacket picks blocks by the send
 * flags, which it leaves as they are. Setup must run before the prebuilt switch packets can be
 * fetched. The shadow mode must be chosen before the view and clip setters, because mode 3 diverts
 * them to the shadow matrices.
 */
#include "ps2render/TransformInfo.h"

#include "base/x_memory.h"
#include "data/GameServices.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/AmbientVolumeManager.h"
#include "render/MaterialManager.h"

#include <cstring>

// Static construction gives it usable default values but no prebuilt packets; those wait for
// Setup, which allocates memory.
CPS2TransInfoManager g_TransInfo;

namespace
{
// The last word is a VIF UNPACK V4-32 code: count in bits 16-23, address in the low ten bits,
// relative to the current input buffer. The word before it sets a 1:1 write cycle. Header(4, 10)
// ends in 0x6C04C00A. The address is ORed in unmasked, so it must stay below 0x400.
constexpr VuQword Header(u32 count, u32 address)
{
    return VuQword{0, 0, 0x01000101u, 0x6C000000u | (count & 0xFF) << 16 | 0xC000u | address};
}
} // namespace

// Indexed by the ROW_ constants. The blocks tile the data area without gaps: flags at 9, matrices
// at 10-17, lighting at 18-24, UV transforms at 25-28, and so on up to the frustum block at 52-58.
// Row 0 carries a zero count so that a builder can OR in the length of its command list.
const VuQword kVifCommands[14] = {
    Header(0, 0),
    Header(1, 9),
    Header(4, 10),
    Header(8, 10),
    Header(7, 18),
    Header(4, 25),
    Header(3, 29),
    Header(3, 32),
    Header(3, 35),
    Header(6, 38),
    VuQword{0x14000000u, 0, 0, 0},
    Header(4, 44),
    Header(8, 44),
    Header(7, 52),
};

// Indexed by the CMD_ constants. The second word is where the matching kVifCommands block lands,
// so the two tables must change together. In the run of clip-and-shadow entries, bit 0 of the
// offset clears 0x1, bit 1 sets 0x20, bit 2 clears 0x800 and bit 3 sets 0x1000; offset 5 therefore
// holds 0x0.
const VuQword kCmdArray[37] = {
    {COMMAND_SET_RUNTIME_FLAGS, 9, 0, 0},
    {COMMAND_SET_TRANS_MATRIX_ONE, 10, 0, 0},
    {COMMAND_SET_TRANS_MATRIX_TWO, 14, 0, 0},
    {COMMAND_SET_LIGHTING_INFO, 18, 0, 0},
    {COMMAND_SET_UVTRANS_INFO, 25, 0, 0},
    {COMMAND_SET_ENVMAP_MATRIX, 29, 0, 0},
    {COMMAND_SET_POST_CONSTANTS, 32, 0, 0},
    {COMMAND_SET_UV_SPECULAR_INFO, 35, 0, 0},
    {COMMAND_SET_SHADOW_INFO, 38, 0, 0},
    {COMMAND_FINISHED, 0, 0, 0},
    {COMMAND_SET_RUNTIME_FLAGS_AND_FINISH, 9, 0, 0},
    {COMMAND_SET_UVTRANS_INFO_AND_FINISH, 25, 0, 0},
    {52, 9, 0, 0},
    {54, 9, 0, 0},
    {56, 9, 0, 0},
    {58, 9, 0, 0},
    {COMMAND_SET_COLLECTINGSHADOWS_TRUE_AND_FINISH, 9, 0, 0},
    {COMMAND_SET_COLLECTINGSHADOWS_FALSE_AND_FINISH, 9, 0, 0},
    {COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_ONE, 44, 0, 0},
    {COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_TWO, 48, 0, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x801, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x800, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x821, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x820, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x0, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x21, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x20, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1801, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1800, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1821, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1820, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1001, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1000, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1021, 0},
    {COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 9, 0x1020, 0},
    {COMMAND_SET_FRUSTUM_INFO, 52, 0, 0},
};

namespace
{
// ROW_ values are positions in kVifCommands and CMD_ values are positions in kCmdArray, so
// inserting a table entry means renumbering here.
enum
{
    ROW_FLAGS          = 1,
    ROW_MATRIX_ONE     = 2,
    ROW_CLIP_MATRICES  = 3,
    ROW_LIGHTING       = 4,
    ROW_UVTRANS        = 5,
    ROW_ENVMAP         = 6,
    ROW_POST           = 7,
    ROW_UV_SPECULAR    = 8,
    ROW_SHADOW         = 9,
    ROW_MSCAL          = 10,
    ROW_SHADOW_CLIP    = 12,
    ROW_FRUSTUM        = 13,
    CMD_FLAGS          = 0,
    CMD_MATRIX_ONE     = 1,
    CMD_MATRIX_TWO     = 2,
    CMD_LIGHTING       = 3,
    CMD_UVTRANS        = 4,
    CMD_ENVMAP         = 5,
    CMD_POST           = 6,
    CMD_UV_SPECULAR    = 7,
    CMD_SHADOW         = 8,
    CMD_FINISHED       = 9,
    CMD_FLAGS_FINISH   = 10,
    CMD_UVTRANS_FINISH = 11,
    CMD_COLLECT_TRUE   = 16,
    CMD_COLLECT_FALSE  = 17,
    CMD_SHADOW_ONE     = 18,
    CMD_SHADOW_TWO     = 19,
    CMD_CLIP_SHADOW    = 20,
    CMD_FRUSTUM        = 36,
};

// One pointer serves all instances. While it is null, the one-argument SetShadow changes the mode
// and nothing else.
const PS2ShadowInfo* (*s_ShadowSource)() = nullptr;

VuQword Row(const vector4& v) { return VU_Qword(v.x, v.y, v.z, v.w); }

// Returns the slot after the fourth row, so that callers can chain blocks without counting qwords.
VuQword* PutMatrix(VuQword* q, const matrix4& m)
{
    for (int r = 0; r < 4; ++r)
        *q++ = VU_Qword(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
    return q;
}

// A x B: apply A, then B.
matrix4 Product(const matrix4& a, const matrix4& b)
{
    matrix4 out;
    CPS2TransInfoManager::AsmM4_Mult(out, b, a);
    return out;
}
} // namespace

// Starts from identity matrices and zero vectors, so a packet built before any setter runs still
// holds defined values. The ambient multiplier starts at one, because zero would black out
// whatever it scales.
CPS2TransInfoManager::CPS2TransInfoManager()
{
    matrix4 id;
    id.Identity();
    m_localToWorld = m_worldToLocal = m_worldToScreen = m_worldToClip = m_clipToScreen = m_worldToView = id;
    m_shadowWorldToScreen = m_shadowWorldToClip = m_shadowClipToScreen = m_shadowWorldToView = id;
    m_shadowProjection                                                                       = id;
    for (auto& v : m_lightDirections)
        v = vector4(0, 0, 0, 0);
    for (auto& v : m_lightColours)
        v = vector4(0, 0, 0, 0);
    for (auto& v : m_uvTrans)
        v = vector4(0, 0, 0, 0);
    for (auto& v : m_postConstants)
        v = vector4(0, 0, 0, 0);
    for (auto& v : m_uvSpecular)
        v = vector4(0, 0, 0, 0);
    for (auto& v : m_frustumInfo)
        v = vector4(0, 0, 0, 0);
    m_specularVector       = vector4(0, 0, 0, 0);
    m_ambientMultiplier    = vector4(1, 1, 1, 1);
    m_shadowLightDirection = vector3(0, -1, 0);
}

CPS2TransInfoManager::~CPS2TransInfoManager() { Remove(); }

// Row i of the result is row i of b multiplied through a. The sums go into a local first, so out
// may be the same matrix as a or b.
void CPS2TransInfoManager::AsmM4_Mult(matrix4& out, const matrix4& a, const matrix4& b)
{
    matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j] + b.m[i][3] * a.m[3][j];
    out = r;
}

// Builds each clip-and-shadow and collecting-shadows packet once, so that switching a flag later
// needs only a pointer lookup. A second call returns at once, which keeps the first buffers from
// leaking.
void CPS2TransInfoManager::Setup()
{
    if (m_clipShadowPackets)
        return;
    m_clipShadowBuffer  = (u8*)x_fn_malloc_aligned(CLIP_SHADOW_PACKETS * 64, 7, __FILE__, __LINE__);
    m_clipShadowPackets = (_sceDmaTag**)x_fn_malloc(CLIP_SHADOW_PACKETS * sizeof(_sceDmaTag*), __FILE__, __LINE__);
    for (int i = 0; i < CLIP_SHADOW_PACKETS; ++i)
    {
        // Each slot is 64 bytes: a 16-byte DMA tag followed by the 48-byte body, which is why the
        // body is built at tag + 1.
        _sceDmaTag* tag = (_sceDmaTag*)(m_clipShadowBuffer + 64 * i);
        display_list::BuildSublistDmaRet(tag, 48);
        m_clipShadowPackets[i] = tag;
        // Undoes ClipShadowIndex, so slot i holds the packet the getter will look for. Slot 5
        // decodes to shadow 1, clip 0, point light 0 and portal 1.
        BuildSetClipAndShadowData(tag + 1, (i >> 1) & 1, i & 1, !((i >> 2) & 1), !((i >> 3) & 1));
    }
    m_collectingShadowsBuffer = (u8*)x_fn_malloc_aligned(COLLECTING_SHADOW_PACKETS * 64, 7, __FILE__, __LINE__);
    m_collectingShadowsPackets =
        (_sceDmaTag**)x_fn_malloc(COLLECTING_SHADOW_PACKETS * sizeof(_sceDmaTag*), __FILE__, __LINE__);
    for (int i = 0; i < COLLECTING_SHADOW_PACKETS; ++i)
    {
        _sceDmaTag* tag = (_sceDmaTag*)(m_collectingShadowsBuffer + 64 * i);
        display_list::BuildSublistDmaRet(tag, 48);
        m_collectingShadowsPackets[i] = tag;
        BuildSetCollectingShadowsData(tag + 1, i);
    }
}

// Nulls the pointers after freeing, so a repeated call does nothing and Setup can build again.
// Tags fetched earlier from the getters dangle after this.
void CPS2TransInfoManager::Remove()
{
    if (m_clipShadowBuffer)
        x_free(m_clipShadowBuffer);
    if (m_clipShadowPackets)
        x_free(m_clipShadowPackets);
    if (m_collectingShadowsBuffer)
        x_free(m_collectingShadowsBuffer);
    if (m_collectingShadowsPackets)
        x_free(m_collectingShadowsPackets);
    m_clipShadowBuffer         = nullptr;
    m_clipShadowPackets        = nullptr;
    m_collectingShadowsBuffer  = nullptr;
    m_collectingShadowsPackets = nullptr;
}

// In shadow mode 3 the matrix goes to the shadow copy and the main view stays untouched, so the
// mode has to be set first. SetW2V and SetClipInfo divert in the same way.
void CPS2TransInfoManager::SetW2S(const matrix4& m)
{
    (m_shadowMode == 3 ? m_shadowWorldToScreen : m_worldToScreen) = m;
}

void CPS2TransInfoManager::SetW2V(const matrix4& m) { (m_shadowMode == 3 ? m_shadowWorldToView : m_worldToView) = m; }

void CPS2TransInfoManager::SetClipInfo(const matrix4& worldToClip, const matrix4& clipToScreen)
{
    (m_shadowMode == 3 ? m_shadowWorldToClip : m_worldToClip)   = worldToClip;
    (m_shadowMode == 3 ? m_shadowClipToScreen : m_clipToScreen) = clipToScreen;
}

// Reads lights[0] to lights[2] and lights[4], so the caller must pass at least five light vectors,
// and four colours.
void CPS2TransInfoManager::SetLightInfo(const vector4* lights, const vector4* colours)
{
    for (int i = 0; i < 3; ++i)
        m_lightDirections[i] = lights[i];
    m_specularVector = lights[4]; // lights[3] is not sent
    for (int i = 0; i < 4; ++i)
        m_lightColours[i] = colours[i];
}

void CPS2TransInfoManager::SetLevelAmbientMultiplier()
{
    // White is the fallback when either manager is missing, which leaves the multiplier neutral.
    vector3 rgb(1.0f, 1.0f, 1.0f);
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
    {
        const fcolor3& c = g_pMaterialManager->m_pAmbientVolumeManager->m_AmbientColor;
        rgb              = vector3(c.r, c.g, c.b);
    }
    SetLevelAmbientMultiplier(rgb);
}

void CPS2TransInfoManager::SetLevelAmbientMultiplier(const vector3& rgb)
{
    m_ambientMultiplier = vector4(rgb.x, rgb.y, rgb.z, 1.0f);
}

void CPS2TransInfoManager::SetShadowSource(const PS2ShadowInfo* (*source)()) { s_ShadowSource = source; }

// Without a source, or when the source returns null, the old projection, scales and light
// direction stay in force under the new mode.
void CPS2TransInfoManager::SetShadow(unsigned int mode)
{
    const PS2ShadowInfo* info = s_ShadowSource ? s_ShadowSource() : nullptr;
    if (info)
        SetShadow(mode, *info);
    else
        m_shadowMode = mode;
}

// The depth offset and scale change only in modes 3 and 4; in other modes they keep their previous
// values while the rest is copied.
void CPS2TransInfoManager::SetShadow(unsigned int mode, const PS2ShadowInfo& info)
{
    m_shadowMode           = mode;
    m_shadowProjection     = info.m_shadowMatrix;
    m_shadowScaleU         = info.m_shadowTexScaleU;
    m_shadowScaleV         = info.m_shadowTexScaleV;
    m_shadowLightDirection = info.m_shadowLightDir;
    // With a far depth of 200 and a depth scale of 2, mode 4 stores offset 200 - 128 / 2 = 136 and
    // scale 2, while mode 3 stores offset 200 and scale -2.
    if (mode == 4)
    {
        // A zero scale would divide by zero: keep the offset at the far depth.
        m_shadowZOffset =
            info.m_shadowDepthFar - (info.m_shadowDepthScale != 0.0f ? 128.0f / info.m_shadowDepthScale : 0.0f);
        m_shadowZScale = info.m_shadowDepthScale;
    }
    else if (mode == 3)
    {
        m_shadowZOffset = info.m_shadowDepthFar;
        m_shadowZScale  = -info.m_shadowDepthScale;
    }
}

// Writes the command list, then the data blocks under the same conditions, so a test changed in
// one half must change in the other. The per-instance form leaves out the runtime flags, the
// single matrix and the UV transforms whatever their send flags say. Returns the size in bytes, or
// 0 with the buffer untouched when the list is too long.
int CPS2TransInfoManager::BuildPacket(void* buffer, bool perInstance)
{
    // The command list first, to know whether it stays clear of the data.
    const VuQword* cmds[16];
    // The array cannot overflow: a full packet with every flag set lists 12 commands and a
    // per-instance one 11.
    int            n = 0;
    if (!perInstance)
        cmds[n++] = &kCmdArray[CMD_FLAGS];
    if (m_sendMatrixOne && !perInstance)
        cmds[n++] = &kCmdArray[CMD_MATRIX_ONE];
    // The clip pair starts at address 10, like the single matrix. If a full packet sends both, the
    // clip block is unpacked later and is the one that remains when the program starts.
    if (m_sendClipMatrices)
    {
        cmds[n++] = &kCmdArray[CMD_MATRIX_ONE];
        cmds[n++] = &kCmdArray[CMD_MATRIX_TWO];
        if (perInstance)
        {
            cmds[n++] = &kCmdArray[CMD_SHADOW_ONE];
            cmds[n++] = &kCmdArray[CMD_SHADOW_TWO];
        }
    }
    if (m_sendFrustum)
        cmds[n++] = &kCmdArray[CMD_FRUSTUM];
    if (m_sendLighting)
        cmds[n++] = &kCmdArray[CMD_LIGHTING];
    if (m_sendUVTrans && !perInstance)
        cmds[n++] = &kCmdArray[CMD_UVTRANS];
    if (m_sendEnvMap)
        cmds[n++] = &kCmdArray[CMD_ENVMAP];
    if (m_sendPostConstants)
        cmds[n++] = &kCmdArray[CMD_POST];
    if (m_sendUVSpecular)
        cmds[n++] = &kCmdArray[CMD_UV_SPECULAR];
    if (m_sendShadow)
        cmds[n++] = &kCmdArray[CMD_SHADOW];
    cmds[n++]           = &kCmdArray[CMD_FINISHED];
    const int firstData = perInstance ? INSTANCE_FIRST_DATA_ADDR : FULL_FIRST_DATA_ADDR;
    // The commands occupy addresses 0 to n - 1, so n may equal firstData but not pass it. A full
    // packet takes nine commands, since its flags sit at 9; a per-instance packet sends no flags
    // and takes ten.
    if (n > firstData)
    {
        ++m_refusedPackets;
        GameServices::LogWarning(
            "WARNING: transform information of %d commands would overwrite its data at %d; not sent\n", n, firstData);
        return 0;
    }

    VuQword* q     = static_cast<VuQword*>(buffer);
    VuQword* start = q;
    *q             = kVifCommands[0];
    // Fills the empty count field of the header: with three commands the code becomes 0x6C03C000.
    q->w |= (u32)n << 16;
    ++q;
    for (int i = 0; i < n; ++i)
        *q++ = *cmds[i];

    if (!perInstance)
    {
        *q++ = kVifCommands[ROW_FLAGS];
        *q++ = VU_Qword(m_runtimeFlags);
    }
    if (m_sendMatrixOne && !perInstance)
    {
        *q++ = kVifCommands[ROW_MATRIX_ONE];
        q    = PutMatrix(q, Product(m_localToWorld, m_worldToScreen));
    }
    if (m_sendClipMatrices)
    {
        *q++ = kVifCommands[ROW_CLIP_MATRICES];
        q    = PutMatrix(q, Product(m_localToWorld, m_worldToClip));
        q    = PutMatrix(q, m_clipToScreen);
        // The shadow pair lands at 44-51, clear of the main pair at 10-17, so one instance packet
        // can carry both views.
        if (perInstance)
        {
            *q++ = kVifCommands[ROW_SHADOW_CLIP];
            q    = PutMatrix(q, Product(m_localToWorld, m_shadowWorldToClip));
            q    = PutMatrix(q, m_shadowClipToScreen);
        }
    }
    if (m_sendFrustum)
    {
        *q++ = kVifCommands[ROW_FRUSTUM];
        q    = PutMatrix(q, Product(m_localToWorld, m_worldToView));
        for (const vector4& v : m_frustumInfo)
            *q++ = Row(v);
    }
    if (m_sendLighting)
    {
        *q++ = kVifCommands[ROW_LIGHTING];
        for (const vector4& v : m_lightDirections)
            *q++ = Row(v);
        for (const vector4& v : m_lightColours)
            *q++ = Row(v);
    }
    if (m_sendUVTrans && !perInstance)
    {
        *q++ = kVifCommands[ROW_UVTRANS];
        for (const vector4& v : m_uvTrans)
            *q++ = Row(v);
    }
    if (m_sendEnvMap)
    {
        *q++ = kVifCommands[ROW_ENVMAP];
        // Leaves out row 3, the translation, because the block holds only three qwords.
        for (int r = 0; r < 3; ++r)
            *q++ = VU_Qword(m_worldToView.m[r][0], m_worldToView.m[r][1], m_worldToView.m[r][2], m_worldToView.m[r][3]);
    }
    if (m_sendPostConstants)
    {
        *q++ = kVifCommands[ROW_POST];
        for (const vector4& v : m_postConstants)
            *q++ = Row(v);
    }
    if (m_sendUVSpecular)
    {
        // The specular vector is spread over the x components of the three rows. This writes into
        // m_uvSpecular itself, so an x set by a caller is lost, while y, z and w are kept.
        m_uvSpecular[0].x = m_specularVector.x;
        m_uvSpecular[1].x = m_specularVector.y;
        m_uvSpecular[2].x = m_specularVector.z;
        *q++              = kVifCommands[ROW_UV_SPECULAR];
        for (const vector4& v : m_uvSpecular)
            *q++ = Row(v);
    }
    if (m_sendShadow)
    {
        *q++             = kVifCommands[ROW_SHADOW];
        // Only the first three columns of the product survive. The fourth is replaced by the
        // scales and depth terms, which therefore travel without a qword of their own.
        matrix4 s        = Product(m_localToWorld, m_shadowProjection);
        s.m[0][3]        = m_shadowScaleU;
        s.m[1][3]        = perInstance ? m_shadowScaleV : 0.5f;
        s.m[2][3]        = m_shadowZScale;
        s.m[3][3]        = m_shadowZOffset;
        q                = PutMatrix(q, s);
        *q++             = Row(m_ambientMultiplier);
        const vector3& d = m_shadowLightDirection;
        const matrix4& w = m_worldToLocal;
        // Rotates the light direction into local space with the upper 3x3 part; a direction takes
        // no translation. m_worldToLocal must be kept in step with m_localToWorld by the caller,
        // as it is not derived here.
        VuQword        l = VU_Qword(d.x * w.m[0][0] + d.y * w.m[1][0] + d.z * w.m[2][0],
                                    d.x * w.m[0][1] + d.y * w.m[1][1] + d.z * w.m[2][1],
                                    d.x * w.m[0][2] + d.y * w.m[1][2] + d.z * w.m[2][2], 0.0f);
        l.w              = 0xBEBEBEBEu;
        *q++             = l;
    }
    *q++ = kVifCommands[ROW_MSCAL];
    // With no send flag set, a full packet is a header, two commands, a flags header, the flags
    // and the MSCAL: 6 qwords, or 96 bytes.
    return (int)(q - start) * 16;
}

int CPS2TransInfoManager::BuildTransInfo(void* buffer) { return BuildPacket(buffer, false); }

int CPS2TransInfoManager::BuildPerInstanceTransInfo(void* buffer) { return BuildPacket(buffer, true); }

// Reserves room for the largest packet, because the real size is known only after building, then
// sets the cursor to the end of what was written. The body starts 16 bytes in, behind its tag.
int CPS2TransInfoManager::SendTransInfo()
{
    u8*         room = DList.Reserve(FULL_PACKET_MAX_BYTES);
    _sceDmaTag* tag  = (_sceDmaTag*)room;
    int         size = BuildTransInfo(room + 16);
    if (size == 0)
    {
        // Puts the cursor back, so a refused packet leaves no gap and no unfilled tag in the list.
        DList.m_Cursor = room;
        return 0;
    }
    // The tag counts only the qwords that follow it, not itself.
    tag->qwc  = (u16)(size / 16);
    tag->mark = 0;
    tag->id   = DMA_TAG_CNT;
    tag->addr = nullptr;
    tag->pad  = 0;
    DList.ChainTag(tag);
    DList.m_Cursor = room + 16 + size;
    return size;
}

// One command that both loads and finishes replaces the usual pair, so the list length is fixed at
// 1. The eight qwords make the 128 bytes that GetUVTransInfoDataSize reports.
int CPS2TransInfoManager::BuildUVTransInfoData(void* buffer)
{
    VuQword* q = static_cast<VuQword*>(buffer);
    q[0]       = kVifCommands[0];
    q[0].w |= 1u << 16;
    q[1] = kCmdArray[CMD_UVTRANS_FINISH];
    q[2] = kVifCommands[ROW_UVTRANS];
    for (int i = 0; i < 4; ++i)
        q[3 + i] = Row(m_uvTrans[i]);
    q[7] = kVifCommands[ROW_MSCAL];
    return 128;
}

// Sends all the runtime flags at once in five qwords, using the same load-and-finish form as
// BuildUVTransInfoData.
int CPS2TransInfoManager::BuildRenderFlagsData(void* buffer)
{
    VuQword* q = static_cast<VuQword*>(buffer);
    q[0]       = kVifCommands[0];
    q[0].w |= 1u << 16;
    q[1] = kCmdArray[CMD_FLAGS_FINISH];
    q[2] = kVifCommands[ROW_FLAGS];
    q[3] = VU_Qword(m_runtimeFlags);
    q[4] = kVifCommands[ROW_MSCAL];
    return 80;
}

// clip and shadow are used as numbers and must be 0 or 1; pointLight and portal are only tested
// against zero. Clip 1, shadow 0, point light 1 and portal 0 give 2 + 8 = 10.
int CPS2TransInfoManager::ClipShadowIndex(int clip, int shadow, int pointLight, int portal)
{
    return shadow + 2 * clip + 4 * (pointLight == 0) + 8 * (portal == 0);
}

// Reduces clip and shadow to 0 or 1 first, since a larger value would index past the table.
// Returns null before Setup and after Remove.
_sceDmaTag* CPS2TransInfoManager::GetSetClipAndShadowPacket(int clip, int shadow, int pointLight, int portal) const
{
    if (!m_clipShadowPackets)
        return nullptr;
    return m_clipShadowPackets[ClipShadowIndex(clip != 0, shadow != 0, pointLight, portal)];
}

int CPS2TransInfoManager::BuildSetClipAndShadowData(void* buffer, int clip, int shadow, int pointLight, int portal)
{
    VuQword* q = static_cast<VuQword*>(buffer);
    q[0]       = kVifCommands[0];
    q[0].w |= 1u << 16;
    // This offset follows the order of kCmdArray and differs from ClipShadowIndex. Clip 1, shadow
    // 0, point light 1 and portal 0 give 8 here, the entry with 0x1801, although the packet itself
    // is stored in slot 10.
    int i = (clip == 0) + 2 * (shadow != 0) + 4 * (pointLight == 0) + 8 * (portal != 0);
    q[1]  = kCmdArray[CMD_CLIP_SHADOW + i];
    q[2]  = kVifCommands[ROW_MSCAL];
    return 48;
}

_sceDmaTag* CPS2TransInfoManager::GetSetCollectingShadowsPacket(int on) const
{
    if (!m_collectingShadowsPackets)
        return nullptr;
    return m_collectingShadowsPackets[on ? 1 : 0];
}

// Only the value 1 selects the true command. GetSetCollectingShadowsPacket accepts any nonzero
// value, so reduce a flag to 0 or 1 before passing it here.
int CPS2TransInfoManager::BuildSetCollectingShadowsData(void* buffer, int on)
{
    VuQword* q = static_cast<VuQword*>(buffer);
    q[0]       = kVifCommands[0];
    q[0].w |= 1u << 16;
    q[1] = kCmdArray[on == 1 ? CMD_COLLECT_TRUE : CMD_COLLECT_FALSE];
    q[2] = kVifCommands[ROW_MSCAL];
    return 48;
}

// Flushes, sets up the input double buffer and fill row, uploads nine qwords and starts the
// program. The buffer must hold BOOT_PACKET_QWORDS qwords.
int CPS2TransInfoManager::BuildBootPacket(void* buffer)
{
    const u32 one = VU_Bits(1.0f), minus = VU_Bits(-1.0f);
    VuQword*  q = static_cast<VuQword*>(buffer);
    q[0]        = VuQword{0x11000000u, VIF_Stcycl(1, 1), VIF_Base(VU_MEM_INPUT), VIF_Offset(VU_MEM_INPUT_HALF)};
    // STROW takes four data words, so its last one spills into the first word of the next qword.
    q[1]        = VuQword{VIF_CODE_STROW, one, one, one};
    q[2]        = VuQword{one, 0, 0, VIF_UnpackV4_32(9, 0)};
    // The nine unpacked qwords start here, which puts the GIF tag below at offset 2, the number
    // passed with COMMAND_BOOT.
    q[3]        = VU_Command(COMMAND_BOOT, 2);
    q[4]        = VU_Command(COMMAND_FINISHED);
    q[5]        = VU_GifTag(0, true, true, 3, 0, 3, 0x512);
    // These rows come in pairs of +1 and -1, and the two bits in the middle words double from the
    // first of a pair to the second.
    q[6]        = VuQword{one, 256, 4, 2};
    q[7]        = VuQword{minus, 512, 8, 2};
    q[8]        = VuQword{one, 64, 1, 4};
    q[9]        = VuQword{minus, 128, 2, 4};
    q[10]       = VuQword{one, 1024, 16, 0};
    q[11]       = VuQword{minus, 2048, 32, 0};
    q[12]       = VU_MscalFirst();
    return BOOT_PACKET_QWORDS * 16;
}

// A negative id does nothing, not even the boot. The microcode is activated before the boot packet
// is queued, because that packet ends by starting the program.
void CPS2TransInfoManager::ActivateMicroCode(int id, int sendBoot)
{
    if (id < 0)
        return;
    PS2_ActivateMicroCode(id);
    if (!sendBoot)
        return;
    // The tag's count must match the space reserved right after it, since a CNT tag sends the
    // qwords that follow it.
    DList.AddTag(DMA_TAG_CNT, BOOT_PACKET_QWORDS, nullptr);
    BuildBootPacket(DList.Reserve(BOOT_PACKET_QWORDS * 16));
}
