// The level's render grids: actors placed by their maximum draw distance
// (1e28 for those always rendered), listed around a camera in normal and
// special render order; overlay actors (orders 112 to 118) are kept apart
// in the overlay list.
#pragma once

#include "world/ActorGridSet.h"

class CActorRenderGrids : public CActorGridSet
{
public:
    explicit CActorRenderGrids(CLevel* level);
    ~CActorRenderGrids();

    // Nothing happens before the set has a grid.
    void AddActor(CActor& actor, const void*& handle);
    void RemoveActor(CActor& actor, const void*& handle);
    void ListRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special, const vector3& point) const;
    // Only the actors rendered beyond far portals.
    void ListFarPortalRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special,
                                     const vector3& point) const;
    // In render order, warning for each that does not fit.
    void ListOverlayActors(CQuickVector<CActor*>& out) const;

    CActor* m_pOverlays = nullptr;
};

CActor* NextActorInRenderGridSquare(CActor* a);
