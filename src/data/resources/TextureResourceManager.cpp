/*
 * Brings stored bitmaps into memory, from single files or from PAK archives, and registers them
 * with texture memory. A single file gets a block of its own in the memory manager; a file that
 * fails its checks still ends as a loaded, empty bitmap. A PAK is read into one buffer whose
 * entries are fixed up and used where they lie, so they live exactly as long as the PAK record.
 * PAK release is deferred: records wait in a queue until FlushPakFiles finds no entry of theirs
 * referenced. Before an object goes, HandleObjectDeletion takes its bitmap out of texture memory.
 */
#include "data/resources/TextureResourceManager.h"

#include "base/x_memory.h"
#include "base/x_printf.h"
#include "data/TreeFile.h"
#include "data/resources/PakManager.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/ResourceSystem.h"
#include "engine/gfx/PS2_VRAM.h"

#include <cstring>

CTextureResourceManager* gTextureResourceManager = nullptr;

namespace
{
const unsigned int kTableReserve = 2000;
const unsigned int kEmptyBitmap  = sizeof(x_bitmap);

// Copies the bytes instead of casting the pointer, so the address need not be aligned; the word is
// taken in the machine's own byte order.
u32 ReadLE32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Whether a PAK entry holds a whole stored image whose pixel data start PAD
// bytes after the header: the image check reads the header and the mip
// table, so it is shown them as they will lie.
bool PakImageFits(const u8* p, u32 length, u32 pad)
{
    if (length < kEmptyBitmap + pad)
        return false;
    // The pixel data may start a few bytes after the header, but the check expects them right
    // behind it. The probe closes that gap: with a 1000-byte entry and a pad of 12, the header and
    // the start of what follows byte 44 are joined, and the check is told of 988 bytes.
    u8        probe[kEmptyBitmap + 16 * sizeof(x_bitmap_mip)];
    const u32 after = length - kEmptyBitmap - pad;
    const u32 table = after < sizeof(probe) - kEmptyBitmap ? after : (u32)(sizeof(probe) - kEmptyBitmap);
    std::memcpy(probe, p, kEmptyBitmap);
    std::memcpy(probe + kEmptyBitmap, p + kEmptyBitmap + pad, table);
    return x_bitmap::CheckStoredImage(probe, (s32)(length - pad)) != 0;
}
} // namespace

bool CTextureResourceManager::CTexturePAKFileData::AllocateMemory(unsigned int size)
{
    // A block that already exists is kept as it is, whatever size is asked for; FreeMemory must
    // come first to get a new one.
    if (!m_pData)
    {
        // An empty PAK still gets one byte, so a null m_pData means only that nothing was
        // allocated, while m_Size stays 0.
        m_pData = new u8[size ? size : 1];
        m_Size  = size;
    }
    return m_pData != nullptr;
}

void CTextureResourceManager::CTexturePAKFileData::FreeMemory()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_Size  = 0;
}

bool ResourceSystem_ObtainPakData(CPAKFileData& pak, const char* cleanedName, const unsigned char* data, int size)
{
    if (data)
    {
        if (size < 0 || !pak.AllocateMemory((unsigned int)size))
        {
            x_printf("PAK file memory allocation error\n");
            x_malloc_LogTag_Reset();
            return false;
        }
        // The caller keeps its own data: the record works on this copy, which the PAK parsers may
        // alter in place.
        if (size)
            std::memcpy(pak.m_pData, data, (size_t)size);
        return true;
    }
    unsigned int* file = _STDIO_Open(cleanedName, "rb");
    if (!file)
        return false;
    const int length = _STDIO_FileLength(file);
    // Starting at -1 makes a failed allocation differ from any valid length, so it ends in the
    // read error below, while an empty file gives 0 and 0 and succeeds.
    int       got    = -1;
    if (length >= 0 && pak.AllocateMemory((unsigned int)length))
        got = length ? _STDIO_Read(file, pak.m_pData, length) : 0;
    _STDIO_Close(file);
    if (got != length)
    {
        x_printf("PAK file read error\n");
        x_malloc_LogTag_Reset();
        return false;
    }
    return true;
}

CTextureResourceManager::CTextureResourceManager(CMemoryManager& memory)
    : TResourceManager<x_bitmap>(memory, kTableReserve, AsyncCallback)
{
}

CTextureResourceManager::~CTextureResourceManager() { ReleaseAll(); }

void CTextureResourceManager::Install()
{
    gTextureResourceManager = new CTextureResourceManager(*gResourceMemoryHeap);
    gTextureResourceManager->SetStatusNotifier(CResourceCacheManager::RegisterTextureResource);
}

void CTextureResourceManager::MakeEmpty(x_bitmap* bitmap)
{
    // Reset comes first, while the fields still hold values it can work on; the clearing then
    // wipes whatever it leaves behind.
    bitmap->Reset();
    std::memset((void*)bitmap, 0, sizeof(x_bitmap));
}

