// A skeleton animation stream: a rotation per bone and a translation for the
// bones that move, per frame, from an "ANIM" form or a PAK's header and key
// images. Type 0 keeps packed keys; type 1 keeps delta-compressed blocks
// that are decoded on demand into the shared cache. Const once loaded:
// every owner keeps its own playback state.
#pragma once

#include "animation/Anim.h"
#include "animation/UncompressedAnimation.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "data/resources/EngineResources.h"

class Iff;

namespace Anim
{
struct CQuaternion // packed rotation key: each component / 32767
{
    s16 x, y, z, w;
};

struct CVector3
{
    f32 x, y, z;
};

// Key data: an allocation of the animation data memory, or (count -1) bytes
// the stream does not own.
template <class T> struct AnimPtr
{
    t_AnimDataResHandle m_Handle;
    T*                  m_pPointer = nullptr;
    int                 m_Count    = 0;

    const T* Get() const;
    T*       GetWritable();
    bool     Alloc(int count);
    void     Release();
};

// The scratch bound of evaluation, and the most frames a key index reaches.
constexpr int kMaxStreamBones  = 512;
constexpr int kMaxStreamFrames = 32767;

class CSkeletonStream
{
public:
    struct SBoneDOFData
    {
        u16 m_rotationChannel;
        u16 m_translationChannel;
    };

    CSkeletonStream();
    ~CSkeletonStream();
    CSkeletonStream(const CSkeletonStream&)            = delete;
    CSkeletonStream& operator=(const CSkeletonStream&) = delete;

    // 1 when loaded, 0 (with a message) when the form is refused.
    int Load(Iff& iff);
    int LoadHeaderInformation(Iff& iff);
    // Attaches a key data image in the "STRM" layout; returns its size. A
    // compressed image whose block index does not fit its bytes is kept
    // unplayable (its keys read as the identity).
    int  SetData(void* data);
    int  LoadUnpackedDOF(Iff& iff);
    int  LoadPackedDOF(Iff& iff);
    int  LoadUncompressed(Iff& iff);
    int  LoadDeltaCompressed(Iff& iff);
    void InitBoneDOFData();
    u32  GetAnimationID() const { return m_animationID; }
    // Keys are attached and consistent with the header.
    bool IsPlayable() const { return m_playable; }
    // Bytes of the key data image the header asks for (0 for a compressed
    // stream, whose image says).
    unsigned int GetKeyBytes() const;

    // Playback.
    int  UpdateTime(CStreamData& data, float dt) const;
    void TimeToKeys(float time, int& k0, int& k1, float& fraction) const;
    void TimeToTrans(float time, vector3& out) const;
    void EvaluateRoot(quaternion& rotation, vector3& translation, const CStreamData& data) const;
    void GetRotateKey(int bone, int frame, quaternion& out) const;
    void GetTranslateKey(int bone, int frame, CVector3& out) const;
    // Every bone's rotation at FRAME. Uncompressed streams build them in the
    // frame scratch stack: the caller saves its top first.
    const quaternion* GetRotateKeysPtr(int frame) const;
    void              GetUncompressedFrame(int frame, UncompressedAnimation::CUncompressedFrame& out) const;
    int               FramesInBlock(int block) const;
    int               GetBlockRotationBufferSize(int block) const;
    int               GetBlockTranslationBufferSize(int block) const;
    void              UncompressedCacheMiss(int block, UncompressedAnimation::CCacheMissInfo& info) const;
    void              UncompressBlock(int block, quaternion* rotations, vector3* translations) const;
    int               NumBlocks() const;

    u32                    m_flags     = 0;
    int                    m_numBones  = 0;
    int                    m_numFrames = 0;
    AnimPtr<CQuaternion>   m_rotationKeys;
    AnimPtr<unsigned char> m_compressedData;
    AnimPtr<CVector3>      m_translationKeys;
    AnimPtr<SBoneDOFData>  m_boneDOFData;
    u16                    m_numTranslatedBones = 0;
    u16                    m_numRotatedBones    = 0;
    AnimPtr<int>           m_blockByteIndex;
    u8*                    m_dofFlags         = nullptr;
    f32                    m_rotationScale    = 0.0f;
    f32                    m_translationScale = 0.0f;
    s16                    m_framesPerBlock   = 0;
    u16                    m_isCompressed     = 0;
    u32                    m_compressedSize   = 0;
    u32                    m_animationID      = 0;
    f32                    m_duration         = 0.0f;
    int                    m_frameRate        = 0;
    int                    m_compressionType  = 0;

private:
    bool CheckCompressed();
    int  m_blockIndexCount = 0;
    bool m_playable        = false;
};

void CacheMissCallback(void* stream, int block, UncompressedAnimation::CCacheMissInfo& info);
} // namespace Anim
