#include "animation/SkeletonStream.h"

#include "base/Iff.h"

namespace
{
// Larger key data are taken for a damaged header.
const u64 kMostKeyBytes = 64u << 20;
} // namespace

namespace Anim
{
template <class T> const T* AnimPtr<T>::Get() const
{
    if (m_Count == -1)
        return m_pPointer;
    if (!m_Count || !g_pEngineResourceManager)
        return nullptr;
    return (const T*)g_pEngineResourceManager->GetConstAnimDataPtr(m_Handle);
}

template <class T> void AnimPtr<T>::Release()
{
    if (m_Count != -1 && m_Count && g_pEngineResourceManager)
        g_pEngineResourceManager->FreeAnimData(m_Handle, m_Count);
    m_Handle   = t_AnimDataResHandle();
    m_pPointer = nullptr;
    m_Count    = 0;
}

CSkeletonStream::~CSkeletonStream() { m_rotationKeys.Release(); }

unsigned int CSkeletonStream::GetKeyBytes() const
{
    if (m_numBones <= 0 || m_numFrames <= 0)
        return 0;
    const u64 bytes = (u64)m_numBones * (u64)m_numFrames * sizeof(CQuaternion);
    return bytes > kMostKeyBytes ? 0 : (unsigned int)bytes;
}

bool CSkeletonStream::ReadHeader(Iff& iff)
{
    if (!iff.seekForm("ANIM", 0))
        return false;
    if (iff.seekChunk("HDR", 0))
    {
        u32 h[6] = {};
        iff.readMisc(h, iff.chunkLength() < (int)sizeof(h) ? iff.chunkLength() : (int)sizeof(h));
        m_flags           = h[0];
        m_numBones        = (int)h[1];
        m_numFrames       = (int)h[3];
        m_frameRate       = (int)h[4];
        m_compressionType = (int)h[5];
        m_duration        = m_frameRate > 0 && m_numFrames > 0 ? (f32)(m_numFrames - 1) / (f32)m_frameRate : 0.0f;
        iff.exitChunk();
    }
    return true;
}

void CSkeletonStream::Load(Iff& iff)
{
    if (!ReadHeader(iff))
        return;
    const unsigned int bytes = GetKeyBytes();
    if (bytes && g_pEngineResourceManager && iff.seekChunk("STRM", 0))
    {
        const int count         = (int)(bytes / sizeof(CQuaternion));
        m_rotationKeys.m_Handle = g_pEngineResourceManager->AllocAnimData(count, sizeof(CQuaternion));
        if (void* keys = g_pEngineResourceManager->GetAnimDataPtr(m_rotationKeys.m_Handle))
        {
            m_rotationKeys.m_Count = count;
            iff.readMisc(keys, (int)bytes);
        }
        iff.exitChunk();
    }
    iff.exitForm();
}

void CSkeletonStream::LoadHeaderInformation(Iff& iff)
{
    if (ReadHeader(iff))
        iff.exitForm();
}

unsigned int CSkeletonStream::SetData(void* data)
{
    m_rotationKeys.Release();
    m_rotationKeys.m_pPointer = (CQuaternion*)data;
    m_rotationKeys.m_Count    = -1;
    return GetKeyBytes();
}

template struct AnimPtr<CQuaternion>;
} // namespace Anim
