// A render material: how a surface is drawn. Its texture stages, shader ids,
// flags, kind and sort key; the material manager owns it in a slot and
// counts its references. The platform material reads its file chunks and
// draws with it.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "render/BaseTextureStage.h"

#include <vector>

class CAnimTimer;
class Iff;

// 1 static, 2 dynamic, 3 water: the kinds of mesh a material is read for.
enum mesh_type
{
    MESH_TYPE_NONE    = 0,
    MESH_TYPE_STATIC  = 1,
    MESH_TYPE_DYNAMIC = 2,
    MESH_TYPE_WATER   = 3,
    MESH_TYPE_WORLD   = 4, // a static mesh of the level's own geometry
};

class CBaseMaterial
{
public:
    enum
    {
        FLAG_RENDER_TARGET = 0x20,   // stage 0 gets a render-target texture
        FLAG_BLEND_FRAMES  = 0x80,   // passed to texture activation
        FLAG_ANIMATED      = 0x100,  // has animated textures
        FLAG_DEFERRED      = 0x800,  // takes deferred batches
        FLAG_SHOWS_VIDEO   = 0x1000, // the streamed video is drawn on it
        FLAG_NEVER_SHARED  = 0x80000,
    };

    explicit CBaseMaterial(int slot);
    virtual ~CBaseMaterial();
    CBaseMaterial(const CBaseMaterial&)            = delete;
    CBaseMaterial& operator=(const CBaseMaterial&) = delete;

    virtual void ComputeSortKey() { m_SortKey = 0; }
    virtual void PreLoad(Iff&, int, int, int) {}
    // Reads the material's chunks: its number in the file, the texture count
    // and the file's texture table. False when the data is bad.
    virtual bool Load(Iff&, int, int, const int*, mesh_type) { return true; }
    virtual bool operator==(const CBaseMaterial& other) const;
    virtual void CopySettings(CBaseMaterial* source);
    virtual void Activate(float time, const CAnimTimer* timer, int blend) = 0;

    // Fields 5 to 14 as at construction: no stages, no name.
    void               Initialize();
    void               SetDefault();
    int                GetTextureIndex(int stage) const;
    void               SetTextureIndex(int stage, int texture);
    void               SetNTextureStages(int count);
    int                GetNTextureStages() const { return m_NumStages; }
    CBaseTextureStage* GetStage(int stage)
    {
        return stage >= 0 && stage < m_NumStages ? &m_Stages[size_t(stage)] : nullptr;
    }
    const CBaseTextureStage* GetStage(int stage) const
    {
        return stage >= 0 && stage < m_NumStages ? &m_Stages[size_t(stage)] : nullptr;
    }

    int           m_SortKey      = 0;
    int           m_KillPageFlip = -1; // deleted once the flip count passes it
    u16           m_SlotIndex;
    s16           m_RefCount     = 1;
    u16           m_Compared     = 1;
    s16           m_Kind         = 0; // 1 and 2 are not moved ahead as opaque
    u32           m_Flags        = FLAG_DEFERRED;
    float         m_CompareValue = 1.0f;
    int           m_Ints[2]      = {0, 0};
    x_std::string m_Name;
    s16           m_ShaderId         = -1;
    s16           m_ShadowedShaderId = -1;
    s16           m_CasterShaderId   = -1;
    int           m_OwnsShaders      = 1;
    // This frame's activations, for the material profiler.
    float m_ProfileCost  = 0.0f; // milliseconds
    int   m_ProfileCount = 0;

protected:
    s16                            m_NumStages = 0;
    std::vector<CBaseTextureStage> m_Stages; // room for at least m_NumStages
};
