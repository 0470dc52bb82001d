// Makes an actor a bouncer: actors that touch it get a new velocity built
// from their own velocity in a chosen frame, plus a kick. The collision code
// calls Bounce for each contact.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"

class CCollision;

class CBounceBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    enum
    {
        APPLY_NONE    = 0,
        APPLY_KICK    = 1,
        APPLY_BY_MASS = 2, // kick * 100 / mass
        APPLY_MOVE    = 3, // the kick moves the actor instead
    };
    enum
    {
        FRAME_LEVEL      = 0,
        FRAME_BOUNCER    = 1,
        FRAME_SURFACE    = 2,
        FRAME_AWAY       = 3,
        FRAME_AWAY_LEVEL = 4, // as FRAME_AWAY, kept horizontal
    };
    struct CDetails
    {
        int     application = APPLY_NONE;
        int     frame       = FRAME_LEVEL;
        vector3 multiplier{0.0f, 0.0f, 0.0f};
        vector3 kick{0.0f, 0.0f, 0.0f};
        vector3 limit{0.0f, 0.0f, 0.0f}; // per axis; 0 or less = none
        float   maximumSpeed = 0.0f;     // 0 or less = none
    };

    CBounceBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    static CBounceBehaviour* AddBouncer(CActor& actor);
    bool                     Bounce(CActor& bouncer, CActor& actor, const CCollision& collision) const;
    void Apply(CActor& bouncer, CActor& actor, const CCollision& collision, const CDetails& details) const;
    void Update(CActor& actor, float dt) override;

    CDetails m_Details;
    u32      m_TypeMask      = 8;
    u32      m_NudgeFlags    = 0;
    float    m_NudgeStrength = 0.0f;
    float    m_Spare         = 0.0f;
    float    m_WaitTime      = 0.0f;
};
