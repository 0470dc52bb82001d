// The game's engine resource interface: routes each request of the engine
// code to the typed manager or memory manager that owns that kind, and owns
// the uncompressed-animation cache's memory.
#pragma once

#include "data/resources/EngineResources.h"

// Declares the object behind g_pEngineResourceManager, through which engine code reaches
// animations, morphs, textures, meshes and cache blocks. A named resource is loaded to a handle,
// watched with a ready callback or an is-loaded query, and resolved to a pointer; an anonymous
// block goes from an Alloc call to a pointer getter to a free. The handle's type picks the
// overload, and so decides which manager is asked.
class CDefraggingMemoryManager;
class CMemoryManager;

class CGameEngineResources final : public CEngineResources
{
public:
    static void Install();
    // Also frees the cache heap, so cache handles and pointers end here.
    static void Remove();
    // The cache memory's out-of-memory callback: the cache throws away its
    // least recently used item.
    static void FreeResourcesCallback(CMemoryManager& manager, void* user, unsigned int bytes);

    // The handle can come back before the data is there; IsAnimLoaded or the ready callback tells
    // when it is.
    t_AnimResHandle LoadAnim(const char* name) override;
    const void*     GetConstPtr(const t_AnimResHandle& handle) const override;
    void*           GetPtr(const t_AnimResHandle& handle) const override;
    void SetAnimReadyCallback(const t_AnimResHandle& handle, EngineReadyFunction ready, void* argument) override;
    int  IsAnimLoaded(const t_AnimResHandle& handle) const override;
    t_MorphResHandle LoadMorph(const char* name) override;
    const void*      GetConstPtr(const t_MorphResHandle& handle) const override;
    void*            GetPtr(const t_MorphResHandle& handle) const override;
    void SetMorphReadyCallback(const t_MorphResHandle& handle, EngineReadyFunction ready, void* argument) override;
    int  IsMorphLoaded(const t_MorphResHandle& handle) const override;
    int  MorphExists(const char* name) const override;
    // Entries are 16 bits wide and start as 0xFFFF.
    t_MorphTargetResHandle AllocMorphTargetsArray(int count) override;
    const void*            GetConstArrayPtr(const t_MorphTargetResHandle& handle) const override;
    void*                  GetArrayPtr(const t_MorphTargetResHandle& handle) const override;
    unsigned int           GetAllocSize(const t_AnimResHandle& handle) const override;
    const char*            GetName(const t_AnimResHandle& handle) override;
    const char*            GetName(const t_MorphResHandle& handle) override;
    unsigned int           GetNameCRC(const t_AnimResHandle& handle) override;
    unsigned int           GetNameCRC(const t_MorphResHandle& handle) override;
    void                   Free(const t_AnimResHandle& handle) override;
    void                   Free(const t_MorphResHandle& handle) override;
    void                   Free(const t_MorphTargetResHandle& handle) override;
    // count is not used; the key finds the block.
    void                   FreeArray(const t_MorphTargetResHandle& handle, int count) override;
    void                   Free(const t_CacheDataResHandle& handle) override;
    void                   Free(const t_AnimDataResHandle& handle) override;
    void                   Free(const t_MorphDataResHandle& handle) override;
    void                   Free(const t_MeshDataResHandle& handle) override;
    void                   Free(const t_MeshResHandle& handle) override;
    t_TextureResHandle     LoadTexture(const char* name) override;
    void SetTextureLoadedCallback(const t_TextureResHandle& handle, EngineReadyFunction ready, void* argument) override;
    unsigned int         GetAllocSize(const t_TextureResHandle& handle) const override;
    void*                GetPtr(const t_TextureResHandle& handle) const override;
    int                  IsTextureLoaded(const t_TextureResHandle& handle) const override;
    int                  TextureExists(const char* name) const override;
    void                 AddRef(const t_TextureResHandle& handle) override;
    void                 DelRef(const t_TextureResHandle& handle) override;
    // Gives an empty handle when the total is zero or over 0x7FFFFFFF bytes. The memory is not
    // filled here, so the caller writes it before reading.
    t_AnimDataResHandle  AllocAnimData(int count, unsigned int elementSize) override;
    void*                GetAnimDataPtr(const t_AnimDataResHandle& handle) override;
    const void*          GetConstAnimDataPtr(const t_AnimDataResHandle& handle) override;
    void                 FreeAnimData(const t_AnimDataResHandle& handle, int count) override;
    // file and line go on to the memory manager with the request.
    t_CacheDataResHandle AllocCacheData(unsigned int size, const char* file, int line) override;
    // Null while no cache heap is installed.
    void*                GetDataPtr(const t_CacheDataResHandle& handle) override;
    // The mesh is constructed in its block before the handle is returned, so the caller does not
    // construct it again.
    t_MeshResHandle      AllocStaticMeshResource() override;
    t_MeshResHandle      AllocDynamicMeshResource() override;
    void*                GetMeshResourcePtr(const t_MeshResHandle& handle) override;
    // The heap keeps the cache pointer for its out-of-memory callback, so the cache must live as
    // long as the heap.
    void InstallUncompressedAnimationCache(unsigned int heapSize, const UncompressedAnimation::CCache* cache) override;
    void RemoveUncompressedAnimationCache() override;
    void AddRef(const t_AnimResHandle& handle) override;
    void DelRef(const t_AnimResHandle& handle) override;
    void AddRef(const t_MorphResHandle& handle) override;
    void DelRef(const t_MorphResHandle& handle) override;
    void AddRef(const t_MorphDataResHandle& handle) override;
    void DelRef(const t_MorphDataResHandle& handle) override;
    // The one Free here not marked override; it drops a reference just as DelRef does.
    void Free(const t_TextureResHandle& handle);

    // The object keeps ownership, so the caller must not delete the result, nor hold it past a
    // reinstall or removal.
    CDefraggingMemoryManager* GetCacheMemory() const { return m_pCacheMemory; }

private:
    // Owned. Created in InstallUncompressedAnimationCache, and deleted there on replacement or in
    // RemoveUncompressedAnimationCache.
    CDefraggingMemoryManager* m_pCacheMemory = nullptr;
};
