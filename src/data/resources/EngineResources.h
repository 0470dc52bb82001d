// The engine's one door to the resource layer: meshes, textures, skeleton
// animation, morphs, the uncompressed-animation cache and the mesh loader ask
// g_pEngineResourceManager, which routes each kind to the manager or memory
// manager that owns it. Handles are single 32-bit values: entry indices for
// the reference-counted kinds, memory keys for the others.
#pragma once

#include "base/x_types.h"

namespace UncompressedAnimation
{
class CCache;
}

class CEngineResources;
// Valid handles count through this pointer and skip counting while it is null. It has to be set
// before the first valid handle is made and stay set until the last is gone, or takes and releases
// no longer balance.
extern CEngineResources* g_pEngineResourceManager;

typedef void (*EngineReadyFunction)(void* argument);

// Memory keys: plain values their holder frees explicitly.
struct t_MorphTargetResHandle
{
    // Zero means no block, because AllocateMemory returns 0 on failure alone.
    unsigned int m_Key = 0;
};
struct t_AnimDataResHandle
{
    unsigned int m_Key = 0;
};
struct t_CacheDataResHandle
{
    unsigned int m_Key = 0;
};
struct t_MeshResHandle
{
    unsigned int m_Key = 0;
};
struct t_MeshDataResHandle
{
    unsigned int m_Key = 0;
};
// An entry index in the morph table, counted through AddRef/DelRef by hand.
struct t_MorphDataResHandle
{
    // Zero is an ordinary entry index here, unlike in the memory keys above, and there is no
    // validity flag to tell a default handle from one to entry 0.
    unsigned int m_Key = 0;
};

// Entry-index handles that count their own references through the interface.
// Constructed from a key they take a reference of their own; assignment
// releases the old entry before taking the new one.
template <int Kind> class TEngineResHandle
{
public:
    TEngineResHandle() = default;
    // The fields are set before the body runs because AddRef passes this handle on to the manager.
    // The validity flag, not the key, marks it as holding something, since key 0 can name a real
    // entry.
    explicit TEngineResHandle(unsigned int key) : m_Key(key), m_Valid(true) { AddRef(); }
    TEngineResHandle(const TEngineResHandle& other) : m_Key(other.m_Key), m_Valid(other.m_Valid) { AddRef(); }
    ~TEngineResHandle() { DelRef(); }
    TEngineResHandle& operator=(const TEngineResHandle& other)
    {
        // Releasing first could drop the last reference to the very entry about to be taken again.
        // Two separate handles to one entry need no such test: the count goes from 2 to 1 and back
        // to 2.
        if (this == &other)
            return *this;
        DelRef();
        m_Key   = other.m_Key;
        m_Valid = other.m_Valid;
        AddRef();
        return *this;
    }
    unsigned int GetKey() const { return m_Key; }
    // Tells that a key was given, not that the resource has finished loading.
    bool         IsValid() const { return m_Valid; }

private:
    // Both are defined below CEngineResources, whose full declaration their bodies need.
    void AddRef();
    void DelRef();

    unsigned int m_Key   = 0;
    bool         m_Valid = false; // a default handle holds nothing
};

// The values serve as template arguments, making three unrelated handle types so that the
// overloads below can tell an animation from a morph or a texture.
enum
{
    ENGINE_RES_ANIM,
    ENGINE_RES_MORPH,
    ENGINE_RES_TEXTURE,
};
typedef TEngineResHandle<ENGINE_RES_ANIM>    t_AnimResHandle;
typedef TEngineResHandle<ENGINE_RES_MORPH>   t_MorphResHandle;
typedef TEngineResHandle<ENGINE_RES_TEXTURE> t_TextureResHandle;