// Runs when an asynchronous read is done; the context is the entry's key packed as a handle. The
// data belong to the reader, so a whole image is copied into a block of its own before it is fixed
// up and registered.
void CTextureResourceManager::AsyncCallback(const void* data, unsigned int bytes, void* context)
{
    CTextureResourceManager* self = gTextureResourceManager;
    if (!self)
        return;
    CMemoryManager&    memory = self->GetMemoryManager();
    const unsigned int key    = HOST_HandleKey(context);
    // Opens a size count that AddToTop feeds and PopSize closes; the result is the size recorded
    // for the entry. Each path must pop exactly once.
    memory.PushSize(0);
    // A file that is not a whole stored image loads as the empty bitmap, as
    // one that could not be read does.
    const bool whole = data && x_bitmap::CheckStoredImage(data, (s32)bytes);
    if (data && !whole)
        x_DataWarning("Texture %s is not a whole stored image (%u bytes)", self->LoadingName(key), bytes);
    else if (!data)
        ResourceSystem_WarnIfEmpty("Texture", self->LoadingName(key));
    unsigned int block  = memory.AllocateMemory(whole ? bytes : kEmptyBitmap, nullptr, 0);
    x_bitmap*    bitmap = block ? (x_bitmap*)memory.LookUp(block) : nullptr;
    if (bitmap)
    {
        memory.AddToTop(whole ? bytes : kEmptyBitmap);
        if (whole)
        {
            // The fresh block holds no valid bitmap yet, so it is reset before the stored bytes go
            // over it; Load then works on the copy in place.
            bitmap->Reset();
            std::memcpy((void*)bitmap, data, bytes);
            bitmap->Load(bitmap);
            VRAM_Register(*bitmap);
        }
        else
            MakeEmpty(bitmap);
    }
    self->SetLoadedStatus(key, block, memory.PopSize());
}

s32 CTextureResourceManager::FilterModeOf(const char* name)
{
    s32 mode = 0;
    if (std::strstr(name, "_tri_") || std::strstr(name, "_tri."))
        mode = 2;
    // Tested last so that it overrides the mode above: "wall_tri_mip.x" matches both tests and
    // ends as 1.
    if (std::strstr(name, "_mip_") || std::strstr(name, "_mip."))
        mode = 1;
    return mode;
}

void CTextureResourceManager::LoadSynchronously(unsigned int key, const char* name)
{
    CMemoryManager& memory = GetMemoryManager();
    unsigned int*   file   = _STDIO_Open(name, "rb");
    const int       length = file ? _STDIO_FileLength(file) : -1;
    memory.PushSize(0);
    // Anything shorter than a header cannot be an image; it falls through to the empty bitmap
    // below, as a missing file does.
    if (file && length >= (int)kEmptyBitmap)
    {
        unsigned int block  = memory.AllocateMemory((unsigned int)length, nullptr, 0);
        x_bitmap*    bitmap = block ? (x_bitmap*)memory.LookUp(block) : nullptr;
        if (bitmap)
        {
            memory.AddToTop((unsigned int)length);
            bitmap->Reset();
            const int got = _STDIO_Read(file, (unsigned char*)bitmap, length);
            // Read straight into its block and fixed up in place; a short or
            // damaged image stays in the block as the empty bitmap.
            if (got == length && bitmap->Load(bitmap, length))
                PS2_VRAM_Register(*bitmap, FilterModeOf(name));
            else
            {
                x_DataWarning(got == length ? "Texture %s is not a whole stored image (%d bytes)"
                                            : "Texture %s could not be read whole (%d bytes)",
                              name, length);
                MakeEmpty(bitmap);
            }
        }
        SetLoadedStatus(key, block, memory.PopSize());
        _STDIO_Close(file);
        return;
    }
    if (file)
    {
        x_DataWarning("Texture %s is not a whole stored image (%d bytes)", name, length);
        _STDIO_Close(file);
    }
    unsigned int block  = memory.AllocateMemory(kEmptyBitmap, nullptr, 0);
    x_bitmap*    bitmap = block ? (x_bitmap*)memory.LookUp(block) : nullptr;
    if (bitmap)
    {
        memory.AddToTop(kEmptyBitmap);
        MakeEmpty(bitmap);
    }
    SetLoadedStatus(key, block, memory.PopSize());
}

