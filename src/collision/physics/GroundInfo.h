// The best ground contact that an actor's moves met this frame, and how many
// frames it has gone without ground.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CCollision;

class CGroundInfo : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CGroundInfo() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}

    // Sets presence bit 0x400.
    static CGroundInfo* AddGroundInfo(CActor& actor);
    static CGroundInfo* Find(const CActor& actor);

    void SetGroundTypes(int lists, int excluded)
    {
        m_GroundLists         = lists;
        m_ExcludedGroundLists = excluded;
    }
    // Offers a collision as ground: of the frame's contacts, the one reached
    // from the lowest position wins.
    void Consider(const CCollision& c);
    void Set(const CCollision& c);

    int              m_Tracking            = 1;
    float            m_MinimumNormalHeight = 0.0f; // cosine of the steepest walkable slope
    int              m_GroundLists         = 3;
    int              m_ExcludedGroundLists = 0;
    int              m_HasGround           = 0;
    vector3          m_GroundNormal{0.0f, 0.0f, 0.0f};
    vector3          m_GroundPoint{0.0f, 0.0f, 0.0f};
    u32              m_GroundMaterial = 0;
    safe_ptr<CActor> m_GroundActor;
    float            m_GroundHeight        = 0.0f;
    int              m_FramesWithoutGround = 0;
};