// Counted handles are passed by const reference, and AddRef must keep it so: a handle passed by
// value would be copied, and the copy constructor would call AddRef again without end.
class CEngineResources
{
public:
    // Animations.
    virtual t_AnimResHandle LoadAnim(const char* name)                                                          = 0;
    virtual const void*     GetConstPtr(const t_AnimResHandle& handle) const                                    = 0;
    virtual void*           GetPtr(const t_AnimResHandle& handle) const                                         = 0;
    virtual void SetAnimReadyCallback(const t_AnimResHandle& handle, EngineReadyFunction ready, void* argument) = 0;
    virtual int  IsAnimLoaded(const t_AnimResHandle& handle) const                                              = 0;
    // Morphs.
    virtual t_MorphResHandle LoadMorph(const char* name)                                                          = 0;
    virtual const void*      GetConstPtr(const t_MorphResHandle& handle) const                                    = 0;
    virtual void*            GetPtr(const t_MorphResHandle& handle) const                                         = 0;
    virtual void SetMorphReadyCallback(const t_MorphResHandle& handle, EngineReadyFunction ready, void* argument) = 0;
    virtual int  IsMorphLoaded(const t_MorphResHandle& handle) const                                              = 0;
    virtual int  MorphExists(const char* name) const                                                              = 0;
    virtual t_MorphTargetResHandle AllocMorphTargetsArray(int count)                                              = 0;
    virtual const void*            GetConstArrayPtr(const t_MorphTargetResHandle& handle) const                   = 0;
    virtual void*                  GetArrayPtr(const t_MorphTargetResHandle& handle) const                        = 0;
    virtual unsigned int           GetAllocSize(const t_AnimResHandle& handle) const                              = 0;
    virtual const char*            GetName(const t_AnimResHandle& handle)                                         = 0;
    virtual const char*            GetName(const t_MorphResHandle& handle)                                        = 0;
    virtual unsigned int           GetNameCRC(const t_AnimResHandle& handle)                                      = 0;
    virtual unsigned int           GetNameCRC(const t_MorphResHandle& handle)                                     = 0;
    // The handle comes in const and stays valid, so its destructor still calls DelRef after this
    // call.
    virtual void                   Free(const t_AnimResHandle& handle)                                            = 0;
    virtual void                   Free(const t_MorphResHandle& handle)                                           = 0;
    virtual void                   Free(const t_MorphTargetResHandle& handle)                                     = 0;
    // The handle stores no element count, so the caller has to keep the one it allocated with and
    // hand it back here.
    virtual void                   FreeArray(const t_MorphTargetResHandle& handle, int count)                     = 0;
    virtual void                   Free(const t_CacheDataResHandle& handle)                                       = 0;
    virtual void                   Free(const t_AnimDataResHandle& handle)                                        = 0;
    virtual void                   Free(const t_MorphDataResHandle& handle)                                       = 0;
    virtual void                   Free(const t_MeshDataResHandle& handle)                                        = 0;
    // The plain handle keeps its key after the call, so the holder has to forget it.
    virtual void                   Free(const t_MeshResHandle& handle)                                            = 0;
    // Textures.
    virtual t_TextureResHandle LoadTexture(const char* name)                           = 0;
    virtual void               SetTextureLoadedCallback(const t_TextureResHandle& handle, EngineReadyFunction ready,
                                                        void* argument)                = 0;
    virtual unsigned int       GetAllocSize(const t_TextureResHandle& handle) const    = 0;
    virtual void*              GetPtr(const t_TextureResHandle& handle) const          = 0;
    virtual int                IsTextureLoaded(const t_TextureResHandle& handle) const = 0;
    virtual int                TextureExists(const char* name) const                   = 0;
    virtual void               AddRef(const t_TextureResHandle& handle)                = 0;
    virtual void               DelRef(const t_TextureResHandle& handle)                = 0;
    // Animation key data.
    virtual t_AnimDataResHandle AllocAnimData(int count, unsigned int elementSize)         = 0;
    virtual void*               GetAnimDataPtr(const t_AnimDataResHandle& handle)          = 0;
    virtual const void*         GetConstAnimDataPtr(const t_AnimDataResHandle& handle)     = 0;
    virtual void                FreeAnimData(const t_AnimDataResHandle& handle, int count) = 0;
    // The uncompressed-animation cache's memory.
    virtual t_CacheDataResHandle AllocCacheData(unsigned int size, const char* file, int line) = 0;
    // A memory manager may move its blocks, so a pointer is good until the layout changes and is
    // then asked for again from the key.
    virtual void*                GetDataPtr(const t_CacheDataResHandle& handle)                = 0;
    // Mesh resources.
    virtual t_MeshResHandle AllocStaticMeshResource()                                                     = 0;
    virtual t_MeshResHandle AllocDynamicMeshResource()                                                    = 0;
    virtual void*           GetMeshResourcePtr(const t_MeshResHandle& handle)                             = 0;
    virtual void            InstallUncompressedAnimationCache(unsigned int                         heapSize,
                                                              const UncompressedAnimation::CCache* cache) = 0;
    virtual void            RemoveUncompressedAnimationCache()                                            = 0;
    // Reference counts of the handle classes.
    virtual void AddRef(const t_AnimResHandle& handle)      = 0;
    virtual void DelRef(const t_AnimResHandle& handle)      = 0;
    virtual void AddRef(const t_MorphResHandle& handle)     = 0;
    virtual void DelRef(const t_MorphResHandle& handle)     = 0;
    // No handle class calls this pair: the morph data handle is a plain struct, so copying or
    // dropping one leaves the count as it was.
    virtual void AddRef(const t_MorphDataResHandle& handle) = 0;
    virtual void DelRef(const t_MorphDataResHandle& handle) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile.
    ~CEngineResources() = default;
};

template <int Kind> void TEngineResHandle<Kind>::AddRef()
{
    // A default handle carries key 0, and without the m_Valid test it would count against entry 0.
    if (m_Valid && g_pEngineResourceManager)
        g_pEngineResourceManager->AddRef(*this);
}

// Leaves m_Key and m_Valid untouched, so a second call would release twice. The callers either
// overwrite the fields next or are ending the handle's life.
template <int Kind> void TEngineResHandle<Kind>::DelRef()
{
    if (m_Valid && g_pEngineResourceManager)
        g_pEngineResourceManager->DelRef(*this);
}
