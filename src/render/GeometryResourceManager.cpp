/*
 * Turns geometry file names into shared bundles. LoadResources reserves an entry for the expanded
 * name, parks the caller's options under its key and either runs AsyncCallback directly or hands
 * the load to Preload. AsyncCallback builds the bundle in the manager's memory, takes the options
 * back and reads the file's forms. The entry is marked loaded by MeshIsDoneCallback once the first
 * mesh is ready, or directly when there is none. The static callbacks reach the manager through
 * the global that Install sets, and do nothing while it is null.
 */
#include "render/GeometryResourceManager.h"

#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/GameServices.h"
#include "data/resources/ResourceCacheManager.h"
#include "render/GeometryResourceServices.h"
#include "render/MeshResource.h"
#include "render/SplittingPlanes.h"

#include <new>
#include <string>

CGeometryResourceManager* gGeometryResourceManager = nullptr;

CGeometryResourceManager::CGeometryResourceManager(CMemoryManager& memory)
    : TResourceManager<CGeometryResources>(memory, 1000, AsyncCallback)
{
}

CGeometryResourceManager::~CGeometryResourceManager() { ReleaseAll(); }

void CGeometryResourceManager::Install()
{
    gGeometryResourceManager = new CGeometryResourceManager(*gResourceMemoryHeap);
    GeometryResourceServices::SetMeshMemory(&gGeometryResourceManager->GetMemoryManager());
    gGeometryResourceManager->SetStatusNotifier(CResourceCacheManager::RegisterGeometryResource);
}

void CResourceCacheManager::RegisterGeometryResource(unsigned int key)
{
    if (gResourceCacheManager)
        Hold(gResourceCacheManager->m_Geometry, gGeometryResourceManager, key);
}

void CGeometryResourceManager::_PreserveArgs(unsigned int key, int meshOption, signed char meshByteOption,
                                             int collisionOption)
{
    // The first request's options win: a second call for a key still in the list changes nothing,
    // so a key has at most one link.
    for (const CArgsLink& a : m_PendingArgs)
        if (a.m_Key == key)
            return;
    CArgsLink link;
    link.m_Key             = key;
    link.m_MeshOption      = meshOption;
    link.m_CollisionOption = collisionOption;
    link.m_MeshByteOption  = meshByteOption;
    m_PendingArgs.push_back(link);
}

// Copies the link out and erases it, so one set of options serves one read. Returning right after
// the erase keeps the dead iterator from being advanced. On false, out is untouched.
bool CGeometryResourceManager::_FindArgs(unsigned int key, CArgsLink& out)
{
    for (auto it = m_PendingArgs.begin(); it != m_PendingArgs.end(); ++it)
    {
        if (it->m_Key == key)
        {
            out = *it;
            m_PendingArgs.erase(it);
            return true;
        }
    }
    return false;
}

CGeometryResourceManager::Handle CGeometryResourceManager::LoadResources(const char* name, int meshOption,
                                                                         signed char meshByteOption,
                                                                         int collisionOption, bool asynchronous)
{
    // The expanded name lives in a buffer the next expansion overwrites.
    const char*        expanded = GameServices::DataFileName(name ? name : "");
    const std::string  file(expanded ? expanded : "");
    Handle             handle = ReserveResource(file.c_str());
    const unsigned int key    = handle.GetResourceKey();
    // Only a call that finds the entry still reserved starts a load. Otherwise the caller gets the
    // handle alone and its options are not looked at.
    if (Entry(key).m_State == RESOURCE_RESERVED)
    {
        _PreserveArgs(key, meshOption, meshByteOption, collisionOption);
        if (meshOption)
        {
            // Set before the call because AsyncCallback may mark the entry loaded before it
            // returns; set afterwards, this would put a finished entry back to loading.
            Entry(key).m_State = RESOURCE_LOADING;
            // A byte count of 0 tells AsyncCallback that the data is a path to open, not a file
            // image; the key travels in the context pointer.
            AsyncCallback(file.c_str(), 0, HOST_KeyHandle(key));
        }
        else
            Preload(key, file.c_str(), asynchronous);
    }
    return handle;
}

CMeshResource* CGeometryResourceManager::LoadMesh(Iff* iff, int meshOption, signed char meshByteOption)
{
    unsigned int size = 0;
    return GeometryResourceServices::LoadMesh(iff, meshOption, meshByteOption, &size);
}

void CGeometryResourceManager::MeshIsDoneCallback(unsigned int key, unsigned int memoryKey, unsigned int size)
{
    if (gGeometryResourceManager)
        gGeometryResourceManager->SetLoadedStatus(key, memoryKey, size);
}

