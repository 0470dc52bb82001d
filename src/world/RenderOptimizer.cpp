/*
 * Files props into the square lists of the prop grids and passes drawing on to those grids. Setup
 * must have run with a level before AddProp does anything; until then adding, removing and drawing
 * are silent no-ops. AddProp picks a grid and a square, links the prop there and records the place
 * in the caller's handle, which RemoveProp later decodes to find the same list. Tearing the grids
 * down clears the handle of every prop still linked.
 */
#include "world/RenderOptimizer.h"

#include "base/CSimpleInlineFrontList.h"
#include "game/level/Level.h"
#include "host/arena.h"
#include "world/Prop.h"
#include "world/SquareRenderGrid.h"
#include "world/SquareRenderGrids.h"

#include <algorithm>
#include <cmath>

int CRenderOptimizer::m_total_memory_size = 0;

namespace
{
typedef CSimpleInlineFrontList<CProp, CPropRenderGridLinks> CPropList;

unsigned GridLevelOf(unsigned handle) { return handle >> 24; }
unsigned SquareOf(unsigned handle) { return handle & 0xFFFFFF; }
} // namespace

unsigned CRenderOptimizer::HandleValue(const void* handle) { return HOST_HandleKey(handle); }

CRenderOptimizer::~CRenderOptimizer() { DeleteGrids(); }

void CRenderOptimizer::DeleteGrids()
{
    if (!m_pGrids)
        return;
    // Placed props would keep handles naming freed grids.
    for (CSquareRenderGrid* grid : m_pGrids->m_Grids)
        for (int i = 0, n = grid->SquareCount(); i < n; ++i)
        {
            for (CProp* p = grid->m_pSquares[i].m_pFirst; p; p = p->m_pNext)
                p->m_RenderGridHandle = nullptr;
            grid->m_pSquares[i].m_pFirst = nullptr;
        }
    // The size is read from the grids themselves, so it must be subtracted before they are
    // deleted.
    m_total_memory_size -= m_pGrids->MemorySize();
    delete m_pGrids;
    m_pGrids = nullptr;
}

void CRenderOptimizer::Setup(CLevel* level)
{
    m_pLevel = level;
    DeleteGrids();
    if (!level)
        return;
    vector3 min, max;
    level->GetWorldLimits(min, max);
    // An extent of 2500 gives trunc(2.5) + 1 = 3, so the smallest square is 2.43 default draw
    // distances wide.
    const float extent = std::max(max.x - min.x, max.z - min.z);
    const float n      = std::trunc(extent / 1000.0f) + 1.0f;
    m_pGrids           = new CSquareRenderGrids(min, max, n * 0.81f * CProp::DefaultMaximumDrawDistance());
    m_total_memory_size += m_pGrids->MemorySize();
}

void CRenderOptimizer::AddProp(CProp& prop, const void*& handle)
{
    if (!m_pLevel || !m_pGrids)
        return;
    CSquareRenderGrid* grid = m_pGrids->GridForRadius(std::sqrt(prop.m_MaximumDrawDistanceSquared));
    // Grid levels start at 1, so a placed prop's value is never 0 and 0 can mean "not placed".
    // Level 2, square 5 gives 0x02000005.
    const unsigned     now  = (unsigned(grid->m_GridLevel) << 24) | unsigned(grid->SquareIndex(prop.Position()));
    const unsigned     was  = HandleValue(handle);
    if (now == was)
        return;
    // A prop has one set of list links, so it must leave its old square before it joins another.
    if (was)
        RemoveProp(prop, handle);
    CPropList::push_front(grid->m_pSquares[SquareOf(now)].m_pFirst, &prop);
    handle = HOST_KeyHandle(now);
}

void CRenderOptimizer::RemoveProp(CProp& prop, const void*& handle)
{
    const unsigned was = HandleValue(handle);
    if (!was || !m_pLevel || !m_pGrids)
        return;
    // A handle from grids since rebuilt names no list here.
    const unsigned level = GridLevelOf(was);
    if (level >= 1 && level <= m_pGrids->m_Grids.size())
    {
        CSquareRenderGrid* grid = m_pGrids->m_Grids[level - 1];
        if (int(SquareOf(was)) < grid->SquareCount())
            CPropList::erase(grid->m_pSquares[SquareOf(was)].m_pFirst, &prop);
    }
    handle = nullptr;
}

void CRenderOptimizer::RenderProps(CCamera& camera) const
{
    if (m_pGrids)
        m_pGrids->RenderProps(camera);
}

void CRenderOptimizer::Render(const vector3& point, int drawProps, color c, int gridLevel, int range) const
{
    if (m_pGrids)
        m_pGrids->Render(point, drawProps, c, gridLevel, range);
}
