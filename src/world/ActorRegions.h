// The behaviour of an actor that takes part in regions: the regions it is in,
// refreshed every frame with the entry and exit events on both sides, and its
// fluid state (in a fluid, how deep, at the surface).
#pragma once

#include "actors/Actor.h"
#include "actors/ActorBehaviour.h"
#include "actors/ActorList.h"

class CRegion;

class CActorRegions : public CActorBehaviour
{
public:
    enum
    {
        MAX_REGIONS = 40, // regions one actor can be in at one place
    };
    // The actor flag bits of its fluid state.
    enum : u8
    {
        STATUS_AT_SURFACE = 0x10,
        STATUS_IN_FLUID   = 0x20,
    };

    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorRegions() : CActorBehaviour(KIND_UPDATED, m_Id, 64) {}
    ~CActorRegions() override;

    // The actor's regions behaviour, made when it has none.
    static CActorRegions* AddRegions(CActor& actor);

    void  Update(CActor& actor, float dt) override;
    char* Summarize(char* buffer, int size) const override;

    CActorList<CRegion> m_Regions;
};

// How deep the point lies below the surface of the first fluid region of the
// candidates that holds it, from 0 to 0.3; at most 1 + 5 point tests.
float EstimateDepth(const vector3& point, const CActor* const* first, const CActor* const* last);
