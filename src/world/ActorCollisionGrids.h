// The level's collision grids: actors placed by their world sphere, listed
// for the box or point that a sweep or a region search may touch.
#pragma once

#include "world/ActorGridSet.h"

class CActorCollisionGrids : public CActorGridSet
{
public:
    CActorCollisionGrids();

    // Nothing happens before the set has its level.
    void AddActor(CActor& actor, const void*& handle);
    void RemoveActor(CActor& actor, const void*& handle);
    // Actors of the kinds in the mask that collide (or are regions not
    // turned off); the box form also wants their cube to overlap the box.
    // A full vector drops the rest silently.
    void ListActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int kindMask) const;
    void ListActors(CQuickVector<CActor*>& out, const vector3& point, int kindMask) const;
};

CActor* NextActorInCollisionGridSquare(CActor* a);
