// A level's lights by kind, and the two questions the renderer asks of them:
// which (at most three, merged) directional lights light a mesh at a point,
// and which single light dominates a point for its shadow. Static lights are
// bucketed once into a coarse grid of three layers by mesh size; dynamic and
// accent lights are blended into one primary light each per query. The
// manager holds pointers only: the lights belong to the level.
#pragma once

#include "base/CQuickVector.h"
#include "base/x_math.h"
#include "base/x_types.h"

#include <vector>

class CLevel;
class CLight;

// The per-mesh light record: the renderer owns it and keeps it from call to
// call, so a mesh that did not move is served from it.
struct LightParameters
{
    static constexpr float NEVER_COMPUTED = 1234.567f;

    s32     m_UsePointLight = 0; // set by the caller: dynamic lights become one blended point light
    s32     m_Changed       = 0; // 1 when the last call recomputed the record
    s32     m_Unused[2]     = {0, 0};
    float   m_Radius        = 0.0f;                                     // the mesh's radius
    vector3 m_Position{NEVER_COMPUTED, NEVER_COMPUTED, NEVER_COMPUTED}; // of the last computation
    vector4 m_LightDirections[3] = {};                                  // the final three lights
    vector4 m_Unused2{0.0f, 0.0f, 0.0f, 0.0f};
    vector4 m_AverageDirection{0.0f, 0.0f, 0.0f, 0.0f}; // brightness-weighted
    vector4 m_LightColors[4] = {}; // colour 0's fourth component: the static share; 3 is the renderer's
    s32     m_StaticSetCount = 0;  // cached result of the static reduction (0 to 3)
    s32     m_DynamicCount   = 0;  // dynamic and accent lights used last time
    // Slot 0: the one-light set; 1-2: the two-light set; 3-5: the three-light set.
    vector4 m_StaticDirections[6] = {};
    vector4 m_StaticColors[6]     = {}; // already times the light's weight
};

class CLightManager
{
public:
    static constexpr int   GRID_MIN_LIGHTS      = 30;
    static constexpr u32   GRID_MIN_CELLS       = 10;
    static constexpr int   MANY_LIGHTS          = 31;
    static constexpr float MOVE_EPSILON_SQUARED = 0.01f;

    enum : u8
    {
        GRID_NONE    = 0,
        GRID_BUILT   = 1,
        GRID_PENDING = 2, // built by the first mesh query
    };

    explicit CLightManager(CLevel* level);
    ~CLightManager();
    CLightManager(const CLightManager&)            = delete;
    CLightManager& operator=(const CLightManager&) = delete;

    // A word that changes when a light comes, goes, hides, shows, moves or
    // changes colour: meshes keep their light records until it changes (a
    // record only re-gathers its static lights when its mesh moves). The
    // level refreshes it once a frame before drawing.
    void RefreshChangeWord();
    u32  m_ChangeWord = 0;

    // 1 when the light was taken (an ambient light always is), 0 when it was
    // already in its list or has no kind the manager keeps.
    int AddLight(CLight* light);
    int RemoveLight(CLight* light);

    // The mesh query: fills the record's final three lights, average
    // direction and static share for point p; returns the lights placed.
    int GetThreeDirLightsNearPoint(LightParameters* params, vector3* p, int force);
    // The static reduction into the record's six static slots; returns the
    // number of sets filled (0 to 3).
    int GetStaticLightsNearPoint(LightParameters* params);
    // The static lights that reach the record's point within its radius:
    // (direction, weight) and (effective colour, 1) pairs; returns the count.
    int GetLightsThatAffectThisMesh(CQuickVector<vector4>& directions, CQuickVector<vector4>& colours,
                                    LightParameters* params);
    // One light blended from a list: 1 when any reached the point.
    int GetPrimaryLightNearPoint(vector3* p, float r, vector4* direction, vector4* colour, std::vector<CLight*>* lights,
                                 int includeSlow);
    // One point light blended from a list's slow lights; returns the total weight.
    float GetPrimaryPointLightNearPoint(vector3* p, float r, vector4* position, vector4* colour,
                                        std::vector<CLight*>* lights);
    // The shadow query over the static lights: 1 when a light was found.
    int GetPrimaryLightNearPoint(int dynamicOnly, vector3& p, float r, vector3& position, vector3& colour,
                                 vector3& specular);

    void MakeStaticLightGrid();
    // Notes one pair of the merge with its weight.
    void SortWeight(float weight, unsigned int first, unsigned int second, unsigned int pair);
    // Orders the noted pairs by descending weight into order (the pair count
    // long), equal weights in the order they were noted.
    void StompOnIt(unsigned int pairCount, int* order);

    // The lights of the grid cell a point falls in (or the suns outside the
    // grid, or all static lights), for a mesh of radius r.
    const std::vector<CLight*>& StaticLightsFor(const vector3& p, float r);

    std::vector<CLight*> m_StaticLights;
    int                  m_NumStaticLights = 0;
    std::vector<CLight*> m_DynamicLights;
    int                  m_NumDynamicLights = 0;
    std::vector<CLight*> m_AccentLights;
    int                  m_NumAccentLights = 0;
    CLight*              m_pAmbientLight   = nullptr;
    int                  m_HasAmbient      = 0;

    // The grid: cell = column + columns x row + columns x rows x layer.
    std::vector<std::vector<CLight*>> m_Grid;
    std::vector<CLight*>              m_GlobalStaticLights; // the suns: in every cell
    vector3                           m_GridOrigin{0.0f, 0.0f, 0.0f};
    float                             m_NominalCellSize = 0.0f;
    u32                               m_Columns = 0, m_CountY = 0, m_Rows = 0;
    float                             m_CellSizeX = 0.0f, m_CellSizeY = 0.0f, m_CellSizeZ = 0.0f;
    float                             m_LayerRadius[3] = {0.0f, 0.0f, 0.0f};
    u8                                m_GridState      = GRID_PENDING;

    // The merge's work areas, grown to the largest need and kept.
    std::vector<bool>     m_Used;
    std::vector<unsigned> m_PairLights; // first and second light of each pair
    std::vector<float>    m_PairWeights;
    std::vector<int>      m_PairOrder;
    int                   m_PairCount = 0;
    int                   m_N         = 0;
};
