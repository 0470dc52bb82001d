/*
 * Installs the resource managers and later removes them in largely the reverse order. Each global
 * pointer is cleared after its delete, so a second removal finds nulls and does no harm.
 */
#include "ps2render/ResourceManagers.h"

#include "animation/AnimationResourceManager.h"
#include "animation/MorphResourceManager.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureAnimationResourceManager.h"
#include "data/resources/TextureResourceManager.h"
#include "ps2render/meshes/MeshLoader.h"
#include "render/GeometryResourceManager.h"

void InstallResourceManagers()
{
    CResourceCacheManager::Install(0, 0);
    CAnimationResourceManager::Install();
    CMorphResourceManager::Install();
    CTextureResourceManager::Install();
    CGeometryResourceManager::Install();
    CTextureAnimationResourceManager::Install();
    CMeshLoader::Install();
}

void RemoveResourceManagers()
{
    // Emptied while the typed managers still exist; the cache object itself is deleted only after
    // them.
    if (gResourceCacheManager)
        gResourceCacheManager->Clear();
    delete gTextureAnimationResourceManager;
    gTextureAnimationResourceManager = nullptr;
    delete gGeometryResourceManager;
    gGeometryResourceManager     = nullptr;
    // Only the loader's pointer is dropped here; nothing is deleted through it.
    CMeshLoader::m_MemoryManager = nullptr;
    delete gTextureResourceManager;
    gTextureResourceManager = nullptr;
    delete gMorphResourceManager;
    gMorphResourceManager = nullptr;
    delete gAnimResourceManager;
    gAnimResourceManager = nullptr;
    delete gResourceCacheManager;
    gResourceCacheManager = nullptr;
    // The heap goes last, once the cache and the typed managers are gone.
    delete gResourceMemoryHeap;
    gResourceMemoryHeap = nullptr;
}
