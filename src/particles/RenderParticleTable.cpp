/*
 * Sets up and resets the slot, index and sort arrays of a render table, and draws a chain of mesh
 * particles through the game's global render state. Initialise allocates for a capacity and
 * attaches the particle system, whose loader then decides how large Clear makes the index table
 * and where meshes are looked up. Drawing goes particle by particle: find the mesh, get the
 * matrix, bring colour and alpha up to date, then render with the global state set and put back.
 */
#include "particles/RenderParticleTable.h"

#include "base/x_memory.h"
#include "data/GameServices.h"
#include "data/text/StringHash.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleGameServices.h"
#include "particles/ParticleSystem.h"
#include "render/Geometry.h"
#include "render/RenderManager.h"

#include <climits>
#include <new>

CRenderParticleTable::CRenderParticleTable() = default;

CRenderParticleTable::~CRenderParticleTable()
{
    FreeSortArray();
    delete[] m_pSlots;
}

void CRenderParticleTable::Initialise(CParticleSystem* system, int capacity)
{
    // Runs before the new system is stored, so the index table is measured against the former
    // system's loader; the next Clear uses the new one.
    Clear();
    if (capacity < 0)
        capacity = 0;
    m_Capacity = capacity;
    delete[] m_pSlots;
    m_pSlots = new (std::nothrow) CRenderParticle[(size_t)capacity];
    m_IndexTable.reserve(INDEX_RESERVE);
    // CreateSortArray overwrites the pointer without freeing it, so the old array has to go first.
    FreeSortArray();
    CreateSortArray(capacity);
    m_UnusedFloat = -1.0f;
    m_pSystem     = system;
}

void CRenderParticleTable::Clear()
{
    const CLoadParticle* loader = m_pSystem ? m_pSystem->m_pLoader : nullptr;
    if (loader && m_IndexTable.size() < loader->m_Textures.size())
    {
        m_IndexTable.resize(loader->m_Textures.size() + INDEX_HEADROOM);
        for (IndexTableType& entry : m_IndexTable)
            entry.m_First = 0;
    }
    // Only the entries in use are reset; the bounds are kept inside the table.
    const int high = m_HighIndex < (int)m_IndexTable.size() ? m_HighIndex : (int)m_IndexTable.size() - 1;
    for (int i = m_LowIndex < 0 ? 0 : m_LowIndex; i <= high; ++i)
        m_IndexTable[(size_t)i].m_First = 0;
    m_Count = 0;
    m_IndexList.clear();
    m_pSortNext = m_pSortArray;
    // With a high bound of -1 the next reset loop has nothing to do until entries are used again.
    m_LowIndex  = NO_LOW_INDEX;
    m_HighIndex = -1;
}

void CRenderParticleTable::CreateSortArray(int count)
{
    // A count from level data the heap's int sizes cannot hold fails as an
    // allocation would.
    if (count <= 0 || count > INT_MAX / (int)sizeof(SortEntry))
        return;
    auto* array = static_cast<SortEntry*>(x_fn_malloc(count * (int)sizeof(SortEntry), __FILE__, __LINE__));
    if (!array)
        return;
    m_pSortArray = array;
    m_SortCount  = count;
    // The heap returns raw memory, so each entry is given its default value here.
    for (int i = 0; i < count; ++i)
        m_pSortArray[i] = SortEntry{};
    m_pSortNext = m_pSortArray;
}

void CRenderParticleTable::FreeSortArray()
{
    if (m_pSortArray)
        x_free(m_pSortArray);
    m_pSortArray = nullptr;
    m_pSortNext  = nullptr;
}

void CRenderParticleTable::Render3DParticles(CParticle* first)
{
    // Meshes hand their chains to the render groups: they reach the screen
    // when the deferred batch the level opened around the particles closes.
    for (CParticle* p = first; p; p = p->m_pRenderNext)
    {
        CPartDef* def = p->m_pPartDef;
        if (!def)
            continue;
        // A mesh that is found is kept in the definition, so its later particles skip the lookup.
        CGeometry* g = def->m_Mesh;
        // A missing mesh is asked for again for each of its particles.
        if (!g && Render3DLoad(def->m_TextureSet.c_str(), g))
            def->m_Mesh = g;
        matrix4 m;
        if (!g || !p->Render3D(m))
            continue;
        // Colour and alpha must be ready before m_Color is read below; a flag already set skips
        // the work.
        if (!(p->m_Flags & CParticle::PF_COLOR_DONE))
            p->UpdateColor();
        if (!(p->m_Flags & CParticle::PF_ALPHA_DONE))
            p->UpdateAlpha();
        Render3DDisplay(g, m, p->m_Color);
    }
}

int CRenderParticleTable::Render3DLoad(const char* name, CGeometry*& geometry)
{
    geometry                    = nullptr;
    const CLoadParticle* loader = m_pSystem ? m_pSystem->m_pLoader : nullptr;
    if (!loader || !name)
        return 0;
    // Looks the hashed name up among the meshes the loader already holds; nothing is read in here,
    // and the pointer handed out is the one in its map.
    const auto found = loader->m_Meshes.find(CStringHash(name).Value());
    if (found == loader->m_Meshes.end() || !found->second)
        return 0;
    geometry = found->second;
    return 1;
}

void CRenderParticleTable::Render3DDisplay(CGeometry* geometry, matrix4& m, color& c)
{
    if (!geometry)
        return;
    // Without a game and its render manager there is no global state to set.
    if (!g_pRenderManager || !GameServices::HasGame())
    {
        geometry->Render(&m);
        return;
    }
    const unsigned int flags  = ParticleGameServices::GlobalRenderFlags();
    const float        alpha  = ParticleGameServices::GlobalAlpha();
    const float        a      = c.a == 255 ? 1.0f : float(c.a) / 255.0f;
    const bool         tinted = c.r < 255 || c.g < 255 || c.b < 255;
    ParticleGameServices::SetGlobalRenderFlags(0x3000);
    // Alpha multiplies with the global one: a particle alpha of 51 is 0.2, so a global 0.5 becomes
    // 0.1. The colour below replaces the global one instead.
    if (a != 1.0f)
        ParticleGameServices::SetGlobalAlpha(a * alpha);
    color saved;
    if (tinted)
    {
        saved = ParticleGameServices::GlobalColor();
        ParticleGameServices::SetGlobalColor(c);
    }
    geometry->Render(&m);
    // What was changed above is put back under the same conditions, so the next geometry starts
    // from the old state.
    ParticleGameServices::SetGlobalRenderFlags(flags);
    if (a != 1.0f)
        ParticleGameServices::SetGlobalAlpha(alpha);
    if (tinted)
        ParticleGameServices::SetGlobalColor(saved);
}
