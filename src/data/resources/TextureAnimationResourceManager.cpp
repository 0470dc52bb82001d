/*
 * Loads texture-animation files as plain bytes into blocks of the memory manager and looks them up
 * by name. A load allocates a block, reads the file straight into it and reports the block's key
 * and size through SetLoadedStatus. Look-up tries this manager's own table first and then the
 * texture table with the same name key, because records packed in texture PAKs are kept there.
 */
#include "data/resources/TextureAnimationResourceManager.h"

#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureResourceManager.h"

CTextureAnimationResourceManager* gTextureAnimationResourceManager = nullptr;

CTextureAnimationResourceManager::CTextureAnimationResourceManager(CMemoryManager& memory)
    : TResourceManager<unsigned int>(memory, 2000, AsyncCallback)
{
}

CTextureAnimationResourceManager::~CTextureAnimationResourceManager() { ReleaseAll(); }

void CTextureAnimationResourceManager::Install()
{
    gTextureAnimationResourceManager = new CTextureAnimationResourceManager(*gResourceMemoryHeap);
}

void CTextureAnimationResourceManager::LoadSynchronously(unsigned int key, const char* name)
{
    CMemoryManager& memory = GetMemoryManager();
    unsigned int*   file   = _STDIO_Open(name, "rb");
    const int       length = file ? _STDIO_FileLength(file) : -1;
    // A file that cannot be read ends as a loaded empty record, never stuck
    // loading: a later look-up would wait for it for ever.
    unsigned int block = 0;
    unsigned int size  = 0;
    if (length > 0)
    {
        block = memory.AllocateMemory((unsigned int)length, nullptr, 0);
        u8* p = block ? (u8*)memory.LookUp(block) : nullptr;
        // Only a read of the full length counts; after a short one the block is given back and the
        // record ends loaded with block 0 and size 0.
        if (p && _STDIO_Read(file, p, length) == length)
        {
            size = (unsigned int)length;
            memory.AddToTop(size);
        }
        else if (block)
        {
            memory.FreeMemory(block);
            block = 0;
        }
    }
    if (file)
        _STDIO_Close(file);
    SetLoadedStatus(key, block, size);
}

unsigned int CTextureAnimationResourceManager::GetResourceMemory(const char* name) const
{
    const unsigned int nameKey = ResourceSystem_NameKey(name);
    const int          found   = ResourceSystem_FindKey(nameKey, m_Entries);
    if (found >= 0)
        return m_Entries[(size_t)found].m_State;
    // The texture table may answer with the address of a record inside a PAK, where an entry
    // loaded here holds a memory key.
    return gTextureResourceManager ? gTextureResourceManager->GetResourceMemory(nameKey) : 0;
}
