#include "world/ActorGridSet.h"

#include "actors/Actor.h"
#include "base/CSimpleInlineFrontList.h"
#include "base/x_printf.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "host/arena.h"

#include <algorithm>
#include <cmath>

CActorGridSet::CActorGridSet(CActor* (*next)(CActor*), const void* CActor::*handle) : m_pNext(next), m_pHandle(handle)
{
}

CActorGridSet::~CActorGridSet() { Clear(); }

unsigned CActorGridSet::HandleValue(const void* handle) { return HOST_HandleKey(handle); }

void CActorGridSet::Clear()
{
    // Placed actors would keep handles naming freed grids.
    for (CActorGrid* grid : m_Grids)
        for (int i = 0, n = grid->SquareCount(); i < n; ++i)
        {
            for (CActor* a = grid->m_pSquares[i].m_pFirst; a;)
            {
                CActor* next  = m_pNext(a);
                a->*m_pHandle = nullptr;
                a             = next;
            }
            grid->m_pSquares[i].m_pFirst = nullptr;
        }
    while (!m_Grids.empty())
    {
        delete m_Grids.back();
        m_Grids.pop_back();
    }
}

void CActorGridSet::Setup(CLevel* level, float minimumSquareSize, float growthFactor, const char*)
{
    m_pLevel = level;
    Clear();
    if (!level)
        return;
    vector3 min, max;
    level->GetWorldLimits(min, max);
    const float extent = std::max(max.x - min.x, max.z - min.z);
    const float n      = std::trunc(extent / 1000.0f) + 1.0f;
    Make(min, max, minimumSquareSize * n, growthFactor);
}

void CActorGridSet::Make(const vector3& min, const vector3& max, float minimumSquareSize, float growthFactor)
{
    float       s      = std::max(minimumSquareSize, 0.01f);
    const float dx     = max.x - min.x;
    const float dz     = max.z - min.z;
    const float extent = std::max({dx, dz, 100.0f});
    x_printf("Building collision grids for %7.2fx x %7.2fz\n", double(dx), double(dz));
    unsigned char level = 1;
    if (!(growthFactor > 1.0f))
        GameServices::LogWarning("Actor grids need a growth factor above 1, not %.3f: one grid is built",
                                 double(growthFactor));
    else
        // The grid level is 8 bits; the last grid takes the last level.
        while (s <= 0.3f * extent && level < 255)
        {
            CActorGrid* grid = new CActorGrid(min, max, s, level);
            m_Grids.push_back(grid);
            s = grid->m_SquareSize * growthFactor;
            ++level;
        }
    m_Grids.push_back(new CActorGrid(min, max, extent, level));
}

CActorGrid* CActorGridSet::GridForRadius(float r)
{
    return const_cast<CActorGrid*>(static_cast<const CActorGridSet*>(this)->GridForRadius(r));
}

const CActorGrid* CActorGridSet::GridForRadius(float r) const
{
    for (const CActorGrid* grid : m_Grids)
        if (grid->m_MaxRadius >= r)
            return grid;
    return m_Grids.empty() ? nullptr : m_Grids.back();
}

CActor*& CActorGridSet::Head(unsigned handle)
{
    return m_Grids[GridLevelOf(handle) - 1]->m_pSquares[SquareOf(handle)].m_pFirst;
}

template <class Links> void CActorGridSet::Unlink(CActor& actor, unsigned handle)
{
    // A handle of another level's set (or of grids since rebuilt) names no
    // list here.
    const unsigned level = GridLevelOf(handle);
    if (level == 0 || level > m_Grids.size() || int(SquareOf(handle)) >= m_Grids[level - 1]->SquareCount())
        return;
    CSimpleInlineFrontList<CActor, Links>::erase(Head(handle), &actor);
}

template <class Links> unsigned CActorGridSet::Place(CActor& actor, float radius, const void*& handle)
{
    const CActorGrid* grid = GridForRadius(radius);
    const unsigned    now  = (unsigned(grid->m_GridLevel) << 24) | unsigned(grid->SquareIndex(actor.m_Position));
    const unsigned    was  = HandleValue(handle);
    if (now == was)
        return now;
    if (was && was != OVERLAY_HANDLE)
        Unlink<Links>(actor, was);
    CSimpleInlineFrontList<CActor, Links>::push_front(Head(now), &actor);
    handle = HOST_KeyHandle(now);
    return now;
}

template unsigned CActorGridSet::Place<CActorsInSameOctreeNodeLinks>(CActor&, float, const void*&);
template unsigned CActorGridSet::Place<CActorsInSameUpdateGridLinks>(CActor&, float, const void*&);
template unsigned CActorGridSet::Place<CActorsInSameRenderGridLinks>(CActor&, float, const void*&);
template void     CActorGridSet::Unlink<CActorsInSameOctreeNodeLinks>(CActor&, unsigned);
template void     CActorGridSet::Unlink<CActorsInSameUpdateGridLinks>(CActor&, unsigned);
template void     CActorGridSet::Unlink<CActorsInSameRenderGridLinks>(CActor&, unsigned);

void CActorGridSet::Render(const vector3& point, int drawActors, color c, int gridLevel, int range) const
{
    for (const CActorGrid* grid : m_Grids)
        if (grid->m_GridLevel == gridLevel)
            grid->Render(point, range, drawActors, c, m_pNext);
}
