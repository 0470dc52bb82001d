/*
 * Answers the engine's resource requests by passing each one to the animation, morph, texture,
 * mesh or cache memory manager that owns it. Handles carry a key: named, counted resources resolve
 * through a typed resource manager and raw blocks through a memory manager, so a key means
 * something only to the manager that issued it. A request whose manager is absent returns null,
 * zero or an empty handle, or does nothing. Install has to run before the engine goes through the
 * global pointer, and the cache calls also need InstallUncompressedAnimationCache.
 */
#include "ps2render/GameEngineResources.h"

#include "animation/AnimationResourceManager.h"
#include "animation/MorphResourceManager.h"
#include "animation/UncompressedAnimation.h"
#include "data/resources/DefraggingMemoryManager.h"
#include "data/resources/TextureResourceManager.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MeshLoader.h"
#include "ps2render/meshes/StaticMeshResource.h"

#include <cstring>
#include <new>

// Null until Install, and null again after Remove.
CEngineResources* g_pEngineResourceManager = nullptr;

namespace
{
// Goes in the file argument of AllocateMemory with a line of 0, the slots that AllocCacheData
// fills with its caller's file and line.
const char* const kTag = "GameEngineResources";

// Entry fields read under a temporary reference, so the entry cannot go
// while it is consulted.
template <class T> const CReferenceCountedResource* EntryOf(TResourceManager<T>* manager, unsigned int key)
{
    // The entry pointer is good only while the caller's TResourceHandle is in scope, so callers
    // declare that handle first and read the field before it goes.
    return manager ? manager->GetResourceEntry(key) : nullptr;
}

// The temporary handle references the resource for the length of the query and lets go on return.
// No manager counts as not loaded.
template <class T> int IsLoadedHeld(TResourceManager<T>* manager, unsigned int key)
{
    if (!manager)
        return 0;
    TResourceHandle<T> hold(key, manager);
    return hold.IsLoaded() ? 1 : 0;
}

// Wraps the raw key in a typed handle because SetResourceCallback takes one. With no manager
// nothing is registered, so ready is not called.
template <class T>
void SetReadyHeld(TResourceManager<T>* manager, unsigned int key, EngineReadyFunction ready, void* argument)
{
    if (!manager)
        return;
    TResourceHandle<T> hold(key, manager);
    manager->SetResourceCallback(hold, ready, argument, nullptr);
}

// Takes raw memory from the mesh loader's manager and builds a MeshT in it with placement new, so
// the object is released through Free with its handle and not with delete. A missing manager or a
// failed allocation gives the empty handle.
template <class MeshT> t_MeshResHandle AllocMesh()
{
    t_MeshResHandle h;
    CMemoryManager* memory = CMeshLoader::m_MemoryManager;
    if (!memory)
        return h;
    h.m_Key = memory->AllocateMemory(sizeof(MeshT), kTag, 0);
    if (!h.m_Key)
        return h;
    // Counted only once the allocation has succeeded, so a failed one adds nothing to the total.
    memory->AddToTop(sizeof(MeshT));
    // The key is not an address: LookUp has to turn it into one before the constructor can run
    // there.
    if (void* p = memory->LookUp(h.m_Key))
        new (p) MeshT;
    return h;
}
} // namespace

// Overwrites the pointer without looking at its old value, so each call needs its own Remove
// before the next.
void CGameEngineResources::Install() { g_pEngineResourceManager = new CGameEngineResources; }

void CGameEngineResources::Remove()
{
    // The downcast relies on the pointer having been set by Install; another subclass of
    // CEngineResources here would break it.
    CGameEngineResources* self = static_cast<CGameEngineResources*>(g_pEngineResourceManager);
    // The class declares no destructor that frees the cache heap, so it has to go before the
    // object does. Without an Install the pointer is null, and this step and the delete do
    // nothing.
    if (self)
        self->RemoveUncompressedAnimationCache();
    // Cleared before the delete, so the object cannot be reached through the global while it is
    // being destroyed.
    g_pEngineResourceManager = nullptr;
    delete self;
}

void CGameEngineResources::FreeResourcesCallback(CMemoryManager&, void* user, unsigned int)
{
    // user is the cache pointer that InstallUncompressedAnimationCache gave the heap; the manager
    // and the byte count are not used.
    UncompressedAnimation::FreeResourcesCallback((UncompressedAnimation::CCache*)user);
}

// Animations.
t_AnimResHandle CGameEngineResources::LoadAnim(const char* name)
{
    if (!gAnimResourceManager)
        return t_AnimResHandle();
    // Only the key passes from the manager's handle to the engine's, which keeps the manager's
    // handle type out of the interface.
    return t_AnimResHandle(gAnimResourceManager->LoadResource(name).GetResourceKey());
}

