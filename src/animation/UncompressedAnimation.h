// The uncompressed-animation cache: decoded animation blocks kept in a
// defragmenting memory of their own, least recently used thrown away first
// when that memory runs out. The least the resource layer needs: install,
// items allocated through the engine interface, and the eviction callback.
#pragma once

#include "data/resources/EngineResources.h"

#include <list>

namespace UncompressedAnimation
{
class CCache
{
public:
    CCache(unsigned int items, unsigned int bytes);
    ~CCache();
    CCache(const CCache&)            = delete;
    CCache& operator=(const CCache&) = delete;

    // A new item of BYTES (most recently used); the oldest goes first when
    // the items are all taken. 0 when no memory could be found.
    unsigned int AddItem(unsigned int bytes);
    // Throws away the least recently used item; false when there is none.
    bool                                   FreeLeastRecentlyUsed();
    unsigned int                           GetNumItems() const { return (unsigned int)m_Items.size(); }
    const std::list<t_CacheDataResHandle>& GetItems() const { return m_Items; }

private:
    unsigned int                    m_MaxItems;
    std::list<t_CacheDataResHandle> m_Items; // oldest first
};

extern CCache* g_pCache;

// Creates the cache, which installs its memory through the engine interface.
void Install(unsigned int items, unsigned int bytes);
void Remove();
// Throws every cached item away.
void Flush();
void FreeResourcesCallback(CCache* cache);
} // namespace UncompressedAnimation
