/*
 * Reads bone animation from an ANIM form or a memory image and serves rotation and translation
 * keys for playback. LoadHeaderInformation has to run first, since it fixes the counts, bone flags
 * and channel numbers that the key loaders, SetData and the lookups index by. Type 0 keys stay
 * packed until they are looked up, while compressed lookups go through the shared cache, which on
 * a miss calls back into UncompressedCacheMiss to decode a whole block. While m_playable is false,
 * single-key lookups give identity rotations and zero translations. Time and key positions live in
 * the caller's CStreamData.
 */
#include "animation/SkeletonStream.h"

#include "animation/AnimationCompressor.h"
#include "base/Iff.h"
#include "base/x_printf.h"
#include "engine/gfx/SMEM.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Anim
{
namespace
{
const float kKeyScale = 1.0f / 32767.0f;

int s_nAnimsLoaded = 0;

quaternion Unpack(const CQuaternion& k)
{
    return quaternion(k.x * kKeyScale, k.y * kKeyScale, k.z * kKeyScale, k.w * kKeyScale);
}

u32 ReadU32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Rotation frames of uncompressed streams when there is no scratch memory:
// two, as an interpolation holds two frames at once.
quaternion* FallbackFrame()
{
    static quaternion s_frames[2][kMaxStreamBones];
    static int        s_next = 0;
    // Flips between rows 0 and 1, so a returned pointer outlives one further call and is
    // overwritten by the second.
    s_next                   = 1 - s_next;
    return s_frames[s_next];
}
} // namespace

// A count of -1 means attached memory and 0 means empty. Otherwise the handle is looked up anew on
// each call, so no address is kept between calls.
template <class T> const T* AnimPtr<T>::Get() const
{
    if (m_Count == -1)
        return m_pPointer;
    if (!m_Count || !g_pEngineResourceManager)
        return nullptr;
    return (const T*)g_pEngineResourceManager->GetConstAnimDataPtr(m_Handle);
}

template <class T> T* AnimPtr<T>::GetWritable()
{
    if (m_Count == -1)
        return m_pPointer;
    if (!m_Count || !g_pEngineResourceManager)
        return nullptr;
    return (T*)g_pEngineResourceManager->GetAnimDataPtr(m_Handle);
}

template <class T> bool AnimPtr<T>::Alloc(int count)
{
    Release();
    if (count <= 0 || !g_pEngineResourceManager)
        return false;
    m_Handle = g_pEngineResourceManager->AllocAnimData(count, sizeof(T));
    if (!g_pEngineResourceManager->GetAnimDataPtr(m_Handle))
    {
        m_Handle = t_AnimDataResHandle();
        return false;
    }
    // Set last: when the memory cannot be had, the count stays 0 and a later Release has nothing
    // to free.
    m_Count = count;
    return true;
}

// Only owned memory goes back to the manager; attached bytes (-1) are merely forgotten. A second
// call finds a count of 0 and frees nothing.
template <class T> void AnimPtr<T>::Release()
{
    if (m_Count != -1 && m_Count && g_pEngineResourceManager)
        g_pEngineResourceManager->FreeAnimData(m_Handle, m_Count);
    m_Handle   = t_AnimDataResHandle();
    m_pPointer = nullptr;
    m_Count    = 0;
}

// The member bodies are in a .cpp, so an element type that other sources use needs an
// instantiation here to link.
template struct AnimPtr<CQuaternion>;
template struct AnimPtr<unsigned char>;
template struct AnimPtr<CVector3>;
template struct AnimPtr<CSkeletonStream::SBoneDOFData>;
template struct AnimPtr<int>;

CSkeletonStream::CSkeletonStream()
{
    // The id is the stream's key in the cache. Without a cache it stays 0, which HitCheck never
    // matches, so the cache has to be installed before streams that need it are built.
    if (UncompressedAnimation::gUncompressedAnimationCache)
        m_animationID = UncompressedAnimation::gUncompressedAnimationCache->GetNextUniqueID();
}

CSkeletonStream::~CSkeletonStream()
{
    delete[] m_dofFlags;
    m_dofFlags = nullptr;
    m_rotationKeys.Release();
    m_compressedData.Release();
    m_translationKeys.Release();
    m_boneDOFData.Release();
    m_blockByteIndex.Release();
}

int CSkeletonStream::Load(Iff& iff)
{
    if (!LoadHeaderInformation(iff))
        return 0;
    // The header step leaves the ANIM form open so that STRM can be sought inside it. Types other
    // than 0 and 1 have been refused by then.
    const int ok = m_compressionType == 0 ? LoadUncompressed(iff) : LoadDeltaCompressed(iff);
    iff.exitForm();
    return ok;
}

int CSkeletonStream::LoadHeaderInformation(Iff& iff)
{
    m_playable = false;
    if (!iff.seekForm("ANIM", 0))
    {
        x_DataWarning("Skeleton Stream (%s) has no ANIM form\n", iff.GetName());
        return 0;
    }
    if (iff.seekChunk("TYPE", 0))
        iff.exitChunk();
    if (iff.seekChunk("VERS", 0))
    {
        u32 version = 0;
        iff.readMisc(version);
        iff.exitChunk();
    }
    u32 h[7]   = {};
    int length = 0;
    if (iff.seekChunk("HDR", 0))
    {
        length = iff.chunkLength();
        // Reads 28 bytes, 24 bytes or whatever a shorter chunk has, so h is never overrun. A
        // 26-byte chunk reads 24; one under 24 is refused below.
        iff.readMisc(h, length < 28 ? (length < 24 ? (length > 0 ? length : 0) : 24) : 28);
        iff.exitChunk();
    }
    m_flags           = h[0];
    m_numBones        = (int)h[1];
    m_numFrames       = (int)h[3];
    m_frameRate       = (int)h[4];
    // The longer header has one more word ahead of the type, which moves it from word 5 to word 6.
    m_compressionType = (int)(length >= 28 ? h[6] : h[5]);
    ++s_nAnimsLoaded;
    // The readers index scratch room per bone and 16-bit keys per frame.
    if (length < 24 || m_numBones < 1 || m_numBones > kMaxStreamBones || m_frameRate <= 0 || m_numFrames < 1 ||
        m_numFrames > kMaxStreamFrames)
    {
        x_DataWarning("ERROR:Skeleton Stream (%s) has a bad header (%d bones, %d frames, rate %d)\n", iff.GetName(),
                      m_numBones, m_numFrames, m_frameRate);
        m_numBones = m_numFrames = 0;
        return 0;
    }
    delete[] m_dofFlags;
    m_dofFlags = new u8[m_numBones]();
    int ok     = 0;
    if (m_compressionType == 0)
        ok = LoadUnpackedDOF(iff);
    else if (m_compressionType == 1)
        ok = LoadPackedDOF(iff);
    else
    {
        x_DataWarning("Skeleton Stream (%s) has unknown compression type %d\n", iff.GetName(), m_compressionType);
        return 0;
    }
    if (!ok)
        return 0;
    // Root evaluation reads bone 0's translation and every bone's rotation
    // unconditionally.
    for (int b = 0; b < m_numBones; ++b)
        if (!(m_dofFlags[b] & 0x2) || (b == 0 && !(m_dofFlags[0] & 0x4)))
        {
            x_DataWarning("ERROR:Skeleton Stream (%s) bone %d lacks a rotation or root translation channel\n",
                          iff.GetName(), b);
            return 0;
        }
    // Time spans the gaps between frames, not the frames: 31 frames at 30 per second last 1.0
    // second, and a single frame lasts 0.
    m_duration = (f32)(m_numFrames - 1) / (f32)m_frameRate;
    return 1;
}

int CSkeletonStream::LoadUnpackedDOF(Iff& iff)
{
    if (!iff.seekChunk("DOF", 0) || iff.chunkLength() < m_numBones)
    {
        x_DataWarning("ERROR:DOF data for (%s) are missing or short\n", iff.GetName());
        return 0;
    }
    iff.readMisc(m_dofFlags, m_numBones);
    iff.exitChunk();
    InitBoneDOFData();
    return 1;
}

int CSkeletonStream::LoadPackedDOF(Iff& iff)
{
    // Five bits a bone; at most 320 bytes for the bone bound.
    u8        packed[(kMaxStreamBones * 5 + 7) / 8 + 4] = {};
    const int bytes                                     = (m_numBones * 5 + 7) / 8;
    if (!iff.seekChunk("DOF", 0) || iff.chunkLength() < bytes)
    {
        x_DataWarning("ERROR:DOF data for (%s) are missing or short\n", iff.GetName());
        return 0;
    }
    iff.readMisc(packed, bytes);
    CBitInStream bits(packed, m_numBones * 5);
    for (int b = 0; b < m_numBones; ++b)
        m_dofFlags[b] = (u8)bits.Read(5);
    iff.exitChunk();
    // Stays -1 when the chunk is too short to hold a count, so the range test below refuses that
    // case too.
    int n = -1;
    if (iff.seekChunk("BKBY", 0))
    {
        if (iff.chunkLength() >= 4)
            iff.readMisc(n);
        if (n < 0 || n > 8192)
        {
            x_DataWarning("ERROR:compressedBlockByteIndexSize in CED data for (%s) is out of expected range\n",
                          iff.GetName());
            iff.exitChunk();
            return 0;
        }
        if (iff.chunkLength() < 4 + 4 * n)
        {
            x_DataWarning("ERROR:block byte index of (%s) is short\n", iff.GetName());
            iff.exitChunk();
            return 0;
        }
        if (!m_blockByteIndex.Alloc(n + 4))
        {
            iff.exitChunk();
            return 0;
        }
        int* index = m_blockByteIndex.GetWritable();
        if (n)
            iff.readMisc(index, n * 4);
        m_blockIndexCount = n;
        iff.exitChunk();
    }
    else
    {
        x_DataWarning("ERROR:compressedBlockByteIndexSize in CED data for (%s) is out of expected range\n",
                      iff.GetName());
        return 0;
    }
    InitBoneDOFData();
    return 1;
}

// Hands out channel numbers in bone order, bit 0x2 for rotation and 0x4 for translation, with
// 0xFFFF for none. Flags 6, 2, 6 give rotation channels 0, 1, 2 and translation channels 0, none,
// 1. The totals size the key arrays, so the flags must be filled in before this runs.
void CSkeletonStream::InitBoneDOFData()
{
    m_numRotatedBones = m_numTranslatedBones = 0;
    if (!m_boneDOFData.Alloc(m_numBones))
        return;
    SBoneDOFData* d = m_boneDOFData.GetWritable();
    for (int b = 0; b < m_numBones; ++b)
    {
        d[b].m_rotationChannel    = (m_dofFlags[b] & 0x2) ? m_numRotatedBones++ : 0xFFFF;
        d[b].m_translationChannel = (m_dofFlags[b] & 0x4) ? m_numTranslatedBones++ : 0xFFFF;
    }
}

unsigned int CSkeletonStream::GetKeyBytes() const
{
    if (m_compressionType != 0)
        return 0;
    // A packed rotation takes 8 bytes and a translation 12: 10 frames with 20 rotated and 2
    // translated bones need 10 * (160 + 24) = 1840. The header limits keep the result under 336
    // million, so it fits 32 bits.
    return (unsigned int)m_numFrames * (m_numRotatedBones * 8u + m_numTranslatedBones * 12u);
}

// The chunk holds the rotations first, frame after frame with every bone in each, then the
// translations, channel after channel with every frame in each. SetData and the key lookups rely
// on the same two layouts.
int CSkeletonStream::LoadUncompressed(Iff& iff)
{
    if (!iff.seekChunk("STRM", 0) || (unsigned int)iff.chunkLength() < GetKeyBytes())
    {
        x_DataWarning("ERROR:key data of (%s) are missing or short\n", iff.GetName());
        return 0;
    }
    if (m_numRotatedBones > 0)
    {
        if (!m_rotationKeys.Alloc(m_numFrames * m_numRotatedBones))
            return 0;
        iff.readMisc(m_rotationKeys.GetWritable(), m_numFrames * m_numRotatedBones * 8);
    }
    if (m_numTranslatedBones > 0)
    {
        if (!m_translationKeys.Alloc(m_numFrames * m_numTranslatedBones))
            return 0;
        CVector3* t = m_translationKeys.GetWritable();
        for (int b = 0, run = 0; b < m_numBones; ++b)
            if (m_dofFlags[b] & 0x4)
                iff.readMisc(t + (size_t)(run++) * m_numFrames, m_numFrames * 12);
    }
    iff.exitChunk();
    m_playable = true;
    return 1;
}

int CSkeletonStream::NumBlocks() const
{
    // Rounds up so that a partly filled last block counts: 100 frames at 16 a block give 115 / 16
    // = 7.
    return m_framesPerBlock > 0 ? (m_numFrames + m_framesPerBlock - 1) / m_framesPerBlock : 0;
}

// The decoder's arrays bound the block; the index must rise inside the bytes
// and have an entry per block plus one.
bool CSkeletonStream::CheckCompressed()
{
    m_playable = false;
    if (m_framesPerBlock < 1 || m_framesPerBlock > AnimationCompressor::kMaxFramesPerBlock)
    {
        x_DataWarning("ERROR:frames per block of a compressed stream (%d) out of range\n", m_framesPerBlock);
        return false;
    }
    const int  blocks = NumBlocks();
    const int* index  = m_blockByteIndex.Get();
    // Seven blocks need eight entries, as UncompressBlock takes the end of a block from
    // index[block + 1]. The index comes from the BKBY chunk, so the header has to be loaded before
    // the keys are attached.
    if (!index || m_blockIndexCount != blocks + 1)
    {
        x_DataWarning("ERROR:block byte index holds %d entries for %d blocks\n", m_blockIndexCount, blocks);
        return false;
    }
    for (int b = 0; b <= blocks; ++b)
        if (index[b] < 0 || (u32)index[b] > m_compressedSize || (b && index[b] < index[b - 1]))
        {
            x_DataWarning("ERROR:block byte index entry %d (%d) out of order or outside the data\n", b, index[b]);
            return false;
        }
    m_playable = true;
    return true;
}

int CSkeletonStream::LoadDeltaCompressed(Iff& iff)
{
    if (!iff.seekChunk("STRM", 0) || iff.chunkLength() < 16)
    {
        x_DataWarning("ERROR:key data of (%s) are missing or short\n", iff.GetName());
        return 0;
    }
    // The fixed part is 2 + 2 + 4 + 4 + 4 = 16 bytes in this order; SetData picks the same fields
    // from offsets 0, 2, 4, 8 and 12.
    iff.readMisc(m_framesPerBlock);
    iff.readMisc(m_isCompressed);
    iff.readMisc(m_rotationScale);
    iff.readMisc(m_translationScale);
    // Written so that a NaN fails too.
    if (!(m_rotationScale > 0.0f))
    {
        x_DataWarning("ERROR:rotation scale for (%s) is not valid\n", iff.GetName());
        return 0;
    }
    if (!(m_translationScale > 0.0f))
    {
        x_DataWarning("ERROR:translation scale for (%s) is not valid\n", iff.GetName());
        return 0;
    }
    int s = 0;
    iff.readMisc(s);
    if (s < 0 || s > iff.chunkLength() - 16)
    {
        x_DataWarning("ERROR:compressed data size in CED data for (%s) is out of expected range\n", iff.GetName());
        return 0;
    }
    m_compressedSize = (u32)s;
    // Rounds up to a multiple of 32 and adds 4: 100 bytes reserve 128 + 4 = 132. The extra 4 keep
    // the count positive when s is 0, which Alloc would refuse.
    if (!m_compressedData.Alloc(((s + 31) & ~31) + 4))
        return 0;
    if (s)
        iff.readMisc(m_compressedData.GetWritable(), s);
    iff.exitChunk();
    return CheckCompressed() ? 1 : 0;
}

// Attached keys are not copied, so the image has to outlive their use by the stream. The counts
// and the compression type must already be set, since they decide how the image is split and the
// size returned.
int CSkeletonStream::SetData(void* data)
{
    m_rotationKeys.Release();
    m_translationKeys.Release();
    m_compressedData.Release();
    m_playable = false;
    if (m_compressionType == 0)
    {
        const unsigned int rotationBytes = (unsigned int)m_numFrames * m_numRotatedBones * 8u;
        m_rotationKeys.m_pPointer        = (CQuaternion*)data;
        m_rotationKeys.m_Count           = -1;
        m_translationKeys.m_pPointer     = data ? (CVector3*)((u8*)data + rotationBytes) : nullptr;
        m_translationKeys.m_Count        = -1;
        m_playable                       = data && m_numBones > 0;
        return (int)GetKeyBytes();
    }
    if (m_compressionType == 1)
    {
        if (!data)
            return 0;
        const u8* p = (const u8*)data;
        std::memcpy(&m_framesPerBlock, p, 2);
        std::memcpy(&m_isCompressed, p + 2, 2);
        std::memcpy(&m_rotationScale, p + 4, 4);
        std::memcpy(&m_translationScale, p + 8, 4);
        m_compressedSize            = ReadU32(p + 12);
        m_compressedData.m_pPointer = (unsigned char*)p + 16;
        m_compressedData.m_Count    = -1;
        // The caller checks the size against its data before the keys are
        // read; a size that does not fit an int is refused outright.
        if (m_compressedSize > 0x7FFFFFF0u)
        {
            m_compressedSize = 0;
            return 0;
        }
        // The outcome only shows in m_playable; the size is returned either way, so a caller
        // stepping over the image stays in place.
        if (m_numBones > 0)
            CheckCompressed();
        return 16 + (int)m_compressedSize;
    }
    return 0;
}

// Advances the caller's clock and turns it into two neighbouring keys and a blend fraction. Modes
// 0 and 1 run forward, looping or stopping at the end; 2 and 3 do the same backward. The result is
// 1 or 2 for a forward or backward wrap, 3 or 4 for a stop at the end or the start, and 0
// otherwise.
int CSkeletonStream::UpdateTime(CStreamData& data, float dt) const
{
    if (m_numFrames < 2)
    {
        data.m_key0 = data.m_key1 = 0;
        data.m_fraction           = 0.0f;
        return 0;
    }
    const float step  = dt * data.m_speed * data.m_speedScale;
    float       time  = data.m_time;
    int         event = 0;
    // A remainder rather than repeated subtraction: the same for ordinary
    // steps, and no endless loop for a huge step.
    switch (data.m_playMode)
    {
    case 0:
        time += step;
        if (time >= m_duration)
        {
            // With a duration of 2.0, 1.9 plus 0.3 becomes 2.2 and wraps to 0.2. The negated test
            // below also catches the NaN that fmod returns for an infinite time.
            time = m_duration > 0.0f ? std::fmod(time, m_duration) : 0.0f;
            if (!(time < m_duration) || time < 0.0f)
                time = 0.0f;
            event = 1;
        }
        break;
    case 1:
        time += step;
        if (time >= m_duration)
        {
            time  = m_duration;
            event = 3;
        }
        break;
    case 2:
        time -= step;
        if (time < 0.0f)
        {
            // fmod keeps the sign, so 0.1 minus 0.3 gives -0.2 and lands at 1.8 of 2.0. An exact
            // multiple such as -2.0 yields the full duration, which the next test turns into 0.
            time = m_duration > 0.0f ? m_duration + std::fmod(time, m_duration) : 0.0f;
            if (time >= m_duration || time < 0.0f)
                time = 0.0f;
            event = 2;
        }
        break;
    case 3:
        time -= step;
        if (time <= 0.0f)
        {
            time  = 0.0f;
            event = 4;
        }
        break;
    default:
        break;
    }
    data.m_time   = time;
    // At 30 frames a second, 0.55 seconds gives 16.5: keys 16 and 17, fraction 0.5. On the last
    // frame both keys are the same, so nothing past it is read.
    const float f = time * (float)m_frameRate;
    int         k = (int)f;
    if (k < 0)
        k = 0;
    if (k > m_numFrames - 1)
        k = m_numFrames - 1;
    data.m_key0     = (s16)k;
    data.m_key1     = (s16)(k + 1 < m_numFrames - 1 ? k + 1 : m_numFrames - 1);
    data.m_fraction = f - (float)k;
    return event;
}

// Expects a time from 0 to m_duration: k0 is not clamped, and GetTranslateKey answers a key
// outside the stream with zero. Only k1 is pulled back, at the last frame.
void CSkeletonStream::TimeToKeys(float time, int& k0, int& k1, float& fraction) const
{
    const float f = time * (float)m_frameRate;
    const int   t = (int)f;
    k0            = (s16)t;
    k1            = (s16)(t + 1);
    fraction      = f - (float)t;
    if (k1 >= m_numFrames)
        k1 = k0;
}

void CSkeletonStream::TimeToTrans(float time, vector3& out) const
{
    int   k0, k1;
    float t;
    TimeToKeys(time, k0, k1, t);
    CVector3 a, b;
    GetTranslateKey(0, k0, a);
    GetTranslateKey(0, k1, b);
    out.Set(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}

void CSkeletonStream::EvaluateRoot(quaternion& rotation, vector3& translation, const CStreamData& data) const
{
    quaternion q0, q1;
    GetRotateKey(0, data.m_key0, q0);
    GetRotateKey(0, data.m_key1, q1);
    const float t = data.m_fraction;
    // A quaternion and its negative are the same rotation, so a negative dot flips q1 to blend
    // along the shorter arc.
    const float s = q0.Dot(q1) < 0.0f ? -1.0f : 1.0f;
    rotation.Set(q0.x + t * (s * q1.x - q0.x), q0.y + t * (s * q1.y - q0.y), q0.z + t * (s * q1.z - q0.z),
                 q0.w + t * (s * q1.w - q0.w));
    const float d = rotation.LengthSquared();
    // A polynomial in place of 1 / sqrt(d). For unit keys the sign flip keeps d between 0.5 and 1:
    // at 1 the factor is about 1.0007, at 0.5 about 1.380 against an exact 1.414. Without the flip
    // d could fall towards 0, where the fit does not hold.
    const float k = 2.043719f - 1.611413f * d + 0.5683513f * d * d;
    rotation.Set(rotation.x * k, rotation.y * k, rotation.z * k, rotation.w * k);
    CVector3 a, b;
    GetTranslateKey(0, data.m_key0, a);
    GetTranslateKey(0, data.m_key1, b);
    translation.Set(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}

static bool InRange(int v, int n) { return v >= 0 && v < n; }

void CSkeletonStream::GetRotateKey(int bone, int frame, quaternion& out) const
{
    out.Identity();
    if (!m_playable || !InRange(bone, m_numBones) || !InRange(frame, m_numFrames))
        return;
    if (m_isCompressed)
    {
        UncompressedAnimation::CUncompressedFrame f;
        GetUncompressedFrame(frame, f);
        if (f.m_rotations)
            out = f.m_rotations[bone];
        return;
    }
    // Rows are m_numBones wide, which matches the stored data because loading insists on a
    // rotation channel for each bone.
    if (const CQuaternion* k = m_rotationKeys.Get())
        out = Unpack(k[(size_t)frame * m_numBones + bone]);
}

void CSkeletonStream::GetTranslateKey(int bone, int frame, CVector3& out) const
{
    out                   = CVector3{0.0f, 0.0f, 0.0f};
    const SBoneDOFData* d = m_boneDOFData.Get();
    if (!m_playable || !d || !InRange(bone, m_numBones) || !InRange(frame, m_numFrames))
        return;
    const int ch = d[bone].m_translationChannel;
    if (ch == 0xFFFF)
        return;
    if (m_isCompressed)
    {
        UncompressedAnimation::CUncompressedFrame f;
        GetUncompressedFrame(frame, f);
        if (f.m_translations)
            out = CVector3{f.m_translations[ch].x, f.m_translations[ch].y, f.m_translations[ch].z};
        return;
    }
    // Here the channel comes first, the reverse of the rotations: channel 1, frame 3 of a 10-frame
    // stream is entry 13.
    if (const CVector3* k = m_translationKeys.Get())
        out = k[(size_t)ch * m_numFrames + frame];
}

const quaternion* CSkeletonStream::GetRotateKeysPtr(int frame) const
{
    if (frame < 0)
        frame = 0;
    if (frame >= m_numFrames)
        frame = m_numFrames - 1;
    if (m_isCompressed && m_playable)
    {
        UncompressedAnimation::CUncompressedFrame f;
        GetUncompressedFrame(frame, f);
        // Points into cache memory. Eviction spares the most recent hit, so this frame survives
        // the next miss but not necessarily later ones.
        return f.m_rotations;
    }
    quaternion* out = nullptr;
    // The 16 spare bytes let the start be rounded up to a multiple of 16 and still leave room for
    // every bone.
    if (void* p = SMEM_StackAlloc(m_numBones * 16 + 16))
        out = (quaternion*)(((uintptr_t)p + 15) & ~(uintptr_t)15);
    else
        out = FallbackFrame();
    const CQuaternion* k = m_playable ? m_rotationKeys.Get() : nullptr;
    for (int b = 0; b < m_numBones; ++b)
        if (k)
            out[b] = Unpack(k[(size_t)frame * m_numBones + b]);
        else
            out[b].Identity();
    return out;
}

void CSkeletonStream::GetUncompressedFrame(int frame, UncompressedAnimation::CUncompressedFrame& out) const
{
    out = UncompressedAnimation::CUncompressedFrame();
    if (!UncompressedAnimation::gUncompressedAnimationCache || m_framesPerBlock <= 0)
        return;
    // At 16 frames a block, frame 37 is frame 5 of block 2. The stream passes itself as the user
    // pointer, which CacheMissCallback casts back.
    UncompressedAnimation::gUncompressedAnimationCache->GetUncompressedFrame(
        m_animationID, frame / m_framesPerBlock, frame % m_framesPerBlock, m_numBones, m_numTranslatedBones,
        CacheMissCallback, const_cast<CSkeletonStream*>(this), out);
}

int CSkeletonStream::FramesInBlock(int block) const
{
    // Only the last block can be short: with 100 frames at 16 a block, block 5 ends at frame 95
    // and has 16, while block 6 starts at 96 and has 4.
    if ((block + 1) * m_framesPerBlock - 1 < m_numFrames)
        return m_framesPerBlock;
    return m_numFrames - m_framesPerBlock * block;
}

int CSkeletonStream::GetBlockRotationBufferSize(int block) const { return m_numBones * 16 * FramesInBlock(block); }

int CSkeletonStream::GetBlockTranslationBufferSize(int block) const
{
    return m_numTranslatedBones * 12 * FramesInBlock(block);
}

// Runs inside the cache's Miss: allocates the buffers, decodes the block into them and hands them
// over through info. The cache frees them from then on. The 16 bytes added to the rotations make
// room for the rounding in BufferAddress.
void CSkeletonStream::UncompressedCacheMiss(int block, UncompressedAnimation::CCacheMissInfo& info) const
{
    if (!g_pEngineResourceManager)
        return;
    const int rotationSize   = GetBlockRotationBufferSize(block) + 16;
    info.m_first             = g_pEngineResourceManager->AllocCacheData(rotationSize, __FILE__, __LINE__);
    info.m_firstSize         = rotationSize;
    quaternion* rotations    = (quaternion*)UncompressedAnimation::CCache::BufferAddress(info.m_first);
    vector3*    translations = nullptr;
    if (m_numTranslatedBones > 0)
    {
        const int size    = GetBlockTranslationBufferSize(block);
        info.m_second     = g_pEngineResourceManager->AllocCacheData(size, __FILE__, __LINE__);
        info.m_secondSize = size;
        translations = info.m_second.m_Key ? (vector3*)g_pEngineResourceManager->GetDataPtr(info.m_second) : nullptr;
        // The first buffer stays put: the cache memory does not move blocks.
        rotations = (quaternion*)UncompressedAnimation::CCache::BufferAddress(info.m_first);
    }
    if (!rotations || (m_numTranslatedBones > 0 && !translations))
    {
        // Nothing stored: the cache reads the block as the identity.
        if (info.m_first.m_Key)
            g_pEngineResourceManager->Free(info.m_first);
        if (info.m_second.m_Key)
            g_pEngineResourceManager->Free(info.m_second);
        info = UncompressedAnimation::CCacheMissInfo();
        return;
    }
    // Bones without rotation keys are refused at load; identity fills in
    // case.
    const int frames = FramesInBlock(block);
    // These values also remain when UncompressBlock returns early, so a cached block does not hold
    // uninitialised memory.
    for (int i = 0; i < frames * m_numBones; ++i)
        rotations[i].Identity();
    for (int i = 0; translations && i < frames * m_numTranslatedBones; ++i)
        translations[i].Zero();
    UncompressBlock(block, rotations, translations);
}

void CSkeletonStream::UncompressBlock(int block, quaternion* rotations, vector3* translations) const
{
    const int*           index = m_blockByteIndex.Get();
    const unsigned char* data  = m_compressedData.Get();
    if (!m_playable || !index || !data || !InRange(block, NumBlocks()))
        return;
    // Entries 0, 120, 200 put block 1 at byte 120 with 80 bytes, or 640 bits. CheckCompressed has
    // already held both entries to the data size.
    const int    start = index[block], end = index[block + 1];
    CBitInStream in(data + start, (end - start) * 8);
    AnimationCompressor::DecompressBlock(in, m_numBones, m_numTranslatedBones, FramesInBlock(block), m_rotationScale,
                                         m_translationScale, m_dofFlags, rotations, translations);
}

void CacheMissCallback(void* stream, int block, UncompressedAnimation::CCacheMissInfo& info)
{
    if (stream)
        static_cast<const CSkeletonStream*>(stream)->UncompressedCacheMiss(block, info);
}
} // namespace Anim
