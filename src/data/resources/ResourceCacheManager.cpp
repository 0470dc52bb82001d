/*
 * Installs the cache and the resource heap together, with FreeSomeResourcesCallback as the heap's
 * way to ask for room. When an allocation fails, the callback first looks for one cached resource
 * big enough, then drops unused ones until enough has been gained. Dropping means erasing a handle
 * from a vector: its release unloads the object if no other reference is left. The level flush
 * erases handles the same way, but goes by the precache lists and not by the counts.
 */
#include "data/resources/ResourceCacheManager.h"

#include "base/x_memory.h"
#include "data/resources/MainHeapMemMgr.h"
#include "data/resources/TextureResourceManager.h"
#include "engine/DebugServices.h"

CResourceCacheManager*                   gResourceCacheManager                                 = nullptr;
CMainHeapMemMgr*                         gResourceMemoryHeap                                   = nullptr;
CResourceCacheManager::PreCacheListQuery CResourceCacheManager::s_DoesFileExistInAPreCacheList = nullptr;

namespace
{
// The cache's own handle is counted, so 1 means nobody else holds the resource. A PAK's reference
// also counts, which keeps a packed entry at 2 or more.
template <class T> unsigned int References(const TResourceHandle<T>& h)
{
    const CReferenceCountedResource* e = h.GetManager()->GetResourceEntry(h.GetResourceKey());
    return e ? e->m_RefCount : 0;
}

template <class T> unsigned int SizeOf(const TResourceHandle<T>& h)
{
    const CReferenceCountedResource* e = h.GetManager()->GetResourceEntry(h.GetResourceKey());
    return e ? e->m_Size : 0;
}

// The first handle only the cache holds whose size would make room.
template <class T>
bool FreeFirstBigEnough(std::vector<TResourceHandle<T>>& cached, unsigned int wanted, unsigned int free)
{
    for (auto it = cached.begin(); it != cached.end(); ++it)
    {
        // With 1000 wanted and 600 free, a size of 500 passes (1000 < 1100) and 400 does not (1000
        // < 1000). The 64-bit sum cannot wrap.
        if (References(*it) == 1 && (u64)wanted < (u64)free + SizeOf(*it))
        {
            cached.erase(it);
            return true;
        }
    }
    return false;
}

unsigned int HeapFree() { return (unsigned int)x_TotalMemoryFree(); }

template <class T>
bool FreeUnreferencedUntilDone(std::vector<TResourceHandle<T>>& cached, unsigned int wanted, unsigned int freeAtStart)
{
    for (size_t i = 0; i < cached.size();)
    {
        if (References(cached[i]) != 1)
        {
            ++i;
            continue;
        }
        // The next handle slides into slot i, so i is not advanced.
        cached.erase(cached.begin() + (long)i);
        const unsigned int now = HeapFree();
        // Measures bytes gained since the start, not total free: from 600 free with 1000 wanted,
        // it stops above 1600. The first test keeps the unsigned subtraction from wrapping.
        if (now > freeAtStart && wanted < now - freeAtStart)
            return true;
    }
    return false;
}

template <class T> int FlushUnlisted(std::vector<TResourceHandle<T>>& cached, CLevel* level)
{
    int removed = 0;
    for (size_t i = 0; i < cached.size();)
    {
        const CReferenceCountedResource* e      = cached[i].GetManager()->GetResourceEntry(cached[i].GetResourceKey());
        // The reference count is not consulted: an unlisted resource still in use leaves the cache
        // but stays loaded through its other holders.
        const bool                       listed = e && CResourceCacheManager::s_DoesFileExistInAPreCacheList &&
                            CResourceCacheManager::s_DoesFileExistInAPreCacheList(level, e->m_Key);
        if (listed)
        {
            ++i;
            continue;
        }
        cached.erase(cached.begin() + (long)i);
        removed++;
    }
    return removed;
}
} // namespace

void CResourceCacheManager::Install(int enabled, int second)
{
    gResourceCacheManager = new CResourceCacheManager(enabled, second);
    gResourceMemoryHeap   = new CMainHeapMemMgr(FreeSomeResourcesCallback, nullptr);
}

void CResourceCacheManager::RegisterTextureResource(unsigned int key)
{
    // Tested here although Hold tests it too, because m_Textures is reached through the pointer
    // before Hold runs.
    if (gResourceCacheManager)
        Hold(gResourceCacheManager->m_Textures, gTextureResourceManager, key);
}

bool CResourceCacheManager::FreeFirstBigEnoughResource(unsigned int wanted, unsigned int free)
{
    return FreeFirstBigEnough(m_Textures, wanted, free) || FreeFirstBigEnough(m_Geometry, wanted, free) ||
           FreeFirstBigEnough(m_Animations, wanted, free);
}

bool CResourceCacheManager::FreeUnreferencedResourcesUntilDone(unsigned int wanted, unsigned int freeAtStart)
{
    // All three calls share one freeAtStart, so what the textures gave back still counts when
    // geometry and animations follow.
    return FreeUnreferencedUntilDone(m_Textures, wanted, freeAtStart) ||
           FreeUnreferencedUntilDone(m_Geometry, wanted, freeAtStart) ||
           FreeUnreferencedUntilDone(m_Animations, wanted, freeAtStart);
}

void CResourceCacheManager::FreeSomeResourcesCallback(CMemoryManager&, void*, unsigned int wanted)
{
    if (!gResourceCacheManager)
        return;
    // The resource memory is the main heap, which keeps no counts of its
    // own: its free bytes are the heap's.
    const unsigned int free = HeapFree();
    // The result is not needed: the heap manager sees from its free counts whether anything was
    // released, and then tries the allocation again.
    if (!gResourceCacheManager->FreeFirstBigEnoughResource(wanted, free))
        gResourceCacheManager->FreeUnreferencedResourcesUntilDone(wanted, free);
}

void CResourceCacheManager::FlushAnyResourcesNotInThePreCacheLists(CLevel* level)
{
    // Counted first, since the flushes below shrink the vectors.
    const int before  = (int)(m_Textures.size() + m_Geometry.size() + m_Animations.size());
    int       flushed = FlushUnlisted(m_Animations, level);
    flushed += FlushUnlisted(m_Geometry, level);
    flushed += FlushUnlisted(m_Textures, level);
    DebugServices::Print(0, "Total Resources Before Flush = %d\n", before);
    DebugServices::Print(0, "Flushed resources = %d\n", flushed);
}

void CResourceCacheManager::Clear()
{
    m_Textures.clear();
    m_Geometry.clear();
    m_Animations.clear();
}
