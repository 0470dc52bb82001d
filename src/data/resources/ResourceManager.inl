// The template's operations; included by ResourceManager.h only.
#pragma once

#include "base/x_printf.h"

#include <cstring>
#include <vector>

template <class T> unsigned int TResourceManager<T>::Store(const CReferenceCountedResource& entry)
{
    const int slot = ResourceSystem_FindEmptySlot(m_Entries);
    if (slot >= 0)
    {
        m_Entries[(size_t)slot] = entry;
        return (unsigned int)slot;
    }
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(m_Entries.size() + 1);
    m_Entries.push_back(entry);
    return (unsigned int)m_Entries.size() - 1;
}

template <class T> TResourceHandle<T> TResourceManager<T>::ReserveResource(const char* name)
{
    const int found = ResourceSystem_FindFilename(name, m_Entries);
    if (found >= 0)
        return Handle((unsigned int)found, this);
    const CReferenceCountedResource entry{0, RESOURCE_RESERVED, 0, ResourceSystem_NameKey(name), nullptr};
    return Handle(Store(entry), this);
}

template <class T> void TResourceManager<T>::Preload(unsigned int key, const char* name, bool asynchronous)
{
    if (!ValidKey(key))
        return;
    const unsigned int state = m_Entries[key].m_State;
    if (state != RESOURCE_EMPTY && state != RESOURCE_RESERVED)
        return;
    m_Entries[key].m_State = RESOURCE_LOADING;
    m_LoadingNames[key]    = name ? name : "";
    if (asynchronous)
        _STDIO_AsyncLoad(name, m_LoadCallback, HOST_KeyHandle(key), 0, -1);
    else
        LoadSynchronously(key, name);
}

template <class T> void TResourceManager<T>::SetLoadedStatus(unsigned int key, unsigned int state, unsigned int size)
{
    if (!ValidKey(key))
        return;
    m_Entries[key].m_State = state;
    m_Entries[key].m_Size  = size;
    m_LoadingNames.erase(key);
    if (m_StatusNotifier)
        m_StatusNotifier(key);
    ResourceReadyFunction ready    = nullptr;
    ResourceReadyFunction fallback = nullptr;
    void*                 argument = nullptr;
    while (GetCallback(key, &ready, &argument, &fallback))
        if (ready)
            ready(argument);
}

template <class T> T* TResourceManager<T>::LookUp(unsigned int key)
{
    if (!ValidKey(key))
        return nullptr;
    const CReferenceCountedResource& e = m_Entries[key];
    if (e.m_State == RESOURCE_EMPTY)
        return nullptr;
    if (e.m_pPAK)
        return HOST_Ptr<T>(e.m_State);
    if (e.m_State == RESOURCE_RESERVED)
        return nullptr;
    if (e.m_State == RESOURCE_LOADING)
    {
        WaitForCompletion(key);
        if (!m_Entries[key].IsLoaded())
            return nullptr;
    }
    return (T*)m_MemoryManager.LookUp(m_Entries[key].m_State);
}

template <class T> void TResourceManager<T>::WaitForCompletion(unsigned int key)
{
    if (!ValidKey(key) || m_Entries[key].m_State == RESOURCE_EMPTY)
        return;
    if (m_Entries[key].m_State == RESOURCE_LOADING)
        x_printf("Blocking on an async load for CRC=%x.\n", m_Entries[key].m_Key);
    while (m_Entries[key].m_State == RESOURCE_LOADING)
        _STDIO_Synchronize();
}

template <class T> void TResourceManager<T>::Unload(unsigned int key)
{
    if (!ValidKey(key))
        return;
    if (CPAKFileData* pak = m_Entries[key].m_pPAK)
    {
        HandleObjectDeletion(key);
        m_Entries[key].m_pPAK  = nullptr;
        m_Entries[key].m_State = RESOURCE_EMPTY;
        bool used              = false;
        for (const CReferenceCountedResource& e : m_Entries)
            if (e.m_pPAK == pak && e.m_RefCount != 0)
                used = true;
        if (!used)
            DestroyPak(pak);
        return;
    }
    if (m_Entries[key].m_State == RESOURCE_LOADING)
        WaitForCompletion(key);
    if (m_Entries[key].IsLoaded())
    {
        const unsigned int state  = m_Entries[key].m_State;
        T*                 object = (T*)m_MemoryManager.LookUp(state);
        HandleObjectDeletion(key);
        if (object)
            m_DestroyObject(object);
        m_MemoryManager.FreeMemory(state);
    }
    m_Entries[key].m_pPAK  = nullptr;
    m_Entries[key].m_State = RESOURCE_EMPTY;
}

