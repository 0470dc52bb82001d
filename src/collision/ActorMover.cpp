#include "collision/ActorMover.h"

#include "actors/Actor.h"
#include "actors/behaviours/SpinBehaviours.h"

const char  CActorMover::m_IdPlaceholder = 0;
const void* CActorMover::m_Id            = &CActorMover::m_IdPlaceholder;

// A pending shove is applied with the movement and recorded for the
// actor's push-out check.
void CActorMover::Update(CActor& actor, float dt)
{
    if (const CConstantSpinBehaviour* spin = CConstantSpinBehaviour::FindConstantSpin(actor))
        actor.Turn(radian3(spin->m_Rates[0] * dt, spin->m_Rates[1] * dt, spin->m_Rates[2] * dt));
    if (actor.m_PrivateFlags & CActor::PRIVATE_SHOVE_PENDING)
    {
        CActor::CUpdateInfo& info = CActor::m_CurrentUpdateInfo;
        float                l2   = actor.m_Shove.LengthSquared();
        if (l2 <= 0.001f)
            info.m_PushOutArmed = 0;
        else
        {
            info.m_PushOutDepth     = x_sqrt(l2);
            info.m_PushOutDirection = actor.m_Shove / info.m_PushOutDepth;
        }
        actor.m_Movement += actor.m_Shove;
        actor.ClearShove();
        actor.m_PrivateFlags &= ~u32(CActor::PRIVATE_SHOVE_PENDING);
    }
    if (actor.m_Movement.x == 0.0f && actor.m_Movement.y == 0.0f && actor.m_Movement.z == 0.0f)
        return;
    actor.SetPosition(actor.m_Position + actor.m_Movement);
    actor.m_Movement.Zero();
}

CActorMover* CActorMover::AddMover(CActor& actor) { return actor.FindOrAddBehaviour<CActorMover>(KIND_UPDATED); }

void CActorMover::MoveBy(CActor& actor, const vector3& displacement)
{
    actor.SetPosition(actor.m_Position + displacement);
}

void CActorMover::MoveByMovement(CActor& actor)
{
    vector3 d = actor.m_Movement;
    actor.m_Movement.Zero();
    MoveBy(actor, d);
}
