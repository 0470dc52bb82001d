// A skeleton animation stream. The resource layer only constructs, loads,
// attaches and destroys streams.
// Stand-in until the animation code proper: an "ANIM" form holding a "HDR"
// chunk (flags, bone count, an unused word, frame count, frame rate,
// compression type) and a "STRM" chunk of frame count x bone count rotation
// keys of 8 bytes.
#pragma once

#include "base/x_types.h"
#include "data/resources/EngineResources.h"

class Iff;

namespace Anim
{
struct CQuaternion
{
    s16 x, y, z, w;
};

// Key data: an allocation of the animation data memory, or (count -1) bytes
// the stream does not own.
template <class T> struct AnimPtr
{
    t_AnimDataResHandle m_Handle;
    T*                  m_pPointer = nullptr;
    int                 m_Count    = 0;

    const T* Get() const;
    void     Release();
};

class CSkeletonStream
{
public:
    CSkeletonStream() = default;
    ~CSkeletonStream();
    CSkeletonStream(const CSkeletonStream&)            = delete;
    CSkeletonStream& operator=(const CSkeletonStream&) = delete;

    // A whole stream from the reader's "ANIM" form; key data allocated
    // through the engine interface.
    void Load(Iff& iff);
    // Only the header, from a PAK's header image.
    void LoadHeaderInformation(Iff& iff);
    // Uses key data where they lie; returns the bytes they occupy. Only
    // stores the address: the caller checks the size against its data.
    unsigned int SetData(void* data);
    // Bytes of key data the header asks for (0 when it makes no sense).
    unsigned int       GetKeyBytes() const;
    const CQuaternion* GetRotationKeys() const { return m_rotationKeys.Get(); }

    u32                  m_flags     = 0;
    int                  m_numBones  = 0;
    int                  m_numFrames = 0;
    AnimPtr<CQuaternion> m_rotationKeys;
    f32                  m_duration        = 0.0f;
    int                  m_frameRate       = 0;
    int                  m_compressionType = 0;

private:
    bool ReadHeader(Iff& iff);
};
} // namespace Anim
