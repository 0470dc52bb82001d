#include "world/ActorUpdateGrids.h"

#include "actors/Actor.h"

CActor* NextActorInUpdateGridSquare(CActor* a) { return a->CActorsInSameUpdateGridLinks::m_pNext; }

CActorUpdateGrids::CActorUpdateGrids() : CActorGridSet(NextActorInUpdateGridSquare, &CActor::m_UpdateGridHandle) {}

void CActorUpdateGrids::AddActor(CActor& actor, float radius, const void*& handle)
{
    if (m_pLevel && HasGrids())
        Place<CActorsInSameUpdateGridLinks>(actor, radius, handle);
}

void CActorUpdateGrids::RemoveActor(CActor& actor, const void*& handle)
{
    const unsigned was = HandleValue(handle);
    if (!was || !m_pLevel)
        return;
    Unlink<CActorsInSameUpdateGridLinks>(actor, was);
    handle = nullptr;
}

void CActorUpdateGrids::ListUpdatingActors(CQuickVector<CActor*>& out, const vector3& point) const
{
    for (const CActorGrid* grid : m_Grids)
        grid->ListUpdatingActors(out, point);
}
