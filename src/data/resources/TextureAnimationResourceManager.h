// Texture-animation data: each resource is a file's bytes, unchanged. Records
// packed in texture PAKs live in the texture table instead.
#pragma once

#include "data/resources/ResourceManager.h"

class CTextureAnimationResourceManager : public TResourceManager<unsigned int>
{
public:
    explicit CTextureAnimationResourceManager(CMemoryManager& memory);
    ~CTextureAnimationResourceManager() override;
    static void Install();

    static void AsyncCallback(const void*, unsigned int, void*) {}
    void        LoadSynchronously(unsigned int key, const char* name) override;
    // The state of the first non-empty entry with the name's key, here or,
    // when there is none, in the texture table; 0 when neither has it.
    unsigned int GetResourceMemory(const char* name) const;
};

extern CTextureAnimationResourceManager* gTextureAnimationResourceManager;
