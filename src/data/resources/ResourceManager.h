// Reference-counted resource tables: one manager per kind of resource keeps a
// table of entries keyed by the CRC-32 of the cleaned file name, loads each
// file once into memory from its memory manager, and hands out handles that
// hold one reference each. The last reference unloads the object and empties
// the slot. Resources may also come packed in PAK files, each entry holding a
// reference of the PAK's own.
#pragma once

#include "base/x_stdio.h"
#include "data/resources/MemoryManager.h"
#include "data/resources/ResourceSystem.h"

#include <list>
#include <map>
#include <string>

typedef void (*ResourceStatusNotifier)(unsigned int key);
typedef void (*ResourceReadyFunction)(void* argument);

template <class T> class TResourceManager;

template <class T> class TResourceHandle
{
public:
    TResourceHandle() = default;
    // Takes a reference of its own.
    TResourceHandle(unsigned int key, TResourceManager<T>* manager) : m_Key(key), m_pManager(manager)
    {
        if (m_pManager)
            m_pManager->AddReference(m_Key);
    }
    TResourceHandle(const TResourceHandle& other) : TResourceHandle(other.m_Key, other.m_pManager) {}
    ~TResourceHandle() { Release(); }
    TResourceHandle& operator=(const TResourceHandle& other)
    {
        // The same entry again: releasing first could unload it.
        if (other.m_Key == m_Key && other.m_pManager == m_pManager)
            return *this;
        Release();
        m_Key      = other.m_Key;
        m_pManager = other.m_pManager;
        if (m_pManager)
            m_pManager->AddReference(m_Key);
        return *this;
    }

    unsigned int         GetResourceKey() const { return m_Key; }
    TResourceManager<T>* GetManager() const { return m_pManager; }
    bool                 IsLoaded() const { return m_pManager && m_pManager->IsLoaded(m_Key); }
    T*                   LookUp() const { return m_pManager ? m_pManager->LookUp(m_Key) : nullptr; }

private:
    void Release()
    {
        if (m_pManager)
            m_pManager->DelReference(m_Key);
        m_pManager = nullptr;
    }

    unsigned int         m_Key      = 0;
    TResourceManager<T>* m_pManager = nullptr;
};

