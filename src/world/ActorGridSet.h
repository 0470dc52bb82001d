// A stack of actor grids with square sizes growing from grid to grid (the
// last grid one square over the whole world). An actor is placed by its
// radius in the first grid whose squares hold it and remembers where in a
// placement handle: grid level (1-based) in bits 24 to 31, square index in
// bits 0 to 23, 0 when not placed, 0x7fffffff in the overlay list.
#pragma once

#include "base/x_math.h"
#include "world/ActorGrid.h"

#include <vector>

class CActor;
class CLevel;

class CActorGridSet
{
public:
    static constexpr unsigned OVERLAY_HANDLE = 0x7fffffff;

    CActorGridSet(CActor* (*next)(CActor*), const void* CActor::*handle);
    ~CActorGridSet();
    CActorGridSet(const CActorGridSet&)            = delete;
    CActorGridSet& operator=(const CActorGridSet&) = delete;

    // Unlinks every placed actor (zeroing its handle), then deletes the grids
    // from the last to the first.
    void Clear();
    // Builds the grids over the level's world limits, the minimum square
    // scaled up for worlds above 1000 units; without a level, none.
    void Setup(CLevel* level, float minimumSquareSize, float growthFactor, const char* name);
    // A growth factor of 1 or less is refused with a warning: one grid over
    // the whole world.
    void              Make(const vector3& min, const vector3& max, float minimumSquareSize, float growthFactor);
    CActorGrid*       GridForRadius(float r);
    const CActorGrid* GridForRadius(float r) const;
    bool              HasGrids() const { return !m_Grids.empty(); }
    // Draws the grids of that level around the point.
    void Render(const vector3& point, int drawActors, color c, int gridLevel, int range) const;

    static unsigned HandleValue(const void* handle);
    static unsigned GridLevelOf(unsigned handle) { return handle >> 24; }
    static unsigned SquareOf(unsigned handle) { return handle & 0xFFFFFF; }

    std::vector<CActorGrid*> m_Grids; // ascending square size
    CLevel*                  m_pLevel = nullptr;

protected:
    // Moves the actor to the square of the grid that holds the radius; an
    // actor that stays in its square is not relinked. Returns the handle.
    template <class Links> unsigned Place(CActor& actor, float radius, const void*& handle);
    // Unlinks the actor from the square its (non-overlay) handle names.
    template <class Links> void Unlink(CActor& actor, unsigned handle);
    CActor*&                    Head(unsigned handle);

    CActor* (*m_pNext)(CActor*);
    const void* CActor::*m_pHandle;
};
