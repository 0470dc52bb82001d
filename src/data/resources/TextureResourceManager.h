// Textures: stored x_bitmap images loaded one per file, or many at once from
// a texture PAK (a tree-file archive image whose entries are used where they
// lie), each registered with the texture-memory manager.
#pragma once

#include "base/x_bitmap.h"
#include "data/resources/ResourceManager.h"

#include <vector>

// First word of a texture-animation record packed in a texture PAK.
enum : u32
{
    TextureAnimID = 3
};

class CTextureResourceManager : public TResourceManager<x_bitmap>
{
public:
    class CTexturePAKFileData : public CPAKFileData
    {
    public:
        using CPAKFileData::CPAKFileData;
        ~CTexturePAKFileData() override { FreeMemory(); }
        bool AllocateMemory(unsigned int size) override;
        void FreeMemory() override;
    };

    explicit CTextureResourceManager(CMemoryManager& memory);
    ~CTextureResourceManager() override;
    static void Install();

    static void   AsyncCallback(const void* data, unsigned int bytes, void* context);
    void          LoadSynchronously(unsigned int key, const char* name) override;
    CPAKFileData* LoadAndParsePAKFile(char* cleanedName, unsigned int ownerTag, unsigned int nameKey,
                                      unsigned char* data, int size) override;
    void          HandleObjectDeletion(unsigned int key) override;

    // Deferred PAK release: queued here, released by FlushPakFiles once none
    // of the PAK's textures is referenced any more.
    void         UnLoadPakFile(unsigned int record) { m_PendingPakUnloads.push_back(record); }
    bool         FlushPakFiles();
    unsigned int GetNumPendingPakUnloads() const { return (unsigned int)m_PendingPakUnloads.size(); }
    // The state of the first non-empty entry with the name key, or 0.
    unsigned int GetResourceMemory(unsigned int nameKey) const;

    // Filter mode of a texture by its name: 2 for "_tri_"/"_tri.", 1 for
    // "_mip_"/"_mip." (which wins), else 0; case-sensitive.
    static s32 FilterModeOf(const char* name);

private:
    // Turns the entry's block into an empty bitmap: reset, all 32 bytes zero.
    static void MakeEmpty(x_bitmap* bitmap);

    std::vector<unsigned int> m_PendingPakUnloads;
};

extern CTextureResourceManager* gTextureResourceManager;

// Reads the PAK data of a record (copying DATA when given, else reading the
// cleaned name); false, with the record untouched but unusable, on failure.
// Shared by the texture and animation PAKs.
bool ResourceSystem_ObtainPakData(CPAKFileData& pak, const char* cleanedName, const unsigned char* data, int size);
