// The load callback shared by resources read from one chunked file: the
// object is built empty in the manager's memory, then loaded from the file's
// bytes, or, when the byte count is 0, from the file that DATA names. A file
// that could not be read (no data) leaves the empty object, loaded.
#pragma once

#include "base/Iff.h"
#include "base/x_printf.h"
#include "data/resources/ResourceManager.h"
#include "data/resources/ResourceSystem.h"

#include <new>

template <class T>
void ResourceSystem_LoadChunked(TResourceManager<T>* manager, const void* data, unsigned int bytes, void* context,
                                const char* readerName)
{
    if (!manager)
        return;
    CMemoryManager& memory = manager->GetMemoryManager();
    memory.PushSize(0);
    const unsigned int block = memory.AllocateMemory(sizeof(T), nullptr, 0);
    if (void* p = block ? memory.LookUp(block) : nullptr)
    {
        memory.AddToTop(sizeof(T));
        T*  object = new (p) T;
        Iff iff;
        // The loader's refusals name the file, where the load knows it.
        const char* name = manager->LoadingName(HOST_HandleKey(context));
        if (!*name)
            name = bytes ? readerName : (const char*)data;
        if (data && (bytes ? iff.open(name, data, (int)bytes) : iff.open((const char*)data, 0)))
            object->Load(iff);
        else if (data)
            x_DataWarning("%s: %s is not a chunked file", readerName, name);
        else
            ResourceSystem_WarnIfEmpty(readerName, name);
        iff.close();
    }
    manager->SetLoadedStatus(HOST_HandleKey(context), block, memory.PopSize());
}