const void* CGameEngineResources::GetConstPtr(const t_AnimResHandle& h) const { return GetPtr(h); }

void* CGameEngineResources::GetPtr(const t_AnimResHandle& h) const
{
    return gAnimResourceManager ? gAnimResourceManager->LookUp(h.GetKey()) : nullptr;
}

void CGameEngineResources::SetAnimReadyCallback(const t_AnimResHandle& h, EngineReadyFunction ready, void* argument)
{
    SetReadyHeld(gAnimResourceManager, h.GetKey(), ready, argument);
}

int CGameEngineResources::IsAnimLoaded(const t_AnimResHandle& h) const
{
    return IsLoadedHeld(gAnimResourceManager, h.GetKey());
}

// Morphs.
t_MorphResHandle CGameEngineResources::LoadMorph(const char* name)
{
    if (!gMorphResourceManager)
        return t_MorphResHandle();
    return t_MorphResHandle(gMorphResourceManager->LoadResource(name).GetResourceKey());
}

const void* CGameEngineResources::GetConstPtr(const t_MorphResHandle& h) const { return GetPtr(h); }

void* CGameEngineResources::GetPtr(const t_MorphResHandle& h) const
{
    return gMorphResourceManager ? gMorphResourceManager->LookUp(h.GetKey()) : nullptr;
}

void CGameEngineResources::SetMorphReadyCallback(const t_MorphResHandle& h, EngineReadyFunction ready, void* argument)
{
    SetReadyHeld(gMorphResourceManager, h.GetKey(), ready, argument);
}

int CGameEngineResources::IsMorphLoaded(const t_MorphResHandle& h) const
{
    return IsLoadedHeld(gMorphResourceManager, h.GetKey());
}

// Gives 0 both for a name that is not found and for a missing manager, so 0 alone does not tell
// which.
int CGameEngineResources::MorphExists(const char* name) const
{
    return gMorphResourceManager && gMorphResourceManager->FindResource(name) ? 1 : 0;
}

// Allocates count 16-bit entries in the morph manager's memory and sets each to 0xFFFF, which a
// signed 16-bit read sees as -1. A count of 4 takes 8 bytes, all 0xFF; a count of zero or less
// gives the empty handle.
t_MorphTargetResHandle CGameEngineResources::AllocMorphTargetsArray(int count)
{
    t_MorphTargetResHandle h;
    if (!gMorphResourceManager || count <= 0)
        return h;
    CMemoryManager&    memory = gMorphResourceManager->GetMemoryManager();
    // Cannot wrap: the largest int doubled is 0xFFFFFFFE, which still fits 32 unsigned bits.
    const unsigned int bytes  = (unsigned int)count * 2;
    h.m_Key                   = memory.AllocateMemory(bytes, kTag, 0);
    if (!h.m_Key)
        return h;
    memory.AddToTop(bytes);
    if (void* p = memory.LookUp(h.m_Key))
        std::memset(p, 0xFF, bytes);
    return h;
}

const void* CGameEngineResources::GetConstArrayPtr(const t_MorphTargetResHandle& h) const { return GetArrayPtr(h); }

void* CGameEngineResources::GetArrayPtr(const t_MorphTargetResHandle& h) const
{
    // These keys belong to the manager's memory and not to its resource entries, hence the lookup
    // through GetMemoryManager.
    return gMorphResourceManager && h.m_Key ? gMorphResourceManager->GetMemoryManager().LookUp(h.m_Key) : nullptr;
}

unsigned int CGameEngineResources::GetAllocSize(const t_AnimResHandle& h) const
{
    if (!gAnimResourceManager)
        return 0;
    // Declared before the entry is fetched and destroyed after the return value is computed, so
    // the size is read while the reference stands.
    TResourceHandle<Anim::CSkeletonStream> hold(h.GetKey(), gAnimResourceManager);
    const CReferenceCountedResource*       e = EntryOf(gAnimResourceManager, h.GetKey());
    return e ? e->m_Size : 0;
}

// Ignores the handle and returns a string literal, which the caller must not free. The same text
// comes back for every animation, so it cannot tell two apart.
const char* CGameEngineResources::GetName(const t_AnimResHandle&) { return "Filename not saved in release builds."; }
const char* CGameEngineResources::GetName(const t_MorphResHandle&) { return "Filename not saved in release builds."; }

