// The level's collision grids: every actor of the level placed by its world
// sphere in one square of one grid, the grid whose squares are the smallest
// that still hold the sphere's radius (the biggest actors share one list).
// A query widens its box by one square, so an actor whose sphere reaches
// into a neighbouring square is still found. Squares are hashed into a fixed
// table of buckets; actors link through their octree-node links.
#pragma once

#include "base/CQuickVector.h"
#include "base/math/Intersection.h"
#include "base/x_math.h"

class CActor;

class CActorCollisionGrids
{
public:
    enum
    {
        GRIDS   = 4,
        BUCKETS = 256,
    };

    CActorCollisionGrids();
    ~CActorCollisionGrids();
    CActorCollisionGrids(const CActorCollisionGrids&)            = delete;
    CActorCollisionGrids& operator=(const CActorCollisionGrids&) = delete;

    // (Re)places the actor by its position and bounding radius.
    void        Place(CActor& actor);
    static void Remove(CActor& actor);

    // Appends the actors of lists that collide (or else are regions that are
    // not switched off) whose world-sphere box overlaps the box strictly,
    // while the vector has room.
    void ListActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int lists) const;
    void ListActors(CQuickVector<CActor*>& out, const vector3& point, int lists) const;

    // Square side of each grid.
    static const float m_SquareSize[GRIDS];

private:
    CActor** Slot(int grid, const vector3& p);
    void     ListBucket(CQuickVector<CActor*>& out, CActor* first, const Intersection::CBox& box, int lists) const;

    CActor* m_Buckets[GRIDS][BUCKETS];
    CActor* m_Large; // actors bigger than the largest square
};
