// The material manager: owns every material and texture of the running game
// in two fixed slot tables and hands out slot indices. It loads the
// materials of mesh files and single images, shares equal materials, counts
// references, and deletes released materials only once the frames that may
// still draw them have been flipped. The platform renderer makes it as its
// own subclass, which creates the platform materials.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/resources/EngineResources.h"
#include "render/BaseMaterial.h"
#include "render/BaseTexture.h"
#include "render/BaseTextureStage.h"

#include <vector>

class CAmbientVolumeManager;
class CShadowManager;
class CVisibility;
class CMaterialList;
class CMeshResource;
class Iff;
class x_bitmap;

namespace x_std
{
class strings;
}

// A shader that materials share by id; the manager's lists count its users.
class CBaseShader
{
public:
    virtual ~CBaseShader() {}
    int m_ReferenceCount = 1;
};

class CMaterialManager
{
public:
    enum
    {
        MAX_TEXTURES    = 1280,
        MAX_MATERIALS   = 1824,
        MAX_CAMERAS     = 32,
        COLOR_MATERIALS = 13,
        DATA_PATH_SIZE  = 261, // a data-file name's room, the terminator included
        UV_NAME_LIMIT   = 251, // longest image name whose alpha map is looked for, plus one
    };

    CMaterialManager();
    virtual ~CMaterialManager();
    CMaterialManager(const CMaterialManager&)            = delete;
    CMaterialManager& operator=(const CMaterialManager&) = delete;

    virtual void PreDelete();
    // The materials of a mesh file as a new array of slots (null with none).
    virtual void Load(Iff& file, int** slots, int* count, const x_std::strings* textureNames, CMeshResource* owner,
                      mesh_type type);
    // The materials of a mesh file appended to a list, with names ("noname"
    // without MNMS) and sharing; with a timer list, one timer (or null) per
    // entry.
    virtual void          Load(Iff& file, CMaterialList& list, const x_std::strings* textureNames, CMeshResource* owner,
                               mesh_type type, std::vector<CAnimTimer*>* timers);
    virtual int           NewMaterialFromBitmap(x_bitmap* bitmap) = 0;
    virtual int           LoadShader(unsigned long, mesh_type) { return -1; }
    virtual int           LoadCasterShader(unsigned long, mesh_type) { return -1; }
    virtual int           LoadShadowedShader(unsigned long, mesh_type) { return -1; }
    virtual void          OverrideShaderOnSkybox(int) {}
    virtual int           AllocRenderTargetTexture();
    virtual int           CreateNewMaterial() = 0;
    virtual CBaseTexture* CreateNewTexture(CMeshResource* owner) { return new CBaseTexture(owner); }
    virtual u64           GetStaticDistortionWaterSUID() { return 0; }

    void FinishInitialization();
    void SetupDefaultMaterial();
    void Update();
    // Deletes the released materials whose kill flip is below the page-flip
    // count plus the extra delay.
    void FlushKilledMaterials(int extraDelay);
    void DeleteMaterial(int slot);
    void KillMaterial(int slot);
    void ReferenceTexture(int texture);
    void DeleteTexture(int texture);
    void KillTexture(int texture);
    // Each takes one off the shader's count and deletes it below 1.
    void DeleteShader(int id) { ReleaseShader(m_Shaders, id); }
    void DeleteShadowedShader(int id) { ReleaseShader(m_ShadowedShaders, id); }
    void DeleteCasterShader(int id) { ReleaseShader(m_CasterShaders, id); }
    // Copies the three shader ids and gives the target's slot a render group.
    void CopyShaderInfo(CBaseMaterial* source, CBaseMaterial* target);
    // Drops the material's render group and clears its shader ids.
    void ResetShaderInfo(CBaseMaterial* material);

    int LoadTexture(const char* name, CMeshResource* owner, int kind);
    int FindTextureSlot(const char* name);
    int FindTextureSlot() { return FindTextureSlot(nullptr); }
    int LoadImageFile(const char* name, int* width, int* height, int share, int copyFrom);
    int LoadImageFile(const char* name, int shaderId, int* width, int* height, int copyFrom);
    int LoadImageFiles(char** names, int count, int copyFrom);
    // The slot an equal material already holds (that one gets the reference
    // and the new one goes), else the slot itself.
    int ShareMaterial(int slot);