// Gives the m_Key stored in the entry, not the key in the handle, and 0 when there is no manager
// or no entry.
unsigned int CGameEngineResources::GetNameCRC(const t_AnimResHandle& h)
{
    if (!gAnimResourceManager)
        return 0;
    TResourceHandle<Anim::CSkeletonStream> hold(h.GetKey(), gAnimResourceManager);
    const CReferenceCountedResource*       e = EntryOf(gAnimResourceManager, h.GetKey());
    return e ? e->m_Key : 0;
}

unsigned int CGameEngineResources::GetNameCRC(const t_MorphResHandle& h)
{
    if (!gMorphResourceManager)
        return 0;
    TResourceHandle<Morph::CMorphStream> hold(h.GetKey(), gMorphResourceManager);
    const CReferenceCountedResource*     e = EntryOf(gMorphResourceManager, h.GetKey());
    return e ? e->m_Key : 0;
}

// Drops one reference, where the Free of a block handle gives the memory back directly.
void CGameEngineResources::Free(const t_AnimResHandle& h)
{
    if (gAnimResourceManager)
        gAnimResourceManager->DelReference(h.GetKey());
}

void CGameEngineResources::Free(const t_MorphResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->DelReference(h.GetKey());
}

void CGameEngineResources::Free(const t_MorphTargetResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->GetMemoryManager().FreeMemory(h.m_Key);
}

// The count is not needed, since the block is found by its key alone. A handle with a zero key is
// ignored.
void CGameEngineResources::FreeArray(const t_MorphTargetResHandle& h, int)
{
    if (h.m_Key && gMorphResourceManager)
        gMorphResourceManager->GetMemoryManager().FreeMemory(h.m_Key);
}

// After RemoveUncompressedAnimationCache the heap pointer is null, and a late free does nothing.
void CGameEngineResources::Free(const t_CacheDataResHandle& h)
{
    if (m_pCacheMemory)
        m_pCacheMemory->FreeMemory(h.m_Key);
}

void CGameEngineResources::Free(const t_AnimDataResHandle& h)
{
    if (gAnimResourceManager)
        gAnimResourceManager->GetMemoryManager().FreeMemory(h.m_Key);
}

// Morph data is a counted resource, so this drops a reference; animation and mesh data are blocks
// freed through a memory manager.
void CGameEngineResources::Free(const t_MorphDataResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->DelReference(h.m_Key);
}

void CGameEngineResources::Free(const t_MeshDataResHandle& h)
{
    if (CMeshLoader::m_MemoryManager)
        CMeshLoader::m_MemoryManager->FreeMemory(h.m_Key);
}

void CGameEngineResources::Free(const t_MeshResHandle& h)
{
    if (CMeshLoader::m_MemoryManager)
        CMeshLoader::m_MemoryManager->FreeMemory(h.m_Key);
}

// Textures.
t_TextureResHandle CGameEngineResources::LoadTexture(const char* name)
{
    if (!gTextureResourceManager)
        return t_TextureResHandle();
    return t_TextureResHandle(gTextureResourceManager->LoadResource(name).GetResourceKey());
}

void CGameEngineResources::SetTextureLoadedCallback(const t_TextureResHandle& h, EngineReadyFunction ready,
                                                    void* argument)
{
    SetReadyHeld(gTextureResourceManager, h.GetKey(), ready, argument);
}

unsigned int CGameEngineResources::GetAllocSize(const t_TextureResHandle& h) const
{
    if (!gTextureResourceManager)
        return 0;
    TResourceHandle<x_bitmap>        hold(h.GetKey(), gTextureResourceManager);
    const CReferenceCountedResource* e = EntryOf(gTextureResourceManager, h.GetKey());
    return e ? e->m_Size : 0;
}

void* CGameEngineResources::GetPtr(const t_TextureResHandle& h) const
{
    return gTextureResourceManager ? gTextureResourceManager->LookUp(h.GetKey()) : nullptr;
}

int CGameEngineResources::IsTextureLoaded(const t_TextureResHandle& h) const
{
    return IsLoadedHeld(gTextureResourceManager, h.GetKey());
}

int CGameEngineResources::TextureExists(const char* name) const
{
    return gTextureResourceManager && gTextureResourceManager->FindResource(name) ? 1 : 0;
}

void CGameEngineResources::AddRef(const t_TextureResHandle& h)
{
    if (gTextureResourceManager)
        gTextureResourceManager->AddReference(h.GetKey());
}

void CGameEngineResources::DelRef(const t_TextureResHandle& h)
{
    if (gTextureResourceManager)
        gTextureResourceManager->DelReference(h.GetKey());
}

void CGameEngineResources::Free(const t_TextureResHandle& h) { DelRef(h); }

