// The resource cache: while enabled it holds a reference to every texture,
// geometry bundle and animation that finishes loading, so they stay resident
// after their users let go, and gives them up when resource memory runs out
// or a level's precache lists no longer name them. The game installs it
// disabled. Installing it also creates the resource memory.
#pragma once

#include "base/x_bitmap.h"
#include "data/resources/MainHeapMemMgr.h"
#include "data/resources/ResourceManager.h"

#include <vector>

class CLevel;
class CGeometryResources;
namespace Anim
{
class CSkeletonStream;
}

class CResourceCacheManager;
extern CResourceCacheManager* gResourceCacheManager;

class CResourceCacheManager
{
public:
    CResourceCacheManager(int enabled, int second) : m_Enabled(enabled), m_Second(second) {}

    static void Install(int enabled, int second);

    // The status notifiers of the three managers. The geometry and animation
    // managers stand in the layers above: each defines its own notifier
    // beside itself (render/GeometryResourceManager.cpp,
    // animation/AnimationResourceManager.cpp), through Hold.
    static void RegisterTextureResource(unsigned int key);
    static void RegisterGeometryResource(unsigned int key);
    static void RegisterAnimationResource(unsigned int key);
    // Holds a reference to MANAGER's resource KEY, once, while the cache is
    // enabled.
    template <class T>
    static void Hold(std::vector<TResourceHandle<T>>& cached, TResourceManager<T>* manager, unsigned int key)
    {
        if (!gResourceCacheManager || !gResourceCacheManager->m_Enabled || !manager)
            return;
        for (const TResourceHandle<T>& h : cached)
            if (h.GetResourceKey() == key)
                return;
        cached.push_back(TResourceHandle<T>(key, manager));
    }

    // The resource memory's out-of-memory callback.
    static void FreeSomeResourcesCallback(CMemoryManager& manager, void* user, unsigned int wanted);
    bool        FreeFirstBigEnoughResource(unsigned int wanted, unsigned int free);
    bool        FreeUnreferencedResourcesUntilDone(unsigned int wanted, unsigned int freeAtStart);

    // Whether a level's precache lists name a resource key; supplied by the
    // precache lists. Without it no resource counts as listed.
    typedef bool (*PreCacheListQuery)(CLevel* level, unsigned int key);
    static PreCacheListQuery s_DoesFileExistInAPreCacheList;
    void                     FlushAnyResourcesNotInThePreCacheLists(CLevel* level);

    // Lets go of everything the cache holds.
    void Clear();

    int                                                 m_Enabled;
    int                                                 m_Second;
    std::vector<TResourceHandle<x_bitmap>>              m_Textures;
    std::vector<TResourceHandle<CGeometryResources>>    m_Geometry;
    std::vector<TResourceHandle<Anim::CSkeletonStream>> m_Animations;
};

extern CMainHeapMemMgr* gResourceMemoryHeap;