// Returns a record that owns the PAK's bytes, or null when they cannot be had or no entry was
// registered. Entries are judged one by one: a damaged one is reported and left out, and the rest
// still load.
CPAKFileData* CTextureResourceManager::LoadAndParsePAKFile(char* cleanedName, unsigned int ownerTag,
                                                           unsigned int nameKey, unsigned char* data, int size)
{
    CTexturePAKFileData* pak = new CTexturePAKFileData(ownerTag, nameKey);
    if (!ResourceSystem_ObtainPakData(*pak, cleanedName, data, size))
    {
        delete pak;
        return nullptr;
    }
    // The directory and every entry are checked against the data's size.
    CTreeFile tree(pak->m_pData, pak->m_Size);
    int       registered = 0;
    for (int i = 0; i < tree.GetNumFiles(); ++i)
    {
        const CFileEntry& e = tree.GetEntry(i);
        // Records are used in place as words: one off a 4-byte boundary is damage.
        if (e.m_Length < 4 || (e.m_Offset & 3))
        {
            x_DataWarning("Texture PAK %s: entry %d is not a whole stored image", cleanedName, i);
            continue;
        }
        u8*       p = pak->m_pData + e.m_Offset;
        const u32 k = e.m_NameHash;
        // The first resource registered under a hash stays; a later entry with the same hash is
        // skipped and not counted.
        if (_FindPAKResource(k))
            continue;
        // Animation records share the archive with bitmaps and are told apart by their first word.
        // They are registered as they are, with no image check and no texture memory.
        if (ReadLE32(p) == TextureAnimID)
        {
            _RegisterPAKResource(k, p, pak);
            registered++;
            continue;
        }
        // Pixel data start on a 16-byte boundary after the header.
        const u32 w   = e.m_Length >= 8 ? ReadLE32(p + 4) : 0;
        // For a 32-byte header at an address divisible by 16 and w = 4, the sum leaves 4, so the
        // pad is 12 and the pixels start 48 bytes in. The outer remainder turns a pad of 16 into
        // 0. The address itself counts, so the same entry can need another pad in another buffer.
        const u32 pad = (16 - ((HOST_Addr(p) + kEmptyBitmap + w) % 16)) % 16;
        if (!PakImageFits(p, e.m_Length, pad))
        {
            x_DataWarning("Texture PAK %s: entry %d is not a whole stored image", cleanedName, i);
            continue;
        }
        x_bitmap* bitmap = (x_bitmap*)p;
        bitmap->Load(p);
        // Set after Load, because the pixels lie past the pad and not directly behind the header.
        bitmap->SetDataPtr(p + kEmptyBitmap + pad);
        bitmap->m_Flags |= 0x100;
        VRAM_Register(*bitmap);
        _RegisterPAKResource(k, p, pak);
        registered++;
    }
    // No table entry points into the buffer, so it can go at once. This is also the result when
    // every entry was already known.
    if (!registered)
    {
        delete pak;
        return nullptr;
    }
    return pak;
}

void CTextureResourceManager::HandleObjectDeletion(unsigned int key)
{
    if (!ValidKey(key) || !Entry(key).IsLoaded())
        return;
    // An entry from a PAK stores its object's address, one loaded from a file stores a memory key
    // that must be looked up first.
    const CReferenceCountedResource& e      = Entry(key);
    void*                            object = e.m_pPAK ? HOST_Ptr(e.m_State) : GetMemoryManager().LookUp(e.m_State);
    // Texture-animation records share the table but are no bitmaps.
    if (!object || (e.m_pPAK && ReadLE32((const u8*)object) == TextureAnimID))
        return;
    VRAM_UnRegister(*(x_bitmap*)object);
}

bool CTextureResourceManager::FlushPakFiles()
{
    bool released = true;
    for (size_t i = 0; i < m_PendingPakUnloads.size();)
    {
        // The queue holds the addresses of PAK records, which must stay valid until they are
        // removed here.
        const unsigned int record = m_PendingPakUnloads[i];
        UnLoadResourcePakFile(record);
        bool inUse = false;
        for (const CReferenceCountedResource& e : m_Entries)
        {
            // One referenced entry is enough to hold the whole PAK, since all its entries lie in
            // the same buffer.
            if (e.m_pPAK.Address() == record && e.m_RefCount != 0)
            {
                DebugErrorMsg("Texture Pak %8.8x has texture %8.8x still in use %d\n", e.m_pPAK->m_Key, e.m_Key,
                              e.m_RefCount);
                inUse = true;
            }
        }
        released = !inUse;
        if (inUse)
        {
            DebugErrorMsg("Free pak failed %8.8x\n\n", HOST_Ptr<CPAKFileData>(record)->m_Key);
            // A PAK still in use stays queued and is tried again at the next flush.
            ++i;
            continue;
        }
        CPakManager::Remove(record);
        // The index stays put, as the erase moves the next record into this place.
        m_PendingPakUnloads.erase(m_PendingPakUnloads.begin() + (long)i);
    }
    return released;
}

unsigned int CTextureResourceManager::GetResourceMemory(unsigned int nameKey) const
{
    const int found = ResourceSystem_FindKey(nameKey, m_Entries);
    return found < 0 ? 0 : m_Entries[(size_t)found].m_State;
}