void CGeometryResourceManager::AsyncCallback(const void* data, unsigned int bytes, void* context)
{
    CGeometryResourceManager* self = gGeometryResourceManager;
    if (!self)
        return;
    CMemoryManager&    memory = self->GetMemoryManager();
    const unsigned int key    = HOST_HandleKey(context);
    // Opens the size count that PopSize closes; both ways out below have to pop it, or the two
    // would no longer pair up.
    memory.PushSize(0);
    const unsigned int  block = memory.AllocateMemory(sizeof(CGeometryResources), nullptr, 0);
    void*               p     = block ? memory.LookUp(block) : nullptr;
    CGeometryResources* g     = nullptr;
    if (p)
    {
        memory.AddToTop(sizeof(CGeometryResources));
        g = new (p) CGeometryResources;
    }
    // A failed read still sets the loaded status, with an empty bundle or with block 0 when no
    // memory was had, so the entry does not wait for ever.
    if (!g || !data)
    {
        self->SetLoadedStatus(key, block, memory.PopSize());
        return;
    }
    Iff       iff;
    const int opened = bytes ? iff.open("NewGeometry", data, (int)bytes) : iff.open((const char*)data, 0);
    if (opened && iff.seekForm("FILE", 0))
    {
        CArgsLink args;
        self->_FindArgs(key, args);
        u32 count = 1;
        if (iff.seekForm("MMSH", 0))
        {
            if (iff.seekChunk("INFO", 0))
            {
                iff.readMisc(count);
                iff.exitChunk();
            }
            // The skeleton enters its own form; a refused one is dropped.
            g->m_pSkeleton = new Anim::CSkeleton;
            if (!g->m_pSkeleton->Load(iff))
            {
                delete g->m_pSkeleton;
                g->m_pSkeleton = nullptr;
            }
            iff.exitForm();
        }
        // A count of 0 becomes 1 so that the array has a slot 0, which the end of this function
        // reads.
        if (count == 0)
            count = 1;
        // A mesh object takes at most MAX_MESHES meshes: a larger count is a
        // damaged file, whose meshes are not read.
        const bool refused = count > (u32)CGeometryResources::MAX_MESHES;
        if (refused)
            GameServices::LogWarning("Geometry file '%s' gives %u meshes, more than the %d a mesh takes: its meshes "
                                     "are not read\n",
                                     bytes ? "NewGeometry" : (const char*)data, (unsigned)count,
                                     (int)CGeometryResources::MAX_MESHES);
        g->m_MeshCount = refused ? 0 : (int)count;
        // The empty parentheses null the slots: a count of 3 with two MESH forms leaves slot 2
        // null, which the bundle's destructor and CreateObject both accept.
        g->m_pMeshes   = refused ? nullptr : new CMeshResource*[count]();
        u32 index      = 0;
        // A damaged node table may chain its forms in a circle: no file holds
        // more forms than nodes.
        for (bool more = !refused && iff.seekFirstForm("MESH", 0); more && index <= (u32)iff.GetNodeCount();
             more      = iff.seekNextForm("MESH", 0))
        {
            CMeshResource* mesh = LoadMesh(&iff, args.m_MeshOption, args.m_MeshByteOption);
            iff.exitForm();
            // Meshes beyond the count are freed, never written over the last slot.
            if (index < count)
                g->m_pMeshes[index] = mesh;
            else
                delete mesh;
            // Freed meshes count too, which keeps the loop's bound on forms working: with a count
            // of 2, a third mesh is deleted and index still becomes 3.
            index++;
        }
        if (iff.seekFirstForm("COLL", 0))
        {
            if (args.m_CollisionOption)
                g->m_pCollision = GeometryResourceServices::LoadCollision(iff);
            iff.exitForm();
        }
        if (iff.seekFirstForm("SPLN", 0))
        {
            g->m_pSplittingPlanes = CSplittingPlanes::Load(&iff);
            iff.exitForm();
        }
    }
    iff.close();
    const unsigned int total = memory.PopSize();
    // Slot 0 alone decides when the bundle is ready. Its callback gets the block and total because
    // SetLoadedStatus needs them later; a bundle without that mesh, as after a failed open or a
    // refused count, is reported here.
    if (g->m_pMeshes && g->m_pMeshes[0])
        g->m_pMeshes[0]->SetReadyCallback(MeshIsDoneCallback, key, block, total);
    else
        self->SetLoadedStatus(key, block, total);
}
