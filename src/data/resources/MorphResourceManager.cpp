/*
 * Builds a CMorphStream in resource memory from a morph file's bytes and hands the block and its
 * counted size to the table; Install dereferences gResourceMemoryHeap, so that heap has to exist
 * first.
 */
#include "data/resources/MorphResourceManager.h"

#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"

#include <new>

CMorphResourceManager* gMorphResourceManager = nullptr;

CMorphResourceManager::CMorphResourceManager(CMemoryManager& memory)
    : TResourceManager<Morph::CMorphStream>(memory, 1000, AsyncCallback)
{
}

CMorphResourceManager::~CMorphResourceManager() { ReleaseAll(); }

void CMorphResourceManager::Install() { gMorphResourceManager = new CMorphResourceManager(*gResourceMemoryHeap); }

void CMorphResourceManager::AsyncCallback(const void* data, unsigned int bytes, void* context)
{
    CMorphResourceManager* self = gMorphResourceManager;
    if (!self)
        return;
    CMemoryManager&    memory = self->GetMemoryManager();
    const unsigned int key    = (unsigned int)(uintptr_t)context;
    // Opens a counter for this one resource; the PopSize at the end must be reached on each path
    // past here, or later totals land on the wrong counter.
    memory.PushSize(0);
    const unsigned int block = memory.AllocateMemory(sizeof(Morph::CMorphStream), nullptr, 0);
    void*              p     = block ? memory.LookUp(block) : nullptr;
    if (p)
    {
        memory.AddToTop(sizeof(Morph::CMorphStream));
        Morph::CMorphStream* stream = new (p) Morph::CMorphStream;
        if (data)
        {
            Iff       iff;
            // With zero bytes, data goes to the overload that takes a string instead of a buffer.
            const int opened = bytes ? iff.open("Morph File", data, (int)bytes) : iff.open((const char*)data, 0);
            if (opened)
                stream->Load(iff);
            iff.close();
        }
    }
    self->SetLoadedStatus(key, block, memory.PopSize());
}
