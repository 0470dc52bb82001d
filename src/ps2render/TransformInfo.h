// The EE side of the transform microcode's resident state: matrices, lights,
// UV transforms, shadow and frustum data and the runtime flags. Renderers
// write what changed, set its send flag and build the full packet (into the
// display list) or a per-instance packet (into their own buffer); small
// prebuilt packets switch single runtime flags through one DMA call.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "ps2render/vu1/Vu1Packets.h"

struct _sceDmaTag;

// The wire vocabulary: 14 VIF headers (row 10 the MSCAL qword) and 37
// command qwords {code, VU data address, argument, 0}.
extern const VuQword kVifCommands[14];
extern const VuQword kCmdArray[37];

// What SetShadow takes from the shadow manager.
struct PS2ShadowInfo
{
    matrix4 m_shadowMatrix;
    f32     m_shadowTexScaleU = 1.0f;
    f32     m_shadowTexScaleV = 1.0f;
    vector3 m_shadowLightDir{0.0f, -1.0f, 0.0f};
    f32     m_shadowDepthFar   = 0.0f;
    f32     m_shadowDepthScale = 1.0f;
};

class CPS2TransInfoManager
{
public:
    enum
    {
        CLIP_SHADOW_PACKETS       = 16,
        COLLECTING_SHADOW_PACKETS = 2,
        FULL_PACKET_MAX_BYTES     = 70 * 16 + 16, // every block, with its DMA tag
        PER_INSTANCE_MAX_BYTES    = 1088,
        FULL_FIRST_DATA_ADDR      = 9,  // the command list must end below it
        INSTANCE_FIRST_DATA_ADDR  = 10, // in the per-instance packet
        BOOT_PACKET_QWORDS        = 13,
    };

    CPS2TransInfoManager();
    ~CPS2TransInfoManager();
    CPS2TransInfoManager(const CPS2TransInfoManager&)            = delete;
    CPS2TransInfoManager& operator=(const CPS2TransInfoManager&) = delete;

    void Setup();
    void Remove();

    void SetW2S(const matrix4& worldToScreen);
    void SetW2V(const matrix4& worldToView);
    void SetClipInfo(const matrix4& worldToClip, const matrix4& clipToScreen);
    void SetLightInfo(const vector4* lights, const vector4* colours);
    // From the level's ambient volume manager; (1, 1, 1) without one.
    void SetLevelAmbientMultiplier();
    void SetLevelAmbientMultiplier(const vector3& rgb);
    // Takes the shadow manager's values through the installed source.
    void SetShadow(unsigned int mode);
    void SetShadow(unsigned int mode, const PS2ShadowInfo& info);
    // The shadow manager names where SetShadow reads (null: nothing copied).
    static void SetShadowSource(const PS2ShadowInfo* (*source)());

    // Reserves the packet in DList behind a CNT tag; returns its size in
    // bytes (0 when the command list would reach the data and is refused).
    int SendTransInfo();
    int BuildTransInfo(void* buffer);
    int BuildPerInstanceTransInfo(void* buffer);
    int GetMaxPerInstanceTransInfoDataSize(int) const { return PER_INSTANCE_MAX_BYTES; }
    int BuildUVTransInfoData(void* buffer);
    int GetUVTransInfoDataSize() const { return 128; }
    int BuildRenderFlagsData(void* buffer);
    int GetRenderFlagsDataSize() const { return 80; }

    _sceDmaTag* GetSetClipAndShadowPacket(int clip, int shadow, int pointLight, int portal) const;
    int         GetSetClipAndShadowDataSize() const { return 48; }
    int         BuildSetClipAndShadowData(void* buffer, int clip, int shadow, int pointLight, int portal);
    _sceDmaTag* GetSetCollectingShadowsPacket(int on) const;
    int         GetSetCollectingShadowsDataSize() const { return 48; }
    int         BuildSetCollectingShadowsData(void* buffer, int on);
    // The index of the clip-and-shadow packet for those flags.
    static int ClipShadowIndex(int clip, int shadow, int pointLight, int portal);

    void ActivateMicroCode(int id, int sendBoot);
    void ActivateMicroCode(int id) { ActivateMicroCode(id, 1); }
    // The boot packet's 13 qwords (without its DMA tag).
    static int BuildBootPacket(void* buffer);

    // out = b x a.
    static void AsmM4_Mult(matrix4& out, const matrix4& a, const matrix4& b);

    matrix4      m_localToWorld;
    matrix4      m_worldToLocal;
    matrix4      m_worldToScreen;
    matrix4      m_worldToClip;
    matrix4      m_clipToScreen;
    matrix4      m_worldToView;
    matrix4      m_shadowWorldToScreen;
    matrix4      m_shadowWorldToClip;
    matrix4      m_shadowClipToScreen;
    matrix4      m_shadowWorldToView;
    vector4      m_lightDirections[3];
    vector4      m_lightColours[4];
    vector4      m_specularVector;
    vector4      m_uvTrans[4];
    vector4      m_postConstants[3];
    matrix4      m_shadowProjection;
    vector4      m_uvSpecular[3];
    f32          m_shadowScaleU  = 1.0f;
    f32          m_shadowScaleV  = 1.0f;
    f32          m_shadowZOffset = 0.0f;
    f32          m_shadowZScale  = 1.0f;
    vector4      m_ambientMultiplier;
    vector3      m_shadowLightDirection;
    u32          m_runtimeFlags = 0;
    vector4      m_frustumInfo[3];
    u8           m_sendMatrixOne            = 0;
    u8           m_sendClipMatrices         = 0;
    u8           m_sendLighting             = 0;
    u8           m_sendUVTrans              = 0;
    u8           m_sendEnvMap               = 0;
    u8           m_sendPostConstants        = 0;
    u8           m_sendShadow               = 0;
    u8           m_sendFrustum              = 0;
    u8           m_sendUVSpecular           = 0;
    _sceDmaTag** m_clipShadowPackets        = nullptr;
    u8*          m_clipShadowBuffer         = nullptr;
    _sceDmaTag** m_collectingShadowsPackets = nullptr;
    u8*          m_collectingShadowsBuffer  = nullptr;
    u32          m_shadowMode               = 0;

    // Packets refused because their command list reached the data.
    u32 m_refusedPackets = 0;

private:
    int BuildPacket(void* buffer, bool perInstance);
};

extern CPS2TransInfoManager g_TransInfo;