template <class T> class TResourceManager
{
public:
    typedef TResourceHandle<T> Handle;

    struct CCallbackLink
    {
        unsigned int          m_Key;
        ResourceReadyFunction m_Ready;
        ResourceReadyFunction m_Fallback; // never stored
        void*                 m_Argument;
    };

    TResourceManager(CMemoryManager& memory, unsigned int reserve, ResourceLoadCallback loadCallback)
        : m_MemoryManager(memory), m_LoadCallback(loadCallback), m_DestroyObject([](T* object) { object->~T(); })
    {
        m_Entries.reserve(reserve);
    }
    TResourceManager(const TResourceManager&)            = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;
    virtual ~TResourceManager() { ReleaseAll(); }

    virtual void          HandleObjectDeletion(unsigned int) {}
    virtual CPAKFileData* LoadAndParsePAKFile(char*, unsigned int, unsigned int, unsigned char*, int)
    {
        return nullptr;
    }
    virtual T*   LookUp(unsigned int key);
    virtual void Unload(unsigned int key);
    virtual void LoadSynchronously(unsigned int key, const char* name)
    {
        ResourceSystem_ReadWholeFile(name, m_LoadCallback, HOST_KeyHandle(key));
    }

    // References and queries. Keys outside the table are ignored.
    void AddReference(unsigned int key)
    {
        if (key < m_Entries.size())
            m_Entries[key].m_RefCount++;
    }
    void DelReference(unsigned int key)
    {
        // A count never goes below zero: a surplus release changes nothing.
        if (key >= m_Entries.size() || m_Entries[key].m_RefCount == 0)
            return;
        if (--m_Entries[key].m_RefCount == 0)
            Unload(key);
    }
    bool         IsLoaded(unsigned int key) const { return key < m_Entries.size() && m_Entries[key].IsLoaded(); }
    unsigned int GetNumKeys() const { return (unsigned int)m_Entries.size(); }
    const CReferenceCountedResource* GetResourceEntry(unsigned int key) const
    {
        return key < m_Entries.size() ? &m_Entries[key] : nullptr;
    }
    unsigned int GetTotalSize() const
    {
        unsigned int total = 0;
        for (const CReferenceCountedResource& e : m_Entries)
            if (!e.IsEmpty())
                total += e.m_Size;
        return total;
    }
    bool            FindResource(const char* name) const { return ResourceSystem_FindFilename(name, m_Entries) >= 0; }
    CMemoryManager& GetMemoryManager() const { return m_MemoryManager; }
    // The file a load in flight reads, so its loader can name it when it
    // refuses the data; "" when the key is not loading.
    const char* LoadingName(unsigned int key) const
    {
        const auto it = m_LoadingNames.find(key);
        return it != m_LoadingNames.end() ? it->second.c_str() : "";
    }
    const std::list<CPAKFileData*>& GetPakList() const { return m_PakList; }
    void                            SetStatusNotifier(ResourceStatusNotifier notifier) { m_StatusNotifier = notifier; }

    // Requests.
    Handle ReserveResource(const char* name);
    Handle LoadResource(const char* name)
    {
        Handle handle = ReserveResource(name);
        Preload(handle.GetResourceKey(), name, false);
        return handle;
    }
    void Preload(unsigned int key, const char* name, bool asynchronous);
    void SetLoadedStatus(unsigned int key, unsigned int state, unsigned int size);
    void WaitForCompletion(unsigned int key);

    // Ready callbacks.
    void SetResourceCallback(const Handle& handle, ResourceReadyFunction ready, void* argument,
                             ResourceReadyFunction fallback);
    void PreserveCallback(unsigned int key, ResourceReadyFunction ready, void* argument, ResourceReadyFunction)
    {
        m_CallbackLinks.push_back(CCallbackLink{key, ready, nullptr, argument});
    }
    bool GetCallback(unsigned int key, ResourceReadyFunction* ready, void** argument, ResourceReadyFunction* fallback);
    // Drops the waiting callbacks of ARGUMENT, whose owner is going away.
    void CancelCallbacks(const void* argument)
    {
        m_CallbackLinks.remove_if([argument](const CCallbackLink& l) { return l.m_Argument == argument; });
    }

    // PAK files.
    CPAKFileData* LoadResourcePakFile(char* name, unsigned int ownerTag, unsigned char* data, int size);
    void          UnLoadResourcePakFile(unsigned int record);
    unsigned int  _RegisterPAKResource(unsigned int nameKey, void* object, CPAKFileData* pak)
    {
        CReferenceCountedResource entry{1, HOST_Addr(object), 0, nameKey, nullptr};
        return _RegisterResource(entry, pak);
    }
    unsigned int _RegisterResource(CReferenceCountedResource& entry, CPAKFileData* pak)
    {
        entry.m_pPAK = pak;
        return Store(entry);
    }
    bool _FindPAKResource(unsigned int nameKey) const { return ResourceSystem_FindKey(nameKey, m_Entries) >= 0; }

protected:
    // Unloads every resource and destroys every PAK record. Typed managers
    // call it from their own destructor, so that their object deletion runs.
    void ReleaseAll();
    // The entry goes into the first empty slot, or is appended; the table
    // grows by one entry at a time once its reserve is used.
    unsigned int               Store(const CReferenceCountedResource& entry);
    CReferenceCountedResource& Entry(unsigned int key) { return m_Entries[key]; }
    bool                       ValidKey(unsigned int key) const { return key < m_Entries.size(); }
    bool                       InPakList(const CPAKFileData* pak) const;
    void                       DestroyPak(CPAKFileData* pak);

    ResourceTable                       m_Entries;
    std::list<CPAKFileData*>            m_PakList;
    CMemoryManager&                     m_MemoryManager;
    ResourceLoadCallback                m_LoadCallback;
    ResourceStatusNotifier              m_StatusNotifier = nullptr;
    std::list<CCallbackLink>            m_CallbackLinks;
    std::map<unsigned int, std::string> m_LoadingNames;
    // Destroys an unloaded object. Set where the manager is made, the one
    // place that must see the whole of T: holders of handles (the resource
    // cache) may know T by name only.
    void (*m_DestroyObject)(T* object);
};

#include "data/resources/ResourceManager.inl"
