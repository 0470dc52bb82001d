/*
 * Loads animations singly, through one shared read buffer, or in bulk from a PAK whose streams are
 * registered under their keys. A PAK object owns both the file bytes and the stream array, and the
 * streams are given addresses inside those bytes, so the two are freed together. Install needs
 * gResourceMemoryHeap to be set and has to run before a load, because AsyncCallback reaches the
 * manager through the global.
 */
#include "animation/AnimationResourceManager.h"

#include "base/Iff.h"
#include "data/resources/ChunkedLoad.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureResourceManager.h"

#include <cstring>
#include <new>

CAnimationResourceManager* gAnimResourceManager = nullptr;

namespace
{
u32 PakU32(const u8* p)
{
    // Copied bytewise, so p needs no alignment.
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

u32 RoundUp4(u32 v) { return (v + 3) & ~3u; }
} // namespace

bool CAnimationResourceManager::CAnimationPAKFileData::AllocateMemory(unsigned int size)
{
    // A block already present is kept as it is; a size of 0 still allocates one byte, so the
    // pointer is not null.
    if (!m_pData)
    {
        m_pData     = new u8[size ? size : 1];
        m_DataBytes = size;
    }
    return m_pData != nullptr;
}

void CAnimationResourceManager::CAnimationPAKFileData::FreeMemory()
{
    delete[] m_pData;
    delete[] m_pAnimations;
    m_pData       = nullptr;
    m_pAnimations = nullptr;
    m_DataBytes   = 0;
}

bool CAnimationResourceManager::CAnimationPAKFileData::AllocateAnimations(unsigned int count)
{
    if (!m_pAnimations)
        m_pAnimations = new (std::nothrow) Anim::CSkeletonStream[count ? count : 1];
    return m_pAnimations != nullptr;
}

CAnimationResourceManager::CAnimationResourceManager(CMemoryManager& memory)
    : TResourceManager<Anim::CSkeletonStream>(memory, 1000, AsyncCallback), m_pReadBuffer(new u8[READ_BUFFER_BYTES])
{
}

CAnimationResourceManager::~CAnimationResourceManager()
{
    ReleaseAll();
    delete[] m_pReadBuffer;
}

void CAnimationResourceManager::Install()
{
    gAnimResourceManager = new CAnimationResourceManager(*gResourceMemoryHeap);
    gAnimResourceManager->SetStatusNotifier(CResourceCacheManager::RegisterAnimationResource);
}

void CResourceCacheManager::RegisterAnimationResource(unsigned int key)
{
    if (gResourceCacheManager)
        Hold(gResourceCacheManager->m_Animations, gAnimResourceManager, key);
}

void CAnimationResourceManager::AsyncCallback(const void* data, unsigned int bytes, void* context)
{
    // Without a byte count the data are the name of a file too large for the
    // read buffer.
    ResourceSystem_LoadChunked(gAnimResourceManager, data, bytes, context, "Animation File");
}

void CAnimationResourceManager::LoadSynchronously(unsigned int key, const char* name)
{
    unsigned int* file = _STDIO_Open(name, "rb");
    if (!file)
    {
        AsyncCallback(nullptr, 0, HOST_KeyHandle(key));
        return;
    }
    const int length = _STDIO_FileLength(file);
    // A file of exactly READ_BUFFER_BYTES still goes through the buffer; a larger one, or a
    // negative length, is passed on by name.
    if (length >= 0 && length <= READ_BUFFER_BYTES)
    {
        const int got = length ? _STDIO_Read(file, m_pReadBuffer, length) : 0;
        _STDIO_Close(file);
        // Nothing read is a file that could not be read.
        AsyncCallback(got > 0 ? m_pReadBuffer : nullptr, got > 0 ? (unsigned int)got : 0, HOST_KeyHandle(key));
        return;
    }
    _STDIO_Close(file);
    AsyncCallback(name, 0, HOST_KeyHandle(key));
}

CPAKFileData* CAnimationResourceManager::LoadAndParsePAKFile(char* cleanedName, unsigned int ownerTag,
                                                             unsigned int nameKey, unsigned char* data, int size)
{
    CAnimationPAKFileData* pak = new CAnimationPAKFileData(ownerTag, nameKey);
    if (!ResourceSystem_ObtainPakData(*pak, cleanedName, data, size))
    {
        delete pak;
        return nullptr;
    }
    // Header length and count are checked against the file before they
    // index anything; a damaged PAK registers what came before the damage.
    const u8* base  = pak->m_pData;
    const u32 bytes = pak->m_DataBytes;
    const u32 h     = bytes >= 8 ? PakU32(base) : 0;
    const u32 n     = bytes >= 8 ? PakU32(base + 4) : 0;
    // The product is taken in 64 bits, as a count of 0x40000000 times 4 would wrap to 0 and pass.
    // A PAK refused here is returned without streams; null means its data could not be obtained.
    if (h < 8 || h > bytes || (u64)n * 4 > h - 8 || !pak->AllocateAnimations(n))
        return pak;
    const u32 headersEnd = h;
    u32       header     = 8 + n * 4;
    // Stream data begin at the next multiple of 4 after the headers: with h = 50 and two keys, the
    // headers fill bytes 16 to 49 and the data start at 52.
    u64       position   = 8 + (u64)RoundUp4(h - 8);
    // The headers are read from a copy, as the stream loader may keep nothing
    // of them.
    u8* headers = new u8[h - 8 ? h - 8 : 1];
    std::memcpy(headers, base + 8, h - 8);
    for (u32 i = 0; i < n; ++i)
    {
        const u32 k = PakU32(base + 8 + 4 * i);
        Iff       iff;
        const u32 left = headersEnd - header;
        if (!left || !iff.open("AnimPAK", headers + (header - 8), (int)left))
            break;
        const int length = iff.fileLength();
        if (length <= 0 || (u32)length > left)
            break;
        Anim::CSkeletonStream& stream = pak->m_pAnimations[i];
        stream.LoadHeaderInformation(iff);
        iff.close();
        if (position > bytes)
            break;
        // The size comes back only from this call, so the start is checked before it and the end
        // after it; a stream that would run past the file loses its data pointer again and ends
        // the loop.
        const u32 s = stream.SetData(pak->m_pData + position);
        if (position + s > bytes)
        {
            stream.SetData(nullptr);
            break;
        }
        // Each name is registered once: an animation already in the table
        // keeps its entry, and the PAK's copy stays unused.
        if (!_FindPAKResource(k))
            _RegisterPAKResource(k, &stream, pak);
        // Both cursors also move on for a name already registered, or the next key would be paired
        // with the wrong header. A stream of 10 bytes advances the data position by 12.
        header += (u32)length;
        position += RoundUp4(s);
    }
    // The breaks in the loop lead here too, so the header copy is freed on a damaged PAK as well.
    delete[] headers;
    return pak;
}
