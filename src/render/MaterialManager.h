// The material manager as far as the game shell drives it: set up once after
// the game file is read, updated every frame, flushed after a level goes, and
// kept informed of the data path, the time, the frame and the level drawn.
#pragma once

#include "base/x_types.h"
#include "render/BaseTextureStage.h"

#include <vector>

class CAmbientVolumeManager;
class CShadowManager;

class CMaterialManager
{
public:
    enum
    {
        DATA_PATH_SIZE = 260,
    };

    void FinishInitialization() { m_Initialized = true; }
    void Update() {}
    // Frees the materials killed with a level (the game passes 2).
    void FlushKilledMaterials(int) {}
    void PreDelete() {}
    // Keeps a copy of the data path, cut to the buffer.
    void SetDataPath(const char* path);
    // Per-material flags by global index (0x1000: shows the streamed video).
    void AddMaterialFlags(int index, u32 flags)
    {
        if (index < 0)
            return;
        if ((size_t)index >= m_MaterialFlags.size())
            m_MaterialFlags.resize((size_t)index + 1, 0);
        m_MaterialFlags[(size_t)index] |= flags;
    }
    u32 MaterialFlags(int index) const
    {
        return index >= 0 && (size_t)index < m_MaterialFlags.size() ? m_MaterialFlags[(size_t)index] : 0;
    }

    // Stage n of a global material; null for a bad index.
    CBaseTextureStage* GetBaseTextureStageFromMaterial(int material, int stage);
    // Appends a stage to a material as the renderer loads it (null for a
    // negative index); earlier stage pointers of that material may move.
    CBaseTextureStage* AddTextureStage(int material);

    char m_DataPath[DATA_PATH_SIZE] = {};
    bool m_Initialized              = false;
    s32  m_LightingViewer           = 0;
    f32  m_CurrentTime              = 0.0f;
    u32  m_FrameNumber              = 0;
    s32  m_CurrentLevelNumber       = 0;
    // Null while shadows are not set up.
    CShadowManager* m_pShadowManager = nullptr;
    // Stand-in until the renderer makes its ambient volumes: null.
    CAmbientVolumeManager*                      m_pAmbientVolumeManager = nullptr;
    std::vector<u32>                            m_MaterialFlags;
    std::vector<std::vector<CBaseTextureStage>> m_TextureStages;
};

extern CMaterialManager* g_pMaterialManager;
