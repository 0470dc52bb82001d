// Morph streams, one per file (morphs have no PAK).
#pragma once

#include "animation/MorphStream.h"
#include "data/resources/ResourceManager.h"

class CMorphResourceManager : public TResourceManager<Morph::CMorphStream>
{
public:
    explicit CMorphResourceManager(CMemoryManager& memory);
    ~CMorphResourceManager() override;
    static void Install();

    static void AsyncCallback(const void* data, unsigned int bytes, void* context);
    // Morphs have no PAK: nothing is loaded.
    virtual CPAKFileData* LoadAndParsePAKFile(char*, unsigned int, unsigned int) { return nullptr; }
    using TResourceManager<Morph::CMorphStream>::LoadAndParsePAKFile;
};

extern CMorphResourceManager* gMorphResourceManager;
