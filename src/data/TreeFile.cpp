/*
 * Loads an archive's directory into m_Entries and answers lookups by name hash with an index into
 * it. The file form reads the count and entries through its own handle, which stays open until the
 * destructor; the image forms copy the directory out and keep a pointer to the caller's memory. A
 * directory that fails a check is left empty, so lookups in it return -1.
 */
#include "data/TreeFile.h"

#include "base/x_crc32.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"

#include <algorithm>
#include <cstring>

namespace
{
bool EntriesInside(const std::vector<CFileEntry>& entries, u64 archiveBytes)
{
    // Added in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and pass.
    for (const CFileEntry& e : entries)
        if ((u64)e.m_Offset + e.m_Length > archiveBytes)
            return false;
    return true;
}
} // namespace

CTreeFile::CTreeFile(const char* name) : m_Name(name ? name : "")
{
    m_pHandle = _STDIO_Open(m_Name.c_str(), "rb");
    if (!m_pHandle)
        return;
    u32 count = 0;
    if (_STDIO_Read(m_pHandle, (unsigned char*)&count, 4) != 4)
        count = 0;
    const s32 length = _STDIO_FileLength(m_pHandle);
    // A count of 3 needs 3 * 16 + 4 = 52 bytes. Testing this before the resize keeps a damaged
    // count from asking for a huge allocation.
    if (length < 0 || (u64)count * 16 + 4 > (u64)length)
    {
        x_printf("TreeFile [%s] directory leaves the file.\n", m_Name.c_str());
        return;
    }
    m_Entries.resize(count);
    if (count && _STDIO_Read(m_pHandle, (unsigned char*)m_Entries.data(), (int)(count * 16)) != (int)(count * 16))
        m_Entries.clear();
    if (!EntriesInside(m_Entries, (u64)length))
    {
        x_printf("TreeFile [%s] has entries outside the archive.\n", m_Name.c_str());
        m_Entries.clear();
    }
}

CTreeFile::CTreeFile(const void* image) : m_Name("Unnamed Memory Buffer"), m_pImage((const u8*)image)
{
    if (!image)
        return;
    u32 count;
    // Copied rather than read through a u32 pointer, so the image need not be aligned.
    std::memcpy(&count, image, 4);
    m_Entries.resize(count);
    if (count)
        std::memcpy(m_Entries.data(), m_pImage + 4, (size_t)count * 16);
}

CTreeFile::CTreeFile(const void* image, u32 imageBytes) : m_Name("Unnamed Memory Buffer"), m_pImage((const u8*)image)
{
    if (!image || imageBytes < 4)
        return;
    u32 count;
    std::memcpy(&count, image, 4);
    if ((u64)count * 16 + 4 > imageBytes)
        return;
    m_Entries.resize(count);
    if (count)
        std::memcpy(m_Entries.data(), m_pImage + 4, (size_t)count * 16);
    if (!EntriesInside(m_Entries, imageBytes))
        m_Entries.clear();
}

CTreeFile::~CTreeFile()
{
    if (m_pHandle)
        _STDIO_Close(m_pHandle);
}

// The binary search relies on the entries being sorted by hash. Of several equal hashes the first
// is returned.
int CTreeFile::FindFileByHash(u32 hash) const
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash,
                               [](const CFileEntry& e, u32 h) { return e.m_NameHash < h; });
    return it != m_Entries.end() && it->m_NameHash == hash ? (int)(it - m_Entries.begin()) : -1;
}

int CTreeFile::FindFileByName(const char* name) const
{
    if (!name)
        return -1;
    return FindFileByHash(x_crc32((const unsigned char*)name, (unsigned int)std::strlen(name), 0));
}

const void* CTreeFile::GetFileData(int index) const
{
    if (!m_pImage || index < 0 || index >= GetNumFiles())
        return nullptr;
    return m_pImage + m_Entries[(size_t)index].m_Offset;
}
