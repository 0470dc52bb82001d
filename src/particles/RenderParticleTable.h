// Draws the mesh particles of a system's inline 3D list: each definition's
// mesh found in the loader's registry and drawn with the particle's colour
// and alpha through the game's global render state, which it puts back.
// The slots, sort array and index table are only sized and reset here; the
// drawing reads none of them.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <list>
#include <vector>

class CGeometry;
class CParticle;
class CParticleSystem;

// A slot of the table's capacity; nothing fills it yet.
struct CRenderParticle
{
};

class CRenderParticleTable
{
public:
    struct IndexTableType
    {
        u32 m_First  = 0;
        u32 m_Second = 0;
    };
    struct SortEntry
    {
        u32 m_First  = 0;
        u32 m_Second = 0;
    };

    CRenderParticleTable();
    ~CRenderParticleTable();
    CRenderParticleTable(const CRenderParticleTable&)            = delete;
    CRenderParticleTable& operator=(const CRenderParticleTable&) = delete;

    // Sized for the level's mesh particles and bound to its system.
    void Initialise(CParticleSystem* system, int capacity);
    // Empties the per-frame lists; the index table grows to cover every
    // texture of the system's loader.
    void Clear();
    // COUNT entries, all first words 0; a failed allocation leaves none.
    void CreateSortArray(int count);
    void FreeSortArray();

    // Draws the inline 3D list from FIRST along the render links.
    void Render3DParticles(CParticle* first);
    // The loader's mesh registered under the name; 0 and null when none is.
    int Render3DLoad(const char* name, CGeometry*& geometry);
    // One mesh with a matrix, tinted and faded by the colour.
    void Render3DDisplay(CGeometry* geometry, matrix4& m, color& c);

    int                         m_Capacity = 0;
    int                         m_Count    = 0;
    CRenderParticle*            m_pSlots   = nullptr;
    std::list<int>              m_IndexList;
    std::vector<IndexTableType> m_IndexTable;
    CParticleSystem*            m_pSystem     = nullptr;
    SortEntry*                  m_pSortArray  = nullptr;
    SortEntry*                  m_pSortNext   = nullptr;
    int                         m_SortCount   = 0;
    int                         m_Unused      = 0;
    float                       m_UnusedFloat = -1.0f;
    int                         m_LowIndex    = NO_LOW_INDEX;
    int                         m_HighIndex   = -1;

    static constexpr int NO_LOW_INDEX   = 1000000;
    static constexpr int INDEX_RESERVE  = 128;
    static constexpr int INDEX_HEADROOM = 10;
};
