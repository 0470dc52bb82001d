/*
 * Ties morph streams to the shared resource loading: Install creates the global manager over the
 * resource heap, and AsyncCallback hands loaded bytes to the chunked loader.
 */
#include "animation/MorphResourceManager.h"

#include "data/resources/ChunkedLoad.h"
#include "data/resources/ResourceCacheManager.h"

CMorphResourceManager* gMorphResourceManager = nullptr;

CMorphResourceManager::CMorphResourceManager(CMemoryManager& memory)
    : TResourceManager<Morph::CMorphStream>(memory, 1000, AsyncCallback)
{
}

CMorphResourceManager::~CMorphResourceManager() { ReleaseAll(); }

void CMorphResourceManager::Install() { gMorphResourceManager = new CMorphResourceManager(*gResourceMemoryHeap); }

void CMorphResourceManager::AsyncCallback(const void* data, unsigned int bytes, void* context)
{
    // Being static, the callback reaches the manager through the global, so Install must come
    // first.
    ResourceSystem_LoadChunked(gMorphResourceManager, data, bytes, context, "Morph File");
}
