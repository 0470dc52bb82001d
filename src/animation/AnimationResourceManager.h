// Skeleton animation streams, loaded one per file or many at once from an
// animation PAK (.apk): u32 header length H, u32 count N, N name keys, the N
// streams' header images (chunked files, each as long as its own file
// length), then from 8 + (H - 8 rounded up to 4) the streams' key data, each
// block starting on a 4-byte boundary.
#pragma once

#include "animation/SkeletonStream.h"
#include "data/resources/ResourceManager.h"

class CAnimationResourceManager : public TResourceManager<Anim::CSkeletonStream>
{
public:
    enum
    {
        READ_BUFFER_BYTES = 40960, // larger files are parsed from the file
    };

    class CAnimationPAKFileData : public CPAKFileData
    {
    public:
        using CPAKFileData::CPAKFileData;
        ~CAnimationPAKFileData() override { FreeMemory(); }
        bool AllocateMemory(unsigned int size) override;
        void FreeMemory() override;
        bool AllocateAnimations(unsigned int count);

        Anim::CSkeletonStream* m_pAnimations = nullptr;
        unsigned int           m_DataBytes   = 0; // the size field stays 0
    };

    explicit CAnimationResourceManager(CMemoryManager& memory);
    ~CAnimationResourceManager() override;
    static void Install();

    static void   AsyncCallback(const void* data, unsigned int bytes, void* context);
    void          LoadSynchronously(unsigned int key, const char* name) override;
    CPAKFileData* LoadAndParsePAKFile(char* cleanedName, unsigned int ownerTag, unsigned int nameKey,
                                      unsigned char* data, int size) override;

private:
    u8* m_pReadBuffer;
};

extern CAnimationResourceManager* gAnimResourceManager;
