#include "world/ActorRenderGrids.h"

#include "actors/Actor.h"
#include "base/CSimpleInlineFrontList.h"
#include "data/GameServices.h"
#include "host/arena.h"

namespace
{
typedef CSimpleInlineFrontList<CActor, CActorsInSameRenderGridLinks> COverlayList;

const u32 RENDER_GRID_ALWAYS = 0x1000000;

bool IsOverlay(const CActor& a) { return a.m_RenderOrder >= 112 && a.m_RenderOrder <= 118; }
} // namespace

CActor* NextActorInRenderGridSquare(CActor* a) { return a->CActorsInSameRenderGridLinks::m_pNext; }

CActorRenderGrids::CActorRenderGrids(CLevel* level)
    : CActorGridSet(NextActorInRenderGridSquare, &CActor::m_RenderGridHandle)
{
    m_pLevel = level;
}

CActorRenderGrids::~CActorRenderGrids()
{
    for (CActor* a = m_pOverlays; a;)
    {
        CActor* next          = NextActorInRenderGridSquare(a);
        a->m_RenderGridHandle = nullptr;
        a                     = next;
    }
}

void CActorRenderGrids::AddActor(CActor& actor, const void*& handle)
{
    if (!HasGrids())
        return;
    const unsigned was = HandleValue(handle);
    if (IsOverlay(actor))
    {
        if (was == OVERLAY_HANDLE)
            return;
        if (was)
            Unlink<CActorsInSameRenderGridLinks>(actor, was);
        COverlayList::push_front(m_pOverlays, &actor);
        handle = HOST_KeyHandle(OVERLAY_HANDLE);
        return;
    }
    if (was == OVERLAY_HANDLE)
    {
        COverlayList::erase(m_pOverlays, &actor);
        handle = nullptr;
    }
    const float radius = (actor.m_PublicSettings & RENDER_GRID_ALWAYS) ? 1e28f : actor.m_MaxDrawDistance;
    Place<CActorsInSameRenderGridLinks>(actor, radius, handle);
}

void CActorRenderGrids::RemoveActor(CActor& actor, const void*& handle)
{
    const unsigned was = HandleValue(handle);
    if (!was || !m_pLevel)
        return;
    if (was == OVERLAY_HANDLE)
        COverlayList::erase(m_pOverlays, &actor);
    else
        Unlink<CActorsInSameRenderGridLinks>(actor, was);
    handle = nullptr;
}

void CActorRenderGrids::ListRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special,
                                           const vector3& point) const
{
    for (const CActorGrid* grid : m_Grids)
        grid->ListRenderedActors(normal, special, point);
}

void CActorRenderGrids::ListFarPortalRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special,
                                                    const vector3& point) const
{
    for (const CActorGrid* grid : m_Grids)
        grid->ListFarPortalRenderedActors(normal, special, point);
}

void CActorRenderGrids::ListOverlayActors(CQuickVector<CActor*>& out) const
{
    for (CActor* a = m_pOverlays; a; a = NextActorInRenderGridSquare(a))
        if (out.full())
            GameServices::LogWarning("Too many overlay actors: at most %i were expected", out.capacity());
        else
            InsertByRenderOrder(out, a);
}
