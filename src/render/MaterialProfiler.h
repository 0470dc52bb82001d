// The material profiler: which group of the game's materials (world meshes,
// screen sprites, fonts, ...) each material slot was loaded under, and what
// each material's activations cost this frame. Static members only.
#pragma once

class CEventTimer;

class CMaterialProfiler
{
public:
    enum MaterialGroupType : int
    {
        GROUP_NONE          = 0,
        GROUP_WORLD_MESH    = 1,
        GROUP_STATIC_MESH   = 2,
        GROUP_DYNAMIC_MESH  = 3,
        GROUP_PARTICLE      = 4,
        GROUP_SCREEN_SPRITE = 5,
        GROUP_FONT          = 6,
        GROUP_COLOR         = 7, // the material manager's own defaults
        GROUP_SHADOW        = 8,
        GROUP_ARTSEND       = 9,
        GROUP_COUNT         = 10,
    };
    enum
    {
        MAX_MATERIALS = 1824,
    };

    struct CMaterialGroupInfo
    {
        const char* m_Name;
        int         m_NumberOfMaterials;
        int         m_NumberOfActiveMaterials; // rendered at least once
        int         m_NumberOfUses;            // render calls
        float       m_Cost;                    // milliseconds
    };

    static void Install();
    static void Remove();
    static void Initialize();

    static bool ValidMaterial(int index);
    // Adds an activation's milliseconds and count, unless the figures are frozen.
    static void UpdateMaterialProfileInformation(int index, float milliseconds, int count);
    static void GetMaterialProfileInformation(int index, float& cost, int& count, const char** name);
    static int  GetMaterialTextureStageCount(int index);
    static void GetMaterialTextureStageInformation(int index, int stage, const char** name);
    static void ResetMaterialProfileInformation(int index);
    static void ResetAllMaterialProfileInformation();
    // Whether the render managers should report activation times: a material
    // page or print wants them.
    static bool CostsWanted();
    // Hands the last interval of the material activation timer to the
    // material's figures as milliseconds and one use.
    static void RecordActivation(int index);

    // Labels the materials loaded until the reset; values outside 0 to 9
    // are ignored.
    static void              SetMaterialGroupType(MaterialGroupType type);
    static void              ResetMaterialGroupType() { m_currentMaterialGroupType = GROUP_NONE; }
    static MaterialGroupType CurrentGroupType() { return MaterialGroupType(m_currentMaterialGroupType); }
    // Records the current group for a material slot below 1824.
    static void                SetMaterialIndexToCurrentGroupType(int index);
    static MaterialGroupType   GetMaterialGroupType(int index);
    static const char*         GetMaterialGroupString(int index);
    static const char*         GetMaterialGroupStringByType(MaterialGroupType type);
    static void                UpdateMaterialGroupInfo();
    static CMaterialGroupInfo* GetMaterialGroupInfo(MaterialGroupType type);
    static void                ResetNumberOfRenderCalls() { m_numberOfRenderCalls = 0; }
    static int                 GetNumberOfRenderCalls() { return m_numberOfRenderCalls; }

    static const char* const  m_materialGroupTypeString[GROUP_COUNT];
    static CEventTimer*       m_pTimer; // "Material Activation Timer": a root no page shows
    static int                m_materialIndex;
    static int                m_materialGroupType[MAX_MATERIALS];
    static int                m_currentMaterialGroupType;
    static CMaterialGroupInfo m_materialGroupInfo[GROUP_COUNT];
    static int                m_numberOfRenderCalls;
};
