/*
 * Keeps actors in the collision grids through the links and the handle reserved for that purpose,
 * and gathers candidates for a box or a point. AddActor places by bounding radius; RemoveActor
 * needs the handle from that placement to unlink the actor, and then clears it. Both searches
 * append the finds of every grid to one vector.
 */
#include "world/ActorCollisionGrids.h"

#include "actors/Actor.h"
#include "debug/DebugEventTimers.h"

CActor* NextActorInCollisionGridSquare(CActor* a) { return a->CActorsInSameOctreeNodeLinks::m_pNext; }

CActorCollisionGrids::CActorCollisionGrids()
    : CActorGridSet(NextActorInCollisionGridSquare, &CActor::m_CollisionGridHandle)
{
}

void CActorCollisionGrids::AddActor(CActor& actor, const void*& handle)
{
    if (m_pLevel && HasGrids())
        Place<CActorsInSameOctreeNodeLinks>(actor, actor.m_BoundingRadius, handle);
}

void CActorCollisionGrids::RemoveActor(CActor& actor, const void*& handle)
{
    const unsigned was = HandleValue(handle);
    // A handle value of 0 ends the call here, before anything is unlinked.
    if (!was || !m_pLevel)
        return;
    Unlink<CActorsInSameOctreeNodeLinks>(actor, was);
    handle = nullptr;
}

void CActorCollisionGrids::ListActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int kindMask) const
{
    DebugEventTimers::OctreeSearchTimer.Start();
    for (const CActorGrid* grid : m_Grids)
        grid->ListCollidingActors(out, box, kindMask);
    DebugEventTimers::OctreeSearchTimer.TrueEnd();
}

void CActorCollisionGrids::ListActors(CQuickVector<CActor*>& out, const vector3& point, int kindMask) const
{
    DebugEventTimers::OctreeSearchTimer.Start();
    for (const CActorGrid* grid : m_Grids)
        grid->ListCollidingActors(out, point, kindMask);
    DebugEventTimers::OctreeSearchTimer.TrueEnd();
}
