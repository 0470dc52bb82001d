/*
 * Turns file names into keys, finds entries in a manager's table by key, and reads whole files for
 * a loader's callback. A name is cleaned and then hashed, so look-ups compare 32-bit keys and not
 * text, and two names that clean to the same string share a key. The table searches are linear and
 * leave the table unchanged. The whole-file reader borrows its buffer from the scratch stack or
 * the heap and takes it back once the callback returns.
 */
#include "data/resources/ResourceSystem.h"

#include "base/x_crc32.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/TreeFileManager.h"
#include "engine/gfx/SMEM.h"

#include <cstring>

ResourceWarningCallback s_ResourceWarningCallback = nullptr;

namespace
{
// Scratch memory always left free by file reads.
const int kScratchReserve = 153600;
const int kCleanBuffer    = 1024;
} // namespace

void ResourceSystem_CleanFileName(const char* name, char* cleaned) { CTreeFileManager::CleanFileName(name, cleaned); }

unsigned int ResourceSystem_NameKey(const char* name)
{
    if (!name)
        name = "";
    // Cleaning never lengthens a name: names longer than the usual buffer
    // get one of their own instead of overrunning it.
    const size_t length = std::strlen(name);
    char         local[kCleanBuffer];
    char*        cleaned = length < sizeof(local) ? local : new char[length + 1];
    CTreeFileManager::CleanFileName(name, cleaned);
    const unsigned int key = x_crc32((const unsigned char*)cleaned, (unsigned int)std::strlen(cleaned), 0);
    if (cleaned != local)
        delete[] cleaned;
    return key;
}

int ResourceSystem_FindKey(unsigned int key, const ResourceTable& table)
{
    // Empty slots are passed over even when their key matches: the key counts only while the slot
    // is in use.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].IsEmpty() && table[i].m_Key == key)
            return (int)i;
    return -1;
}

int ResourceSystem_FindFilename(const char* name, const ResourceTable& table)
{
    if (table.empty())
        return -1;
    return ResourceSystem_FindKey(ResourceSystem_NameKey(name), table);
}

int ResourceSystem_FindEmptySlot(const ResourceTable& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].IsEmpty())
            return (int)i;
    return -1;
}

void ResourceSystem_SetWarningCallback(ResourceWarningCallback callback) { s_ResourceWarningCallback = callback; }

void DebugErrorMsg(const char*, ...) {}

void ResourceSystem_WarnIfEmpty(const char* kind, const char* name)
{
    unsigned int* file = name && *name ? _STDIO_Open(name, "rb") : nullptr;
    if (!file)
        return;
    const int length = _STDIO_FileLength(file);
    _STDIO_Close(file);
    if (length == 0)
        x_DataWarning("%s %s is empty", kind, name);
}

void ResourceSystem_ReadWholeFile(const char* name, ResourceLoadCallback callback, void* context)
{
    unsigned int* file = _STDIO_Open(name, "rb");
    if (!file)
    {
        callback(nullptr, 0, context);
        return;
    }
    const int length = _STDIO_FileLength(file);
    if (length < 0)
    {
        _STDIO_Close(file);
        callback(nullptr, 0, context);
        return;
    }
    // Pushed whichever buffer is used, so the pop at the end is due on the heap path too.
    const int free   = SMEM_StackPushMarker();
    u8*       buffer = nullptr;
    // With 200000 bytes free, 46400 may be used: a 40000-byte file goes on the stack, a 50000-byte
    // one on the heap.
    bool      onHeap = free - kScratchReserve < length;
    if (!onHeap)
    {
        buffer = (u8*)SMEM_StackAlloc((length + 31) & ~31);
        onHeap = buffer == nullptr;
    }
    if (onHeap)
        buffer = new u8[length ? length : 1];
    int got = length ? _STDIO_Read(file, buffer, length) : 0;
    _STDIO_Close(file);
    if (got < 0)
        got = 0;
    // The data live only for this call, so a callback that needs them later must copy them. A
    // failed read arrives as a non-null buffer with 0 bytes.
    callback(buffer, (unsigned int)got, context);
    if (onHeap)
        delete[] buffer;
    SMEM_StackPopToMarker();
}
