// Tree-file archive directory: a count, then 16-byte entries {offset, length,
// name hash, reserved} sorted by the CRC-32 of the cleaned file name. Read
// from a file through the installed file handlers, or from an image in
// memory.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

struct CFileEntry
{
    u32 m_Offset; // from the first byte of this archive
    u32 m_Length;
    u32 m_NameHash;
    u32 m_Reserved;
};
static_assert(sizeof(CFileEntry) == 16, "stored layout");

class CTreeFile
{
public:
    // Opens the archive with mode "rb"; one that cannot be opened, or whose
    // directory or entries leave the file, gives an empty directory.
    explicit CTreeFile(const char* name);
    // The image must stay valid; it is trusted to be whole.
    explicit CTreeFile(const void* image);
    // The same for an image of imageBytes bytes, checked like a file.
    CTreeFile(const void* image, u32 imageBytes);
    virtual ~CTreeFile();
    CTreeFile(const CTreeFile&)            = delete;
    CTreeFile& operator=(const CTreeFile&) = delete;

    // Index of the entry whose hash is the CRC-32 of the name as given
    // (callers pass cleaned names); -1 when absent.
    int FindFileByName(const char* name) const;
    int FindFileByHash(u32 hash) const;

    int               GetNumFiles() const { return (int)m_Entries.size(); }
    const CFileEntry& GetEntry(int index) const { return m_Entries[(size_t)index]; }
    // A file's bytes in the memory form; null for the file form.
    const void*          GetFileData(int index) const;
    const x_std::string& GetName() const { return m_Name; }
    unsigned int*        GetHandle() const { return m_pHandle; }
    const u8*            GetImage() const { return m_pImage; }

private:
    x_std::string           m_Name;
    std::vector<CFileEntry> m_Entries;
    const u8*               m_pImage  = nullptr;
    unsigned int*           m_pHandle = nullptr;
};