// Animation key data: not counted in the animation's size.
t_AnimDataResHandle CGameEngineResources::AllocAnimData(int count, unsigned int elementSize)
{
    t_AnimDataResHandle h;
    // Multiplied in 64 bits because the product can pass 32: 0x10000 elements of 0x10000 bytes
    // would wrap to 0, but here make 0x100000000 and fail the 0x7FFFFFFF limit below. A count of
    // zero or less becomes 0 bytes and leaves the handle empty.
    const u64           bytes = count > 0 ? (u64)count * elementSize : 0;
    if (gAnimResourceManager && bytes && bytes <= 0x7FFFFFFF)
        h.m_Key = gAnimResourceManager->GetMemoryManager().AllocateMemory((unsigned int)bytes, kTag, 0);
    return h;
}

void* CGameEngineResources::GetAnimDataPtr(const t_AnimDataResHandle& h)
{
    return gAnimResourceManager && h.m_Key ? gAnimResourceManager->GetMemoryManager().LookUp(h.m_Key) : nullptr;
}

const void* CGameEngineResources::GetConstAnimDataPtr(const t_AnimDataResHandle& h) { return GetAnimDataPtr(h); }

void CGameEngineResources::FreeAnimData(const t_AnimDataResHandle& h, int)
{
    if (gAnimResourceManager)
        gAnimResourceManager->GetMemoryManager().FreeMemory(h.m_Key);
}

// The uncompressed-animation cache.
t_CacheDataResHandle CGameEngineResources::AllocCacheData(unsigned int size, const char* file, int line)
{
    t_CacheDataResHandle h;
    // When the heap is full this can run FreeResourcesCallback and make the cache drop an item, so
    // a pointer from GetDataPtr should not be kept across the call.
    if (m_pCacheMemory)
        h.m_Key = m_pCacheMemory->AllocateMemory(size, file, line);
    return h;
}

void* CGameEngineResources::GetDataPtr(const t_CacheDataResHandle& h)
{
    return m_pCacheMemory ? m_pCacheMemory->LookUp(h.m_Key) : nullptr;
}

// Replaces any earlier heap together with its blocks, so handles allocated from the old one must
// not be used afterwards.
void CGameEngineResources::InstallUncompressedAnimationCache(unsigned int                         heapSize,
                                                             const UncompressedAnimation::CCache* cache)
{
    delete m_pCacheMemory;
    // The callback's user argument is a plain void pointer, so the const has to be cast away here.
    m_pCacheMemory = new CDefraggingMemoryManager(heapSize, FreeResourcesCallback,
                                                  const_cast<UncompressedAnimation::CCache*>(cache), false);
}

void CGameEngineResources::RemoveUncompressedAnimationCache()
{
    delete m_pCacheMemory;
    // The null tells the other cache methods that there is no heap, and makes a second removal do
    // nothing.
    m_pCacheMemory = nullptr;
}

// Mesh resources, counted in a geometry load in progress.
t_MeshResHandle CGameEngineResources::AllocStaticMeshResource() { return AllocMesh<CStaticMeshResource>(); }
t_MeshResHandle CGameEngineResources::AllocDynamicMeshResource() { return AllocMesh<CDynamicMeshResource>(); }

// Static and dynamic meshes share one handle type, so the caller must remember which it allocated
// and cast the result to match.
void* CGameEngineResources::GetMeshResourcePtr(const t_MeshResHandle& h)
{
    return CMeshLoader::m_MemoryManager && h.m_Key ? CMeshLoader::m_MemoryManager->LookUp(h.m_Key) : nullptr;
}

// Reference counts of the handle classes.
void CGameEngineResources::AddRef(const t_AnimResHandle& h)
{
    if (gAnimResourceManager)
        gAnimResourceManager->AddReference(h.GetKey());
}

// Has the same effect as Free on this handle type, so an AddRef is balanced by one or the other,
// not both.
void CGameEngineResources::DelRef(const t_AnimResHandle& h)
{
    if (gAnimResourceManager)
        gAnimResourceManager->DelReference(h.GetKey());
}

void CGameEngineResources::AddRef(const t_MorphResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->AddReference(h.GetKey());
}

void CGameEngineResources::DelRef(const t_MorphResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->DelReference(h.GetKey());
}

// Counts through the same manager as t_MorphResHandle, so the two handle types share one count for
// a given key.
void CGameEngineResources::AddRef(const t_MorphDataResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->AddReference(h.m_Key);
}

void CGameEngineResources::DelRef(const t_MorphDataResHandle& h)
{
    if (gMorphResourceManager)
        gMorphResourceManager->DelReference(h.m_Key);
}
