// The uncompressed-animation cache: the one shared table of decoded blocks
// of compressed streams, least recently used thrown away first. The data
// live in a memory of their own (no defragmentation, so buffers stay put);
// on a miss the stream's callback allocates, decodes and reports its
// buffers.
#pragma once

#include "base/x_math.h"
#include "data/resources/EngineResources.h"

namespace UncompressedAnimation
{
struct CCacheMissInfo
{
    t_CacheDataResHandle m_first;
    int                  m_firstSize = 0;
    t_CacheDataResHandle m_second;
    int                  m_secondSize = 0;
};

struct CUncompressedFrame
{
    quaternion* m_rotations    = nullptr;
    vector3*    m_translations = nullptr;
};

typedef void (*CacheMissFn)(void* user, int block, CCacheMissInfo& info);

// Blocks that cannot be stored read from here: identity rotations, zero
// translations. Room for one frame of the largest skeleton.
constexpr int kMaxFallbackBones = 512;

class CCache
{
public:
    struct CCacheItem
    {
        u32            m_streamId = 0; // 0: empty
        int            m_block    = 0;
        u32            m_lastUse  = 0;
        CCacheMissInfo m_info;
    };

    CCache(unsigned int slots, unsigned int bytes);
    ~CCache();
    CCache(const CCache&)            = delete;
    CCache& operator=(const CCache&) = delete;

    u32         GetNextUniqueID() { return ++m_nextUniqueId; }
    CCacheItem* HitCheck(unsigned int streamId, int block);
    int         FindSlot();
    // The slot emptied, or -1. The slot of the previous request is spared
    // so that the two keys of an interpolation stay valid together.
    int ThrowAwayLeastRecentlyUsed();

    void  GetUncompressedFrame(unsigned int streamId, int block, int frameInBlock, int boneCount,
                               int translatedBoneCount, CacheMissFn callback, void* user, CUncompressedFrame& frame);
    void* GetUncompressedData(unsigned int streamId, int block, CacheMissFn callback, void* user);
    void  Flush();

    // The address a buffer is read from: its own rounded up to 16.
    static u8* BufferAddress(const t_CacheDataResHandle& handle);

    u32         m_accessCount  = 0;
    u32         m_missCount    = 0;
    u32         m_capacity     = 0;
    u32         m_slotsInUse   = 0;
    CCacheItem* m_slots        = nullptr;
    CCacheItem* m_lastHit      = nullptr;
    u32         m_nextUniqueId = 0;

private:
    CCacheItem* Miss(unsigned int streamId, int block, CacheMissFn callback, void* user, bool oneBuffer);
    void        Release(CCacheItem& item);
};

extern CCache* gUncompressedAnimationCache;

// Creates the cache (which installs its memory through the engine
// interface) before any stream is constructed.
void Install(unsigned int slots, unsigned int bytes);
void Remove();
void Flush();
void FreeResourcesCallback(CCache* cache);
} // namespace UncompressedAnimation
