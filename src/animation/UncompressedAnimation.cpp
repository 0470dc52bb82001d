#include "animation/UncompressedAnimation.h"

namespace UncompressedAnimation
{
CCache* g_pCache = nullptr;

CCache::CCache(unsigned int items, unsigned int bytes) : m_MaxItems(items)
{
    if (g_pEngineResourceManager)
        g_pEngineResourceManager->InstallUncompressedAnimationCache(bytes, this);
}

CCache::~CCache()
{
    while (FreeLeastRecentlyUsed())
    {
    }
    if (g_pEngineResourceManager)
        g_pEngineResourceManager->RemoveUncompressedAnimationCache();
}

unsigned int CCache::AddItem(unsigned int bytes)
{
    if (!g_pEngineResourceManager)
        return 0;
    if (m_MaxItems && m_Items.size() >= m_MaxItems)
        FreeLeastRecentlyUsed();
    const t_CacheDataResHandle h = g_pEngineResourceManager->AllocCacheData(bytes, __FILE__, __LINE__);
    if (h.m_Key)
        m_Items.push_back(h);
    return h.m_Key;
}

bool CCache::FreeLeastRecentlyUsed()
{
    if (m_Items.empty())
        return false;
    const t_CacheDataResHandle h = m_Items.front();
    m_Items.pop_front();
    if (g_pEngineResourceManager)
        g_pEngineResourceManager->Free(h);
    return true;
}

void Install(unsigned int items, unsigned int bytes)
{
    Remove();
    g_pCache = new CCache(items, bytes);
}

void Remove()
{
    delete g_pCache;
    g_pCache = nullptr;
}

void Flush()
{
    while (g_pCache && g_pCache->FreeLeastRecentlyUsed())
    {
    }
}

void FreeResourcesCallback(CCache* cache)
{
    if (cache)
        cache->FreeLeastRecentlyUsed();
}
} // namespace UncompressedAnimation