template <class T>
void TResourceManager<T>::SetResourceCallback(const Handle& handle, ResourceReadyFunction ready, void* argument,
                                              ResourceReadyFunction fallback)
{
    const unsigned int key = handle.GetResourceKey();
    if (!ValidKey(key))
        return;
    const unsigned int state = m_Entries[key].m_State;
    if (state == RESOURCE_RESERVED || state == RESOURCE_LOADING)
    {
        // A link without a ready function could never be called.
        if (ready)
            PreserveCallback(key, ready, argument, fallback);
        return;
    }
    if (ready)
        ready(argument);
    else if (fallback)
        fallback(argument);
}

template <class T>
bool TResourceManager<T>::GetCallback(unsigned int key, ResourceReadyFunction* ready, void** argument,
                                      ResourceReadyFunction* fallback)
{
    for (auto it = m_CallbackLinks.begin(); it != m_CallbackLinks.end(); ++it)
    {
        if (it->m_Key != key)
            continue;
        *ready    = it->m_Ready;
        *argument = it->m_Argument;
        *fallback = nullptr;
        m_CallbackLinks.erase(it);
        return true;
    }
    return false;
}

template <class T> bool TResourceManager<T>::InPakList(const CPAKFileData* pak) const
{
    for (const CPAKFileData* p : m_PakList)
        if (p == pak)
            return true;
    return false;
}

template <class T> void TResourceManager<T>::DestroyPak(CPAKFileData* pak)
{
    m_PakList.remove(pak);
    delete pak;
}

template <class T>
CPAKFileData* TResourceManager<T>::LoadResourcePakFile(char* name, unsigned int ownerTag, unsigned char* data, int size)
{
    const char*       source = name ? name : "";
    std::vector<char> cleaned(std::strlen(source) + 1);
    ResourceSystem_CleanFileName(source, cleaned.data());
    const unsigned int nameKey = ResourceSystem_NameKey(source);
    for (CPAKFileData* pak : m_PakList)
    {
        if (pak->m_Key == nameKey)
        {
            pak->m_RefCount++;
            return pak;
        }
    }
    CPAKFileData* pak = LoadAndParsePAKFile(cleaned.data(), ownerTag, nameKey, data, size);
    if (pak)
        m_PakList.push_back(pak);
    return pak;
}

template <class T> void TResourceManager<T>::UnLoadResourcePakFile(unsigned int record)
{
    CPAKFileData* pak = HOST_Ptr<CPAKFileData>(record);
    if (!InPakList(pak))
        return;
    if (pak->m_RefCount && --pak->m_RefCount > 0)
        return;
    // Releasing the PAK's own references; the record goes with the last
    // entry that nobody else holds.
    for (unsigned int key = 0; key < m_Entries.size(); ++key)
        if (m_Entries[key].m_pPAK == pak)
            DelReference(key);
    if (!InPakList(pak))
        return;
    m_PakList.remove(pak);
    // A PAK that registered nothing, or whose entries were all released
    // already, has no entry left to take it along.
    bool used = false;
    for (const CReferenceCountedResource& e : m_Entries)
        if (e.m_pPAK == pak)
            used = true;
    if (!used)
        delete pak;
}

template <class T> void TResourceManager<T>::ReleaseAll()
{
    for (unsigned int key = 0; key < m_Entries.size(); ++key)
    {
        if (m_Entries[key].IsEmpty())
            continue;
        while (m_Entries[key].m_RefCount > 0 && !m_Entries[key].IsEmpty())
            DelReference(key);
        if (!m_Entries[key].IsEmpty())
            Unload(key);
    }
    m_CallbackLinks.clear();
    while (!m_PakList.empty())
    {
        CPAKFileData* pak = m_PakList.back();
        m_PakList.pop_back();
        delete pak;
    }
}
