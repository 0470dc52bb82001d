// The material manager as far as the game shell drives it: set up once after
// the game file is read, updated every frame, flushed after a level goes, and
// kept informed of the data path, the time, the frame and the level drawn.
#pragma once

#include "base/x_types.h"
#include "render/BaseTextureStage.h"

#include <vector>

class CAmbientVolumeManager;
class CShadowManager;
class CAnimTimer;
class x_bitmap;

// Stand-in until the material manager's materials: what the render manager
// and screen sprites read of a render material (sort key, kind, flags and
// up to four stage textures).
class CBaseMaterial
{
public:
    explicit CBaseMaterial(int slot) : m_Slot((u16)slot) {}
    virtual ~CBaseMaterial() {}
    // The stage's texture index, -1 for a stage out of range.
    int GetTextureIndex(int stage) const
    {
        return stage >= 0 && stage < m_NTextureStages && stage < 4 ? m_TextureIndex[stage] : -1;
    }
    virtual void Activate(float, const CAnimTimer*, int) {}

    s32 m_SortKey         = 0;
    u16 m_Slot            = 0;
    s16 m_RefCount        = 1;
    s16 m_Kind            = 0;
    u32 m_Flags           = 0x800;
    s16 m_NTextureStages  = 0;
    s32 m_TextureIndex[4] = {-1, -1, -1, -1};
};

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

    // Stand-in until the material manager's slots: materials and textures
    // kept in growing tables, released at once.
    enum
    {
        MAX_MATERIALS = 1824,
        MAX_TEXTURES  = 1280,
    };
    ~CMaterialManager();
    // The material of a used slot, else null.
    CBaseMaterial* GetMaterial(int index) const
    {
        return index >= 0 && index < m_nMaterialsUsed ? m_pMaterials[(size_t)index] : nullptr;
    }
    // The lowest free slot with a new material; -1 when all are used.
    int  CreateNewMaterial();
    void DeleteMaterial(int index);
    // The stored image NAME + "x" as a one-stage material; the default
    // material (-1 here) when it cannot be read.
    int LoadImageFile(const char* name, int* width, int* height, int share, int copyFrom);
    // Puts a texture on a stage; a negative index is the default texture.
    void ActivateTexture(int texture, int stage, float time, const CAnimTimer* timer, int flag);
    int  TextureFrameCount(int texture) const;
    // A texture slot holding BITMAP (not owned) with FRAMES frames; -1 when full.
    int AddTexture(const x_bitmap* bitmap, int frames);

    struct CStandInTexture
    {
        const x_bitmap* m_pBitmap = nullptr;
        x_bitmap*       m_pOwned  = nullptr;
        void*           m_pImage  = nullptr;
        s32             m_Frames  = 0;
    };
    std::vector<CBaseMaterial*>  m_pMaterials;
    std::vector<CStandInTexture> m_Textures;
    s32                          m_nMaterialsUsed  = 0;
    s32                          m_DefaultMaterial = -1;
    s32                          m_DefaultTexture  = -1;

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
