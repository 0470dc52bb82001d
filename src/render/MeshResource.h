// A mesh resource: the shared data the mesh loader builds from one MESH form
// and every instance of it draws from: the material list, the material frame
// timers, the mesh type, and a ready callback that runs once every texture of
// the materials has loaded.
#pragma once

#include "data/resources/EngineResources.h"
#include "render/Material.h"

#include <vector>

class CAnimTimer;
class Iff;

typedef void (*MeshReadyCallback)(unsigned int, unsigned int, unsigned int);

class CMeshResource
{
public:
    CMeshResource() = default;
    // Deletes every material of the list and the timers, from the back.
    virtual ~CMeshResource();
    // Reads the rest of the MESH form the reader is in.
    virtual void Load(Iff* iff, int meshOption, signed char byteOption) = 0;
    CMeshResource(const CMeshResource&)                                 = delete;
    CMeshResource& operator=(const CMeshResource&)                      = delete;

    // Runs the function at once when every texture has loaded; otherwise it
    // is kept for the last texture to run.
    void SetReadyCallback(MeshReadyCallback callback, unsigned int a, unsigned int b, unsigned int c);
    // After each texture load: with all loaded, the kept callback runs once.
    void LoadedATexture();
    // The textures' loaded callback; the argument is the resource.
    static void LoadedAMeshResourceTexture(void* resource);
    int         GetTextureSize() const;
    void        AddUniqueResourcesToList(std::vector<t_TextureResHandle>& list) const;
    bool        IsLoaded() const { return m_TexturesReady != 0; }

    CMaterialList            m_Materials;
    s32                      m_MeshType      = 0; // 1 static, 2 dynamic
    s32                      m_TexturesReady = 0;
    MeshReadyCallback        m_Callback      = nullptr;
    unsigned int             m_Values[3]     = {0, 0, 0};
    std::vector<CAnimTimer*> m_Timers;

private:
    bool AllTexturesLoaded() const;
};
