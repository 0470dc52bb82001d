// The level's update grids: actors placed by their update distance (1e28
// for those that always update), listed around the update reference point.
#pragma once

#include "world/ActorGridSet.h"

class CActorUpdateGrids : public CActorGridSet
{
public:
    CActorUpdateGrids();

    void AddActor(CActor& actor, float radius, const void*& handle);
    void RemoveActor(CActor& actor, const void*& handle);
    // Warns and drops the actors that do not fit.
    void ListUpdatingActors(CQuickVector<CActor*>& out, const vector3& point) const;
};

CActor* NextActorInUpdateGridSquare(CActor* a);
