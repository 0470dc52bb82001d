/*
 * Keeps decoded animation blocks in a fixed set of slots, found by stream id and block number, so
 * that many frames can be read from one decode. A request tries HitCheck first; on a miss a slot
 * is found, if need be by evicting the least recently used block, and the caller's callback
 * supplies the filled buffers, which the cache then owns. Install sets up the one global cache and
 * Remove tears it down. When a block cannot be stored, frame requests get a shared identity pose.
 */
#include "animation/UncompressedAnimation.h"

#include "base/x_printf.h"
#include "debug/GameProfilingCounters.h"

#include <cstdint>
#include <new>

namespace UncompressedAnimation
{
CCache* gUncompressedAnimationCache = nullptr;

namespace
{
struct Fallback
{
    quaternion rotations[kMaxFallbackBones];
    vector3    translations[kMaxFallbackBones];
    Fallback()
    {
        for (int i = 0; i < kMaxFallbackBones; ++i)
        {
            rotations[i].Identity();
            translations[i].Zero();
        }
    }
};

Fallback& TheFallback()
{
    static Fallback s_fallback;
    return s_fallback;
}

// The slot being filled while its callback runs: evictions pass it by.
const CCache::CCacheItem* s_pFilling = nullptr;
} // namespace

CCache::CCache(unsigned int slots, unsigned int bytes) : m_capacity(slots)
{
    // One slot is allocated even for a capacity of 0, so m_lastHit has a valid address from the
    // start.
    m_slots   = new CCacheItem[slots ? slots : 1];
    m_lastHit = m_slots;
    if (g_pEngineResourceManager)
        g_pEngineResourceManager->InstallUncompressedAnimationCache(bytes, this);
}

CCache::~CCache()
{
    // The blocks go back through the manager, so this comes before the cache is deregistered and
    // the slots are deleted.
    Flush();
    if (g_pEngineResourceManager)
        g_pEngineResourceManager->RemoveUncompressedAnimationCache();
    delete[] m_slots;
}

u8* CCache::BufferAddress(const t_CacheDataResHandle& handle)
{
    if (!handle.m_Key || !g_pEngineResourceManager)
        return nullptr;
    u8* p = (u8*)g_pEngineResourceManager->GetDataPtr(handle);
    if (!p)
        return nullptr;
    // Rounds up to a multiple of 16: 0x1008 becomes 0x1010. Buffers read through here need spare
    // bytes for that.
    return (u8*)(((uintptr_t)p + 15) & ~(uintptr_t)15);
}

// Tries the last hit before the linear search. Id 0 marks an empty slot, so it never matches.
CCache::CCacheItem* CCache::HitCheck(unsigned int streamId, int block)
{
    if (m_lastHit && m_lastHit->m_streamId == streamId && m_lastHit->m_block == block && streamId)
        return m_lastHit;
    for (u32 i = 0; i < m_slotsInUse; ++i)
        if (m_slots[i].m_streamId == streamId && m_slots[i].m_block == block && streamId)
            return &m_slots[i];
    return nullptr;
}

// Prefers an emptied slot, then one not used so far, then an eviction. Gives -1 when nothing can
// be evicted.
int CCache::FindSlot()
{
    for (u32 i = 0; i < m_slotsInUse; ++i)
        if (!m_slots[i].m_streamId && &m_slots[i] != s_pFilling)
            return (int)i;
    if (m_slotsInUse < m_capacity)
        return (int)m_slotsInUse++;
    return ThrowAwayLeastRecentlyUsed();
}

void CCache::Release(CCacheItem& item)
{
    if (g_pEngineResourceManager)
    {
        if (item.m_info.m_first.m_Key)
            g_pEngineResourceManager->Free(item.m_info.m_first);
        if (item.m_info.m_second.m_Key)
            g_pEngineResourceManager->Free(item.m_info.m_second);
    }
    item = CCacheItem();
}

// Passes over m_lastHit, so the frame handed out last stays readable while the next one is
// fetched, as when two keys are blended. Returns -1 when no other slot is filled.
int CCache::ThrowAwayLeastRecentlyUsed()
{
    int best = -1;
    for (u32 i = 0; i < m_slotsInUse; ++i)
    {
        const CCacheItem& s = m_slots[i];
        if (!s.m_streamId || &s == m_lastHit)
            continue;
        if (best < 0 || s.m_lastUse < m_slots[best].m_lastUse)
            best = (int)i;
    }
    if (best >= 0)
        Release(m_slots[best]);
    return best;
}

CCache::CCacheItem* CCache::Miss(unsigned int streamId, int block, CacheMissFn callback, void* user, bool oneBuffer)
{
    m_missCount += 1;
    const int slot = FindSlot();
    if (slot < 0 || !callback)
        return nullptr;
    CCacheItem&    item = m_slots[slot];
    CCacheMissInfo info;
    s_pFilling = &item;
    callback(user, block, info);
    s_pFilling = nullptr;
    // The one-buffer caller is handed only the first buffer, so a second would just take up cache
    // memory.
    if (oneBuffer)
    {
        if (info.m_second.m_Key && g_pEngineResourceManager)
            g_pEngineResourceManager->Free(info.m_second);
        info.m_second     = t_CacheDataResHandle();
        info.m_secondSize = 0;
    }
    item.m_info = info;
    // The id is set only after the buffer is known to exist, so a failed fill leaves an empty slot
    // and not a false hit.
    if (!BufferAddress(info.m_first))
    {
        Release(item);
        return nullptr;
    }
    item.m_streamId = streamId;
    item.m_block    = block;
    return &item;
}

void CCache::GetUncompressedFrame(unsigned int streamId, int block, int frameInBlock, int boneCount,
                                  int translatedBoneCount, CacheMissFn callback, void* user, CUncompressedFrame& frame)
{
    m_accessCount += 1;
    CCacheItem* item = HitCheck(streamId, block);
    if (!item)
        item = Miss(streamId, block, callback, user, false);
    if (item)
    {
        u8* base             = BufferAddress(item->m_info.m_first);
        // Frame 3 of a 20-bone block starts at entry 60. The pointer holds only until the block is
        // evicted or flushed.
        frame.m_rotations    = (quaternion*)base + (size_t)frameInBlock * boneCount;
        frame.m_translations = nullptr;
        if (translatedBoneCount > 0 && item->m_info.m_second.m_Key)
            if (u8* second = (u8*)g_pEngineResourceManager->GetDataPtr(item->m_info.m_second))
                frame.m_translations = (vector3*)second + (size_t)frameInBlock * translatedBoneCount;
        if (translatedBoneCount > 0 && !frame.m_translations)
            frame.m_translations = TheFallback().translations;
        // The access counter is the clock that eviction compares.
        item->m_lastUse = m_accessCount;
        m_lastHit       = item;
    }
    else
    {
        Warn("animation block %d of stream %u could not be stored in the cache", block, streamId);
        frame.m_rotations    = TheFallback().rotations;
        frame.m_translations = translatedBoneCount > 0 ? TheFallback().translations : nullptr;
    }
    GameProfiling::NumberOfAnimCacheMisses = m_missCount;
}

void* CCache::GetUncompressedData(unsigned int streamId, int block, CacheMissFn callback, void* user)
{
    m_accessCount += 1;
    CCacheItem* item = HitCheck(streamId, block);
    if (!item)
        item = Miss(streamId, block, callback, user, true);
    void* result = nullptr;
    if (item)
    {
        result          = BufferAddress(item->m_info.m_first);
        item->m_lastUse = m_accessCount;
        m_lastHit       = item;
    }
    GameProfiling::NumberOfAnimCacheMisses = m_missCount;
    return result;
}

void CCache::Flush()
{
    for (u32 i = 0; i < m_slotsInUse; ++i)
        Release(m_slots[i]);
    for (u32 i = 0; i < m_capacity; ++i)
        m_slots[i] = CCacheItem();
    m_accessCount = m_missCount = m_slotsInUse = 0;
    m_lastHit                                  = m_slots;
}

void Install(unsigned int slots, unsigned int bytes)
{
    // The old cache goes first, since its destructor deregisters the manager's cache and would
    // otherwise undo the new registration.
    Remove();
    gUncompressedAnimationCache = new CCache(slots, bytes);
}

void Remove()
{
    delete gUncompressedAnimationCache;
    gUncompressedAnimationCache = nullptr;
}

void Flush()
{
    if (gUncompressedAnimationCache)
        gUncompressedAnimationCache->Flush();
}

// Gives up at most one block a call, and none when only the last hit is filled.
void FreeResourcesCallback(CCache* cache)
{
    if (cache)
        cache->ThrowAwayLeastRecentlyUsed();
}
} // namespace UncompressedAnimation