    void ActivateTexture(int texture, int stage, float time, const CAnimTimer* timer, int blend);
    int  GetFrameInfo(int texture, float time, const CAnimTimer* timer, int& blend, int& other, float& fraction) const;
    x_bitmap*          GetTexturePtr(int texture, float frame);
    x_bitmap*          GetTextureFromMaterial(int material, int stage) const;
    CBaseTexture*      GetBaseTextureFromMaterial(int material, int stage);
    CBaseTextureStage* GetBaseTextureStageFromMaterial(int material, int stage);
    void               AddUniqueResourcesToList(int material, std::vector<t_TextureResHandle>& list) const;
    u32                GetTextureSize(int material) const;
    // The list forms: every entry's material, a null list holding none.
    bool AllTexturesLoaded(const CMaterialList* list) const;
    void AddUniqueResourcesToList(const CMaterialList* list, std::vector<t_TextureResHandle>& handles) const;
    u32  GetTextureSize(const CMaterialList* list) const;
    // Writes the data-file path of a name into DATA_PATH_SIZE bytes.
    void GetDataFileName(const char* name, char* out) const;
    int  GetNumberOfLoadedMaterials() const;
    int  GetNumberOfLoadedTextures() const;

    // Keeps a copy of the data path.
    void        SetDataPath(const char* path) { m_DataPath = path ? path : ""; }
    const char* GetDataPath() const { return m_DataPath.c_str(); }

    CBaseMaterial* GetMaterial(int slot) const
    {
        return slot >= 0 && slot < MAX_MATERIALS ? m_Materials[slot] : nullptr;
    }
    CBaseTexture* GetTexture(int slot) const { return slot >= 0 && slot < MAX_TEXTURES ? m_Textures[slot] : nullptr; }
    int           GetDefaultMaterial() const { return m_DefaultMaterial; }
    int           GetDefaultTexture() const { return m_DefaultTexture; }
    int           GetColorMaterial(int i) const { return i >= 0 && i < COLOR_MATERIALS ? m_ColorMaterial[i] : -1; }
    int           GetMaterialsInUse() const { return m_MaterialsInUse; }
    int           GetTexturesInUse() const { return m_TexturesInUse; }
    int           GetLowestWaitingSlot() const { return m_LowestWaiting; }

    static const char* const m_defaultMaterialFilename;
    static const char* const m_colorMaterialName[COLOR_MATERIALS];

    // Render context values the game and the level write and meshes read.
    s32                    m_LightingViewer     = 0;
    f32                    m_CurrentTime        = 0.0f;
    u32                    m_FrameNumber        = 0;
    s32                    m_CurrentLevelNumber = 0;
    vector3                m_CameraPosition     = vector3(0, 0, 0);
    vector3                m_CameraPositions[MAX_CAMERAS];
    f32                    m_CameraFOV[MAX_CAMERAS] = {};
    s32                    m_CameraCount            = 0;
    CShadowManager*        m_pShadowManager         = nullptr; // null while shadows are not set up
    CAmbientVolumeManager* m_pAmbientVolumeManager  = nullptr;
    CVisibility*           m_pVisibility            = nullptr; // the drawn level's, not owned
    // While set, every texture activation uses the default texture.
    int m_ForceDefaultTexture = 0;
    // The level's material vector, handed over at each level update: cloth
    // takes it as the wind, plus its own gravity, as its acceleration.
    vector3 m_Wind = vector3(0, 0, 0);
    // Shaders, caster shaders and shadowed shaders by id; the manager
    // deletes what is left.
    std::vector<CBaseShader*> m_Shaders, m_CasterShaders, m_ShadowedShaders;

protected:
    static void ReleaseShader(std::vector<CBaseShader*>& list, int id);
    // Takes the lowest free material slot (or the next one); -1 when all are
    // in use. The platform manager puts its material there.
    int  TakeMaterialSlot();
    void PutMaterial(int slot, CBaseMaterial* material);
    void FreeTextureSlot(int slot);
    // Reads the texture table of a mesh file (names given, or TXTR chunks).
    void LoadTextureTable(Iff& file, const x_std::strings* names, CMeshResource* owner, int infoCount,
                          std::vector<int>& table);
    int  NewImageMaterial(const char* name, int shaderId, int* width, int* height, int copyFrom, int share);

    x_std::string  m_DataPath;
    CBaseTexture*  m_Textures[MAX_TEXTURES]   = {};
    CBaseMaterial* m_Materials[MAX_MATERIALS] = {};
    int            m_TexturesInUse            = 0;
    int            m_MaterialsInUse           = 0;
    int            m_LowestWaiting            = -1;
    int            m_DefaultMaterial          = -1;
    int            m_DefaultTexture           = -1;
    u64            m_StaticDistortionWaterId  = 0;
    int            m_ColorMaterial[COLOR_MATERIALS];
};

extern CMaterialManager* g_pMaterialManager;
